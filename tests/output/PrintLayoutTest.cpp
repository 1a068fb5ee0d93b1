#include "output/PrintLayout.h"

#include "output/DetailTable.h"
#include "text/GbkCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using lumo::output::DetailTable;
using lumo::output::PrintGrid;
using lumo::output::PrintLayout;
using lumo::output::PrintSettings;
using lumo::text::gbk;

// A detail table of `n` entries whose note is `note` (UTF-8), under the settings printing applies.
struct Table
{
    lumo::ledger::EntryList list;
    PrintGrid grid;
    PrintSettings settings;

    Table(int n, const std::string& note)
    {
        std::vector<lumo::ledger::EntryRow> rows;
        for (int i = 0; i < n; ++i) {
            lumo::ledger::EntryRow row;
            row.cells = {gbk("2014-5-" + std::to_string(i % 28 + 1)),
                         gbk("张三"),
                         gbk("支出"),
                         std::to_string(i) + ".00",
                         gbk("餐饮"),
                         gbk("饭店"),
                         gbk(note)};
            row.rowData = i + 1;
            rows.push_back(row);
        }
        list.fill(std::move(rows));
        DetailTable(list, lumo::output::entryColumnTitles(), {100, 65, 40, 130, 120, 100, 400})
            .build(grid, settings);
    }
};

// Every body row once, in order, over the pages of the first column band; each page opens with
// the header row, and only the first one with the title.
void expectRowsFlow(const PrintLayout& layout, int gridRows)
{
    std::vector<int> body;
    int band = -1;
    for (std::size_t p = 0; p < layout.pages().size(); ++p) {
        const PrintLayout::Page& page = layout.pages()[p];
        if (page.firstColumn != 1) continue;
        ++band;
        const std::vector<int> rows = page.rowNumbers();
        ASSERT_FALSE(rows.empty());
        const std::vector<int> opening = band == 0 ? std::vector<int>{1, 2} : std::vector<int>{2};
        ASSERT_GE(rows.size(), opening.size());
        EXPECT_TRUE(std::equal(opening.begin(), opening.end(), rows.begin())) << "page " << p;
        body.insert(body.end(), rows.begin() + static_cast<long>(opening.size()), rows.end());
    }
    std::vector<int> expected;
    for (int r = 3; r <= gridRows; ++r)
        expected.push_back(r);
    EXPECT_EQ(body, expected);
}

TEST(PrintLayout, LongTablesRepeatTheHeaderOnEveryPage)
{
    const Table t(100, "");
    const PrintLayout layout(t.grid);
    EXPECT_GT(layout.pages().size(), 1u);
    expectRowsFlow(layout, t.grid.rows());
    for (const PrintLayout::Page& page : layout.pages()) {
        EXPECT_EQ(page.firstColumn, 1);
        EXPECT_EQ(page.lastColumn, 7) << "the table fits the page's width";
        int height = 0;
        for (const PrintLayout::PageRow& r : page.rows)
            height += r.height;
        EXPECT_LE(height, 2970 - 160);
    }
    EXPECT_EQ(layout.leftMargin(), 80);
    EXPECT_EQ(layout.topMargin(), 80);
    EXPECT_DOUBLE_EQ(layout.scale(), 1.0);
}

TEST(PrintLayout, EmptyListPrintsTitleAndHeaderOnOnePage)
{
    const Table t(0, "");
    const PrintLayout layout(t.grid);
    ASSERT_EQ(layout.pages().size(), 1u);
    EXPECT_EQ(layout.pages()[0].rowNumbers(), (std::vector<int>{1, 2, 3}));
    const auto cells = layout.place(layout.pages()[0]);
    // The title is one cell over the whole width, then seven headers, then seven empty cells.
    ASSERT_EQ(cells.size(), 15u);
    EXPECT_EQ(cells[0].row, 1);
    // The leftover width shared in whole parts: 1780 less the remainder of (1780 - 1107) / 7.
    EXPECT_EQ(cells[0].width, 1779);
    EXPECT_EQ(cells[1].row, 2);
    EXPECT_EQ(cells[1].y, layout.rowHeight(1));
}

