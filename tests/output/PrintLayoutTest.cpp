/*
 * Tests PrintLayout, which deals a built PrintGrid onto pages. The header row repeats on every
 * page, and columns too wide for the page go into further column bands. Rows taller than the page
 * are cut into parts by lines, and the rows-per-page and scale settings are followed.
 * referencePages works the pages out again from the whole table at once, wrapping every cell
 * first; the layout under test must match it page for page. wrapText, paper sizes, scale rules and
 * clamping of settings are tested at the end.
 */
#include "output/PrintLayout.h"

#include "output/DetailTable.h"
#include "text/GbkCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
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
    // Declared before the grid, so the list is destroyed after the grid that reads from it.
    lumo::ledger::EntryList list;
    PrintGrid grid;
    PrintSettings settings;

    // Builds n entries that differ only in date and amount, all sharing the note given.
    Table(int n, const std::string& note)
    {
        std::vector<lumo::ledger::EntryRow> rows;
        for (int i = 0; i < n; ++i) {
            lumo::ledger::EntryRow row;
            // i % 28 + 1 keeps the day between 1 and 28, whatever n is.
            row.cells = {gbk("2014-5-" + std::to_string(i % 28 + 1)),
                         gbk("张三"),
                         gbk("支出"),
                         std::to_string(i) + ".00",
                         gbk("餐饮"),
                         gbk("饭店"),
                         gbk(note)};
            // Row data counts from 1, in the order the rows are given.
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
    // Collects the body rows of each page after that page's opening rows, to check each one
    // appears once and in order.
    std::vector<int> body;
    int band = -1;
    for (std::size_t p = 0; p < layout.pages().size(); ++p) {
        const PrintLayout::Page& page = layout.pages()[p];
        // Pages of other column bands repeat the same rows, so only the band that starts at column
        // 1 is counted.
        if (page.firstColumn != 1) continue;
        ++band;
        const std::vector<int> rows = layout.rowNumbers(page);
        ASSERT_FALSE(rows.empty());
        // The first page opens with title 1 and header 2; every later page opens with the header
        // alone.
        const std::vector<int> opening = band == 0 ? std::vector<int>{1, 2} : std::vector<int>{2};
        ASSERT_GE(rows.size(), opening.size());
        EXPECT_TRUE(std::equal(opening.begin(), opening.end(), rows.begin())) << "page " << p;
        body.insert(body.end(), rows.begin() + static_cast<long>(opening.size()), rows.end());
    }
    std::vector<int> expected;
    // The body runs from row 3 to the last row, the closing empty row included.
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
        for (const PrintLayout::PageRow& r : layout.rows(page))
            height += r.height;
        // A4 height 2970 less the top and bottom margins of 80 each.
        EXPECT_LE(height, 2970 - 160);
    }
    // These margins of 80 come from DetailTable::build.
    EXPECT_EQ(layout.leftMargin(), 80);
    EXPECT_EQ(layout.topMargin(), 80);
    EXPECT_DOUBLE_EQ(layout.scale(), 1.0);
}

TEST(PrintLayout, EmptyListPrintsTitleAndHeaderOnOnePage)
{
    const Table t(0, "");
    const PrintLayout layout(t.grid);
    ASSERT_EQ(layout.pages().size(), 1u);
    // An empty list gives three rows: title, header and the closing empty row.
    EXPECT_EQ(layout.rowNumbers(layout.pages()[0]), (std::vector<int>{1, 2, 3}));
    const auto cells = layout.place(layout.pages()[0]);
    // The title is one cell over the whole width, then seven headers, then seven empty cells.
    ASSERT_EQ(cells.size(), 15u);
    EXPECT_EQ(cells[0].row, 1);
    // The leftover width shared in whole parts: 1780 less the remainder of (1780 - 1107) / 7.
    EXPECT_EQ(cells[0].width, 1779);
    EXPECT_EQ(cells[1].row, 2);
    // Cell y offsets add up the row heights from the top, so row 2 begins where the title ends.
    EXPECT_EQ(cells[1].y, layout.rowHeight(1));
}

