/*
 * Tests the detail table, which DetailTable::build writes from an entry list into a PrintGrid and
 * a PrintSettings. They check the layout that results: a title merged across seven columns, a
 * header row, one row per entry and one empty row after them. They also check the rules around the
 * header and entries, column widths taken from the longest text plus an equal share of what is
 * left, and the page settings that build writes. The helpers build a table from a list and read
 * its column widths back.
 */
#include "output/DetailTable.h"

#include "ListOf.h"

#include "text/GbkCodec.h"

#include <gtest/gtest.h>

#include <array>
#include <numeric>
#include <string>
#include <vector>

namespace {

using lumo::test::Cells;
using lumo::test::listOf;

using lumo::output::DetailTable;
using lumo::output::PrintGrid;
using lumo::output::PrintSettings;
using lumo::text::gbk;

// The list's own column widths, one for each of the seven columns, handed to every table these
// tests build.
const std::vector<int> kPixelWidths = {100, 65, 40, 130, 120, 100, 400};

// Holds the two outputs that build fills together.
struct Built
{
    PrintGrid grid;
    PrintSettings settings;
};

// The grid keeps reading its entries from the list after build returns, so the list passed here
// must stay alive while the result is used.
Built build(const lumo::ledger::EntryList& list)
{
    Built b;
    DetailTable(list, lumo::output::entryColumnTitles(), kPixelWidths).build(b.grid, b.settings);
    return b;
}

// Columns count from 1, so this walks 1 to columns() inclusive.
std::vector<int> widthsOf(const PrintGrid& grid)
{
    std::vector<int> widths;
    for (int c = 1; c <= grid.columns(); ++c)
        widths.push_back(grid.columnWidth(c));
    return widths;
}

// Column titles are 8, 4, 4, 5, 8, 8 and 4 bytes: at 27 per byte 216, 108, 108, 135, 216, 216, 108.
const std::vector<int> kTitleWidths = {216, 108, 108, 135, 216, 216, 108};

// Three entries give six rows: title, header, three entries and one empty row at the end.
TEST(DetailTable, GridOfThreeRows)
{
    const auto list = listOf({{"2014-5-3", "张三", "收入", "1,234.50", "工资", "公司", "五月"},
                              {"2014-5-2", "李四", "支出", "12.00", "餐饮", "饭店", ""},
                              {"2014-5-1", "张三", "支出", "3.50", "交通", "公交", ""}});
    const Built b = build(list);
    const PrintGrid& g = b.grid;
    // 1 title + 1 header + 3 entries + 1 empty row = 6.
    ASSERT_EQ(g.rows(), 6);
    ASSERT_EQ(g.columns(), 7);

    ASSERT_EQ(g.merges().size(), 1u);
    EXPECT_EQ(g.merges()[0], (lumo::output::CellBlock{1, 1, 1, 7}));
    EXPECT_EQ(g.text(1, 1), gbk("收入支出详情表"));
    EXPECT_EQ(g.fontNames()[g.cell(1, 1).font], "黑体");
    EXPECT_EQ(g.cell(1, 1).size, 60);
    // Style 5 is the centred alignment, so the merged title is centred over all seven columns.
    EXPECT_EQ(PrintGrid::firstStyleOf(g.cell(1, 1).style), 5);
    EXPECT_EQ(PrintGrid::alignmentOf(5), PrintGrid::Alignment::Centre);
    EXPECT_EQ(g.rowHeight(1), 90);
    EXPECT_EQ(g.rowHeight(2), 60);

    const auto titles = lumo::output::entryColumnTitles();
    for (int c = 1; c <= 7; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(g.text(2, c), titles[static_cast<std::size_t>(c - 1)]);
        EXPECT_EQ(g.cell(2, c).size, 40);
        // The second style part is 1 on the header and 0 on the entries, which tells the two kinds
        // of row apart.
        EXPECT_EQ(PrintGrid::secondStyleOf(g.cell(2, c).style), 1);
        EXPECT_EQ(PrintGrid::secondStyleOf(g.cell(3, c).style), 0);
        // The list's pixel widths plus 4 lie outside 2 to 14, so header and entries get style 1.
        EXPECT_EQ(PrintGrid::firstStyleOf(g.cell(2, c).style), 1);
        EXPECT_EQ(PrintGrid::firstStyleOf(g.cell(5, c).style), 1);
        EXPECT_EQ(g.cell(4, c).size, 35);
        // Entries start at grid row 3, in the list's order.
        EXPECT_EQ(g.text(3 + 0, c), list.row(0).cells[static_cast<std::size_t>(c - 1)]);
        EXPECT_EQ(g.text(5, c), list.row(2).cells[static_cast<std::size_t>(c - 1)]);
        // Row 6 is the empty row that closes the table.
        EXPECT_TRUE(g.text(6, c).empty());
    }
    // Only the header row is marked for repeating, so the title prints once and the header on
    // every page.
    EXPECT_EQ(g.firstRepeatedRow(), 2);
    EXPECT_EQ(g.lastRepeatedRow(), 2);
}

// The entries are read from the list, not copied: the grid shows the list as it is when printed,
// and rows that have left it print empty.
TEST(DetailTable, EntriesAreReadFromTheList)
{
    auto list = listOf({{"2014-5-3", "张三", "收入", "1.00", "工资", "公司", "五月"},
                        {"2014-5-2", "李四", "支出", "2.00", "餐饮", "饭店", ""}});
    const Built b = build(list);
    // The two entries are supplied rows: their texts come from the list, not from stored cells.
    EXPECT_EQ(b.grid.suppliedRows(), 2);
    EXPECT_EQ(b.grid.text(3, 7), gbk("五月"));
    // Changing the list after build shows up in grid row 3.
    list.replaceRow(0, list.row(1));
    EXPECT_EQ(b.grid.text(3, 2), gbk("李四"));
    // The row count was fixed by build (title, header, two entries, empty row), so row 4 remains
    // but reads empty.
    list.clear();
    ASSERT_EQ(b.grid.rows(), 5);
    for (int c = 1; c <= 7; ++c)
        EXPECT_TRUE(b.grid.text(4, c).empty()) << c;
    // The header is stored in the grid, so clearing the list leaves it as it was.
    EXPECT_EQ(b.grid.text(2, 1), lumo::output::entryColumnTitles()[0]);
}

TEST(DetailTable, HeaderAndEntryRowsAreRuledOnEverySide)
{
    // With 0 entries there are 3 rows (title, header, empty row), and only the header is ruled.
    // With 3 entries there are 6 rows, and rows 2 to 5 are ruled.
    for (const std::size_t n : {0u, 3u}) {
        SCOPED_TRACE(n);
        std::vector<Cells> rows(n, Cells{"2014-5-1", "张三", "支出", "3.50", "交通", "公交", ""});
        const auto list = listOf(rows);
        const Built b = build(list);
        const int last = static_cast<int>(n) + 3;
        ASSERT_EQ(b.grid.rows(), last);
        for (int r = 1; r <= last; ++r)
            for (int c = 1; c <= 7; ++c) {
                const bool ruled = r >= 2 && r <= last - 1;
                // Edge mask 15 has all four edge bits set. The title and the closing empty row
                // have no edges.
                EXPECT_EQ(PrintGrid::edgesOf(b.grid.cell(r, c).style), ruled ? 15u : 0u) << r << "," << c;
            }
    }
}

TEST(DetailTable, WidthsFollowTheLongestTextAndShareTheLeftover)
{
    struct Case
    {
        const char* name;
        std::vector<Cells> rows;
        std::vector<int> textWidths;
    };
    const std::vector<Case> cases = {
        // The empty list prints the titles only.
        {"empty", {}, kTitleWidths},
        // Entries shorter than their titles keep the title's width ("姓名": 4 x 27 = 108); the
        // amount's 8 bytes give 8 x 23 = 184.
        {"short entries",
         {{"2014-5-3", "张三", "收入", "1,234.50", "工资", "公司", ""}},
         {216, 108, 108, 184, 216, 216, 108}},
        // A 12-byte counterparty gives 12 x 23 = 276.
        {"long counterparty",
         {{"2014-5-3", "张三", "收入", "1.00", "工资", "北京某某公司", ""}},
         {216, 108, 108, 135, 216, 276, 108}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto list = listOf(c.rows);
        const Built b = build(list);
        // For the empty case the total is 216+108+108+135+216+216+108 = 1107.
        const int total = std::accumulate(c.textWidths.begin(), c.textWidths.end(), 0);
        // An A4 portrait page with 8 mm margins: 2100 - 160 - 160.
        const int extra = (1780 - total) / 7;
        std::vector<int> expected = c.textWidths;
        for (int& w : expected)
            w += extra;
        EXPECT_EQ(widthsOf(b.grid), expected);
        const int spread = std::accumulate(expected.begin(), expected.end(), 0);
        EXPECT_LE(spread, 1780);
        // 673 % 7 = 1, so the widths add up to 1779 and the one left over is not given to any
        // column.
        EXPECT_EQ(1780 - spread, (1780 - total) % 7) << "the remainder is not distributed";
    }
}

// A 100-byte note at 23 per byte needs 2300, which brings the total to 3299, above 1780. Nothing
// is shared out and nothing is taken away.
TEST(DetailTable, WideTableKeepsTheComputedWidths)
{
    const std::string note(100, 'x');
    const auto list = listOf({{"2014-5-3", "张三", "收入", "1.00", "工资", "公司", note}});
    const Built b = build(list);
    EXPECT_EQ(widthsOf(b.grid), (std::vector<int>{216, 108, 108, 135, 216, 216, 2300}));
}

TEST(DetailTable, SettingsStartAndWhatPrintingSets)
{
    // The record as the program creates it at start, field by field.
    const PrintSettings start;
    EXPECT_EQ(start.paper, 0);
    EXPECT_EQ(start.orientation, 0);
    EXPECT_EQ((std::array{start.leftMargin, start.topMargin, start.rightMargin, start.bottomMargin}),
              (std::array{230, 230, 230, 230}));
    EXPECT_EQ(start.printOption, 0);
    EXPECT_EQ(start.printOptions, (std::array{1, 1}));
    EXPECT_EQ(start.flag, 0);
    EXPECT_TRUE(start.text.empty());
    EXPECT_EQ(start.flags, (std::array{0, 0}));
    EXPECT_EQ(start.modes, (std::array{0, 0}));
    EXPECT_EQ(start.count, 1);
    EXPECT_EQ(start.option, 0);
    EXPECT_EQ(start.rowsPerPage, 0);
    EXPECT_EQ(start.scale, 0);

    // Printing takes the grid's settings, so fields it does not set come from the grid.
    Built b;
    PrintSettings before;
    before.paper = 2;
    before.orientation = 1;
    before.rowsPerPage = 20;
    before.scale = -1;
    before.printOptions = {3, 4};
    before.text = "页脚";
    before.count = 2;
    // The grid carries these settings before build, and build starts from them.
    b.grid.applySettings(before);
    const auto list = listOf({});
    DetailTable(list, lumo::output::entryColumnTitles(), kPixelWidths).build(b.grid, b.settings);
    // Build overwrites paper, orientation, margins, rows per page and scale, and sets print option
    // 6. Text, count and printOptions pass through from the grid unchanged.
    PrintSettings expected = before;
    expected.paper = 0;
    expected.orientation = 0;
    expected.leftMargin = expected.topMargin = expected.rightMargin = expected.bottomMargin = 80;
    expected.rowsPerPage = 0;
    expected.scale = 0;
    expected.printOption = 6;
    EXPECT_EQ(b.settings, expected);
    // The same settings are written both to the output record and back into the grid.
    EXPECT_EQ(b.grid.pageSettings(), expected);
    // 1940 is the A4 width 2100 less two margins of 80.
    EXPECT_EQ(b.grid.printableWidth(), 1940);
}

} // namespace