// Each page band is no wider than the page, every column is on some band, and every body row on
// the pages of each band.
void expectColumnsFit(const PrintLayout& layout, int available)
{
    std::vector<bool> shown(static_cast<std::size_t>(layout.grid().columns()) + 1, false);
    for (const PrintLayout::Page& page : layout.pages()) {
        int width = 0;
        for (int c = page.firstColumn; c <= page.lastColumn; ++c) {
            width += layout.columnWidth(c);
            shown[static_cast<std::size_t>(c)] = true;
        }
        EXPECT_LE(width, available);
    }
    EXPECT_EQ(std::count(shown.begin() + 1, shown.end(), true), layout.grid().columns());
    expectRowsFlow(layout, layout.grid().rows());
}

TEST(PrintLayout, WideTablesNarrowTheirWidestColumnAndWrapIt)
{
    // A 468-byte note makes its column 10764 wide, far wider than the page.
    const Table t(60, std::string(120, 'x') + "备注很长的一段文字" + std::string(330, 'z'));
    const PrintLayout layout(t.grid);
    const int available = 2100 - 160;
    expectColumnsFit(layout, available);
    // The note takes what the other columns leave, so every row stays on one page.
    int others = 0;
    for (int c = 1; c <= 6; ++c) {
        EXPECT_EQ(layout.columnWidth(c), t.grid.columnWidth(c));
        others += layout.columnWidth(c);
    }
    EXPECT_EQ(layout.columnWidth(7), available - others);
    for (const PrintLayout::Page& page : layout.pages())
        EXPECT_EQ(page.lastColumn - page.firstColumn, 6);
    // The note's lines give back its whole text, and each fits its cell.
    const PrintGrid::Cell& cell = t.grid.cell(3, 7);
    std::string joined;
    for (std::string_view line : layout.lines(3, 7)) {
        EXPECT_LE(PrintLayout::estimateWidth(line, cell.size),
                  layout.columnWidth(7) - 2 * PrintLayout::kPaddingX);
        joined += line;
    }
    EXPECT_EQ(joined, cell.text);
    EXPECT_GT(layout.lines(3, 7).size(), 1u);
    EXPECT_GE(layout.rowHeight(3), static_cast<int>(layout.lines(3, 7).size()) * PrintLayout::lineHeight(35));
}

TEST(PrintLayout, ColumnsThatCannotNarrowEnoughAreCarriedOntoFurtherPages)
{
    // Twelve columns of 500 cannot share 1940 at the narrowest width a column is given.
    PrintGrid grid;
    grid.setSize(5, 12);
    grid.setRepeatedRows(2, 2);
    PrintSettings s;
    s.leftMargin = s.rightMargin = s.topMargin = s.bottomMargin = 80;
    grid.applySettings(s);
    for (int c = 1; c <= 12; ++c) {
        grid.setColumnWidth(c, 500);
        for (int r = 1; r <= 5; ++r)
            grid.setText(r, c, std::string(40, static_cast<char>('a' + c)));
    }
    const PrintLayout layout(grid);
    expectColumnsFit(layout, 1940);
    EXPECT_GT(layout.pages().size(), 1u);
    EXPECT_GE(layout.columnWidth(1), 300);
}

TEST(PrintLayout, RowsTallerThanAPageArePrintedInParts)
{
    // 32K paper with wide top and bottom margins leaves 310 of height: a long note wraps into
    // more lines than a page holds below the header row.
    Table t(2, std::string(300, 'n'));
    PrintSettings s = t.grid.pageSettings();
    s.paper = 8;
    s.topMargin = s.bottomMargin = 600;
    t.grid.applySettings(s);
    const PrintLayout layout(t.grid);
    const int available = 1510 - 1200;
    ASSERT_GT(layout.rowHeight(3), available - layout.rowHeight(2));

    std::size_t nextLine = 0;
    for (const PrintLayout::Page& page : layout.pages()) {
        if (page.lastColumn != 7) continue; // the pages that show the note's column
        int height = 0;
        for (const PrintLayout::PageRow& r : page.rows) {
            height += r.height;
            if (r.row != 3) continue;
            ASSERT_FALSE(r.whole());
            EXPECT_EQ(static_cast<std::size_t>(r.firstLine), nextLine);
            nextLine += static_cast<std::size_t>(r.lineCount);
        }
        EXPECT_LE(height, available);
    }
    EXPECT_EQ(nextLine, layout.lines(3, 7).size()) << "every line of the note is printed once";
}