// Each page band is no wider than the page, every column is on some band, and every body row on
// the pages of each band.
void expectColumnsFit(const PrintLayout& layout, int available)
{
    // Indexed by column number from 1; slot 0 stays unused.
    std::vector<bool> shown(static_cast<std::size_t>(layout.grid().columns()) + 1, false);
    for (const PrintLayout::Page& page : layout.pages()) {
        int width = 0;
        for (int c = page.firstColumn; c <= page.lastColumn; ++c) {
            width += layout.columnWidth(c);
            shown[static_cast<std::size_t>(c)] = true;
        }
        EXPECT_LE(width, available);
    }
    // Every column from 1 to columns() must appear on at least one page.
    EXPECT_EQ(std::count(shown.begin() + 1, shown.end(), true), layout.grid().columns());
    expectRowsFlow(layout, layout.grid().rows());
}

TEST(PrintLayout, WideTablesNarrowTheirWidestColumnAndWrapIt)
{
    // A 468-byte note makes its column 10764 wide, far wider than the page.
    const Table t(60, std::string(120, 'x') + "备注很长的一段文字" + std::string(330, 'z'));
    const PrintLayout layout(t.grid);
    // A4 width 2100 less left and right margins of 80.
    const int available = 2100 - 160;
    expectColumnsFit(layout, available);
    // The note takes what the other columns leave, so every row stays on one page.
    int others = 0;
    for (int c = 1; c <= 6; ++c) {
        EXPECT_EQ(layout.columnWidth(c), t.grid.columnWidth(c));
        others += layout.columnWidth(c);
    }
    // The note's column is narrowed to exactly what the six others leave, so every band holds all
    // seven columns.
    EXPECT_EQ(layout.columnWidth(7), available - others);
    for (const PrintLayout::Page& page : layout.pages())
        EXPECT_EQ(page.lastColumn - page.firstColumn, 6);
    // The note's lines give back its whole text, and each fits its cell.
    const PrintGrid::Cell& cell = t.grid.cell(3, 7);
    std::string joined;
    for (std::string_view line : layout.lines(3, 7)) {
        // Each wrapped line, measured at the cell's font size, fits inside the column less padding
        // on both sides.
        EXPECT_LE(PrintLayout::estimateWidth(line, cell.size),
                  layout.columnWidth(7) - 2 * PrintLayout::kPaddingX);
        joined += line;
    }
    // The note holds no line breaks, so the wrapped lines joined back give every byte of it.
    EXPECT_EQ(joined, cell.text);
    EXPECT_GT(layout.lines(3, 7).size(), 1u);
    // The row is at least as tall as its lines at size 35, the entries' font size.
    EXPECT_GE(layout.rowHeight(3), static_cast<int>(layout.lines(3, 7).size()) * PrintLayout::lineHeight(35));
}

TEST(PrintLayout, ColumnsThatCannotNarrowEnoughAreCarriedOntoFurtherPages)
{
    // Twelve columns of 500 cannot share 1940 at the narrowest width a column is given.
    PrintGrid grid;
    // Five rows with header row 2 repeated; margins of 80 leave the same 1940 of width as A4.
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
    // Even narrowed, column 1 keeps at least 300 of width.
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
    // The 32K page height 1510 less the two margins of 600 leaves 310.
    const int available = 1510 - 1200;
    // Row 3 is taller than what remains below the header, so it cannot print whole.
    ASSERT_GT(layout.rowHeight(3), available - layout.rowHeight(2));

    std::size_t nextLine = 0;
    for (const PrintLayout::Page& page : layout.pages()) {
        if (page.lastColumn != 7) continue; // the pages that show the note's column
        int height = 0;
        for (const PrintLayout::PageRow& r : layout.rows(page)) {
            height += r.height;
            if (r.row != 3) continue;
            // On every page that shows it, row 3 appears only as a part.
            ASSERT_FALSE(r.whole());
            // Each part begins at the line after the last one printed: with parts of 5, 5 and 3
            // lines, firstLine goes 0, 5, 10.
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
        // 45 entries plus the empty row make 46 body rows; at 10 per page that is ceil(46 / 10) =
        // 5 pages, and the opening rows are not counted.
        EXPECT_EQ(layout.pages().size(), 5u);
        expectRowsFlow(layout, t.grid.rows());
    }
    // Fitting a wide table to the width keeps all its columns on one page.
    Table wide(3, std::string(200, 'n'));
    s = wide.grid.pageSettings();
    // Scale -1 means fit to width, as PaperScaleAndRanges shows.
    s.scale = -1;
    wide.grid.applySettings(s);
    const PrintLayout fitted(wide.grid);
    // The layout shrinks the table until its widest band fits, and three entries then fit on one
    // page.
    EXPECT_LT(fitted.scale(), 1.0);
    EXPECT_EQ(fitted.pages().size(), 1u);
    EXPECT_EQ(fitted.pages()[0].lastColumn, 7);
}

// The pages as a layout that holds the whole table would make them: every cell wrapped and every
// row's height known first, then the rows dealt onto pages. The layout under test keeps only where
// each page starts; its pages must come out the same, row for row and part for part.
struct ReferencePage
{
    // The rows a page prints, in order, parts included.
    std::vector<PrintLayout::PageRow> rows;
    int firstColumn = 1;
    int lastColumn = 0;
};

// Wraps every cell at the layout's column widths to find each row's height, deals the body rows
// onto row bands, then splits the columns greedily into bands. Pages go row band by row band, each
// row band printed once for every column band.
std::vector<ReferencePage> referencePages(const PrintLayout& layout, int availableWidth, int availableHeight)
{
    const PrintGrid& grid = layout.grid();
    const int rows = grid.rows(), columns = grid.columns();
    // One line count for each column of each row; a cell covered by a merge but not at its
    // top-left counts 0.
    std::vector<std::vector<std::size_t>> lineCounts(static_cast<std::size_t>(rows) + 1);
    std::vector<int> heights(static_cast<std::size_t>(rows) + 1, 0);
    for (int r = 1; r <= rows; ++r) {
        int needed = 0;
        for (int c = 1; c <= columns; ++c) {
            const PrintGrid::Cell cell = grid.cell(r, c);
            const auto block = grid.mergeAt(r, c);
            std::size_t count = 0;
            // Only a merge's top-left cell is wrapped, across the combined width of the merged
            // columns.
            if (!block || (block->top == r && block->left == c)) {
                int width = 0;
                for (int k = block ? block->left : c; k <= (block ? block->right : c); ++k)
                    width += layout.columnWidth(k);
                const auto lines = lumo::output::wrapText(
                    cell.text, std::max(width - 2 * PrintLayout::kPaddingX, 1),
                    [&](std::string_view s) { return PrintLayout::estimateWidth(s, cell.size); });
                count = lines.size();
                // A merge over several rows does not set the height of its first row.
                if (!block || block->top == block->bottom)
                    needed = std::max(needed, std::max<int>(static_cast<int>(count), 1) *
                                                      PrintLayout::lineHeight(cell.size) +
                                                  2 * PrintLayout::kPaddingY);
            }
            lineCounts[static_cast<std::size_t>(r)].push_back(count);
        }
        // The stored row height is a minimum: content can make the row taller, never shorter.
        heights[static_cast<std::size_t>(r)] = std::max(grid.rowHeight(r), needed);
    }
    const auto partsOf = [&](int row, int height) {
        const int whole = heights[static_cast<std::size_t>(row)];
        if (whole <= height) return std::vector<PrintLayout::PageRow>{{row, whole}};
        int lines = 0, step = 1;
        for (int c = 1; c <= columns; ++c) {
            lines = std::max(
                lines,
                static_cast<int>(lineCounts[static_cast<std::size_t>(row)][static_cast<std::size_t>(c - 1)]));
            step = std::max(step, PrintLayout::lineHeight(grid.cell(row, c).size));
        }
        const int perPart = std::max(1, (height - 2 * PrintLayout::kPaddingY) / step);
        std::vector<PrintLayout::PageRow> parts;
        for (int first = 0; first < lines; first += perPart) {
            const int count = std::min(perPart, lines - first);
            parts.push_back({row, count * step + 2 * PrintLayout::kPaddingY, first, count});
        }
        // A row with no lines that is still too tall stays whole.
        if (parts.empty()) parts.push_back({row, whole});
        return parts;
    };

    const int first = grid.firstRepeatedRow(), last = grid.lastRepeatedRow();
    // Rows repeat only when first..last is a non-empty range inside the grid; otherwise every row
    // is body.
    const bool repeating = first >= 1 && first <= last && last <= rows;
    std::vector<PrintLayout::PageRow> band, repeated;
    for (int r = 1; repeating && r <= last; ++r)
        (r < first ? band : repeated).push_back({r, heights[static_cast<std::size_t>(r)]});
    band.insert(band.end(), repeated.begin(), repeated.end());
    int used = 0, repeatedHeight = 0;
    for (const auto& r : band)
        used += r.height;
    for (const auto& r : repeated)
        repeatedHeight += r.height;
    const int perPage = grid.pageSettings().rowsPerPage;
    // Parts are sized to the space left under the first page's opening rows, title included.
    const int partHeight = availableHeight - used;
    std::vector<std::vector<PrintLayout::PageRow>> bands;
    int bodyRows = 0;
    for (int r = repeating ? last + 1 : 1; r <= rows; ++r)
        for (const auto& part : partsOf(r, partHeight)) {
            // A new page starts when the part does not fit or the rows-per-page limit is reached.
            // bodyRows > 0 makes every page take at least one part, even an oversized one.
            if (bodyRows > 0 &&
                (used + part.height > availableHeight || (perPage > 0 && bodyRows >= perPage))) {
                bands.push_back(band);
                // Later pages open with the repeated rows only.
                band = repeated;
                used = repeatedHeight;
                bodyRows = 0;
            }
            band.push_back(part);
            used += part.height;
            ++bodyRows;
        }
    bands.push_back(band);

    std::vector<std::pair<int, int>> columnBands;
    int start = 1, width = 0;
    for (int c = 1; c <= columns; ++c) {
        // A column wider than the whole page still gets a band to itself, since c > start keeps it
        // on its own band.
        if (c > start && width + layout.columnWidth(c) > availableWidth) {
            columnBands.emplace_back(start, c - 1);
            start = c;
            width = 0;
        }
        width += layout.columnWidth(c);
    }
    columnBands.emplace_back(start, columns);
    std::vector<ReferencePage> pages;
    for (const auto& b : bands)
        for (const auto& [from, to] : columnBands)
            pages.push_back({b, from, to});
    return pages;
}

TEST(PrintLayout, PagesAreThoseOfTheWholeTableLayout)
{
    // Notes of every kind in turn: none, short, several lines, a paragraph break, one far too long.
    const std::vector<std::string> notes = {"", "早餐", std::string(90, 'a'), "第一行\n第二行",
                                            std::string(700, 'n') + "尾"};
    // Builds 137 entries whose notes cycle through the five kinds.
    const auto mixed = [&](int n) {
        // Held by unique_ptr, so the Table, and the list its grid reads from, keeps its place in
        // memory.
        auto t = std::make_unique<Table>(0, "");
        std::vector<lumo::ledger::EntryRow> rows;
        for (int i = 0; i < n; ++i) {
            lumo::ledger::EntryRow row;
            row.cells = {gbk("2014-5-1"),
                         gbk("张三"),
                         gbk("支出"),
                         "1.00",
                         gbk("餐饮"),
                         gbk("饭店"),
                         gbk(notes[static_cast<std::size_t>(i) % notes.size()])};
            row.rowData = i + 1;
            rows.push_back(row);
        }
        t->list.fill(std::move(rows));
        DetailTable(t->list, lumo::output::entryColumnTitles(), {100, 65, 40, 130, 120, 100, 400})
            .build(t->grid, t->settings);
        return t;
    };
    struct Case
    {
        const char* name;
        std::function<void(PrintGrid&)> change;
    };
    const std::vector<Case> cases = {
        {"A4, 8 mm margins", [](PrintGrid&) {}},
        // 310 of height: long notes are split into parts over several pages.
        {"tall rows in parts",
         [](PrintGrid& g) {
             PrintSettings s = g.pageSettings();
             s.paper = 8;
             s.topMargin = s.bottomMargin = 600;
             g.applySettings(s);
         }},
        {"rows per page",
         [](PrintGrid& g) {
             PrintSettings s = g.pageSettings();
             s.rowsPerPage = 7;
             g.applySettings(s);
         }},
        // Columns too wide to share the page go onto further pages, the title spanning them.
        {"column bands",
         [](PrintGrid& g) {
             for (int c = 1; c <= g.columns(); ++c)
                 g.setColumnWidth(c, 700);
         }},
        {"no repeated rows", [](PrintGrid& g) { g.setRepeatedRows(1, 0); }},
        {"fitted to half size",
         [](PrintGrid& g) {
             PrintSettings s = g.pageSettings();
             s.scale = 50;
             g.applySettings(s);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto t = mixed(137);
        // Each case changes the grid after build and before layout.
        c.change(t->grid);
        const PrintLayout layout(t->grid);
        const PrintSettings s = t->grid.pageSettings();
        const lumo::output::PaperSize paper = t->grid.paper();
        const auto available = [&](int length, int margins) {
            // The space on the page is divided by the scale and rounded down: at scale 0.5, 1940
            // becomes 3880.
            return static_cast<int>(std::floor((length - margins) / layout.scale()));
        };
        const std::vector<ReferencePage> expected =
            referencePages(layout, available(paper.width, s.leftMargin + s.rightMargin),
                           available(paper.height, s.topMargin + s.bottomMargin));
        ASSERT_EQ(layout.pages().size(), expected.size());
        bool split = false;
        for (std::size_t p = 0; p < expected.size(); ++p) {
            const PrintLayout::Page& page = layout.pages()[p];
            const std::vector<PrintLayout::PageRow> rows = layout.rows(page);
            EXPECT_EQ(rows, expected[p].rows) << "page " << p;
            EXPECT_EQ(page.firstColumn, expected[p].firstColumn) << "page " << p;
            EXPECT_EQ(page.lastColumn, expected[p].lastColumn) << "page " << p;
            for (const PrintLayout::PageRow& r : rows)
                split = split || !r.whole();
        }
        // Only the 310-high page splits rows; every other case prints all its rows whole.
        EXPECT_EQ(split, std::string(c.name) == "tall rows in parts");
    }
}

TEST(PrintLayout, WrapText)
{
    // Width estimates at font size 10. The cases show that two ASCII bytes fit in 10 and three do
    // not.
    const auto measure = [](std::string_view s) { return PrintLayout::estimateWidth(s, 10); };
    struct Case
    {
        std::string text;
        int width;
        std::vector<std::string> lines;
    };
    // Empty text gives no lines. "\r\n" and "\n" both end a line, and an empty line between two
    // breaks is kept.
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
    // Paper code 0 has no size of its own, and neither does a code with no entry.
    EXPECT_FALSE(s.paperSize());
    s.paper = 1;
    EXPECT_EQ(s.paperSize(), (lumo::output::PaperSize{2970, 4200}));
    s.paper = 1000; // a custom paper code
    EXPECT_FALSE(s.paperSize());

    PrintGrid grid;
    s = {};
    s.orientation = 1;
    grid.applySettings(s);
    // With no paper size the grid uses 2100 by 2970; orientation 1 swaps that to 2970 by 2100.
    EXPECT_EQ(grid.paper(), (lumo::output::PaperSize{2970, 2100}));

    using Kind = lumo::output::Scale::Kind;
    // 0 means 100%. Percentages below 20 rise to 20 and those above 1000 fall to 1000; -1 fits the
    // width, -2 only shrinks, and other negative values give 100%.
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
    // Clamping brings each field into its range: printOption at most 6, modes between 0 and 2,
    // count at least 1, and option and printOptions no lower than 0.
    const PrintSettings c = s.clamped();
    EXPECT_EQ(c.printOption, 6);
    EXPECT_EQ(c.modes, (std::array{0, 2}));
    EXPECT_EQ(c.count, 1);
    EXPECT_EQ(c.option, 0);
    EXPECT_EQ(c.printOptions, (std::array{0, 4}));
}

} // namespace