TEST(PrintLayout, RowsPerPageAndScale)
{
    Table t(45, "");
    PrintSettings s = t.grid.pageSettings();
    s.rowsPerPage = 10;
    t.grid.applySettings(s);
    {
        const PrintLayout layout(t.grid);
        EXPECT_EQ(layout.pages().size(), 5u);
        expectRowsFlow(layout, t.grid.rows());
    }
    // Fitting a wide table to the width keeps all its columns on one page.
    Table wide(3, std::string(200, 'n'));
    s = wide.grid.pageSettings();
    s.scale = -1;
    wide.grid.applySettings(s);
    const PrintLayout fitted(wide.grid);
    EXPECT_LT(fitted.scale(), 1.0);
    EXPECT_EQ(fitted.pages().size(), 1u);
    EXPECT_EQ(fitted.pages()[0].lastColumn, 7);
}

TEST(PrintLayout, WrapText)
{
    const auto measure = [](std::string_view s) { return PrintLayout::estimateWidth(s, 10); };
    struct Case
    {
        std::string text;
        int width;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"", 100, {}},
        {"abc", 100, {"abc"}},
        {"abcd", 10, {"ab", "cd"}},
        {"a\r\nb\n\nc", 100, {"a", "b", "", "c"}},
        // Double-byte characters are never split; one too wide for the line stands alone.
        {gbk("收入支出"), 25, {gbk("收入"), gbk("支出")}},
        {gbk("收"), 4, {gbk("收")}},
        {"a" + gbk("收") + "b", 12, {"a", gbk("收"), "b"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        for (std::string_view line : lumo::output::wrapText(c.text, c.width, measure))
            got.emplace_back(line);
        EXPECT_EQ(got, c.lines) << c.text;
    }
}

TEST(PrintSettings, PaperScaleAndRanges)
{
    PrintSettings s;
    EXPECT_FALSE(s.paperSize());
    s.paper = 1;
    EXPECT_EQ(s.paperSize(), (lumo::output::PaperSize{2970, 4200}));
    s.paper = 1000; // a custom paper code
    EXPECT_FALSE(s.paperSize());

    PrintGrid grid;
    s = {};
    s.orientation = 1;
    grid.applySettings(s);
    EXPECT_EQ(grid.paper(), (lumo::output::PaperSize{2970, 2100}));

    using Kind = lumo::output::Scale::Kind;
    const std::vector<std::pair<int, std::pair<Kind, int>>> scales = {
        {0, {Kind::Percent, 100}},     {5, {Kind::Percent, 20}},      {19, {Kind::Percent, 20}},
        {150, {Kind::Percent, 150}},   {5000, {Kind::Percent, 1000}}, {-1, {Kind::FitWidth, 100}},
        {-2, {Kind::ShrinkOnly, 100}}, {-7, {Kind::Percent, 100}},
    };
    for (const auto& [field, expected] : scales) {
        s.scale = field;
        EXPECT_EQ(s.scaleRule().kind, expected.first) << field;
        EXPECT_EQ(s.scaleRule().percent, expected.second) << field;
    }

    s = {};
    s.printOption = 9;
    s.modes = {-1, 5};
    s.count = 0;
    s.option = -3;
    s.printOptions = {-1, 4};
    const PrintSettings c = s.clamped();
    EXPECT_EQ(c.printOption, 6);
    EXPECT_EQ(c.modes, (std::array{0, 2}));
    EXPECT_EQ(c.count, 1);
    EXPECT_EQ(c.option, 0);
    EXPECT_EQ(c.printOptions, (std::array{0, 4}));
}

} // namespace
