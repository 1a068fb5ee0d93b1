#pragma once

#include "output/PrintGrid.h"
#include "output/PrintSettings.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace lumo::output {

// Pages of a print grid under its applied page settings. Lengths are in 0.1 mm of the table
// before scaling; a painter multiplies them by scale() and adds the page margins.
//
// No text is ever cut off: a table wider than the page has its widest columns narrowed until it
// fits, a text wider than its cell is wrapped onto further lines (rows grow to hold them), columns
// that still do not fit beside each other are carried onto further pages, and a row taller than a
// page is printed a page's worth of lines at a time. The grid's repeated rows (the header row) head
// every page; the rows above them (the title) print on the first pages only.
//
// The layout measures every row once to break the rows into pages and keeps only where each page
// starts; the rows of a page, their heights and the lines of their cells are worked out again when
// they are asked for, so a table of any length takes the same little memory.
class PrintLayout
{
public:
    // The width of a text (GBK) in a font and character height, in 0.1 mm.
    using Measure = std::function<int(std::string_view gbk, const std::string& font, int size)>;

    static constexpr int kPaddingX = 10;
    static constexpr int kPaddingY = 8;

    // A width without a font at hand: a single-byte character is half as wide as it is high, every
    // other character as wide as high.
    static int estimateWidth(std::string_view gbk, int size);
    static int lineHeight(int size) { return (size * 13 + 5) / 10; }

    // A grid row on a page: all its lines, or `lineCount` of them from `firstLine` when the row
    // is taller than a page.
    struct PageRow
    {
        int row = 0;
        int height = 0;
        int firstLine = 0;
        int lineCount = -1; // -1: every line

        bool whole() const { return lineCount < 0; }
        bool operator==(const PageRow&) const = default;
    };

    // A page: the rows above the repeated rows when `head` is set, the repeated rows, then `parts`
    // body rows or parts of rows from row `firstRow`, starting at its line `firstLine`; all of them
    // in columns `firstColumn` to `lastColumn`.
    struct Page
    {
        bool head = false;
        int firstRow = 0;
        int firstLine = 0;
        int parts = 0;
        int firstColumn = 1;
        int lastColumn = 0;
    };

    // A cell as drawn on a page: the cell (the top-left one of a merged block), its box relative
    // to the page's top-left margin corner, and the lines of it that the box shows.
    struct PlacedCell
    {
        int row = 0;
        int column = 0;
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        int firstLine = 0;
        int lineCount = -1; // -1: every line
    };

    // The grid must outlive the layout. Without a measure the estimate is used.
    explicit PrintLayout(const PrintGrid& grid, Measure measure = {});

    const PrintGrid& grid() const { return m_grid; }
    PaperSize paper() const { return m_paper; }
    int leftMargin() const { return m_left; }
    int topMargin() const { return m_top; }
    double scale() const { return m_scale; }

    int columnWidth(int column) const { return m_widths[static_cast<std::size_t>(column - 1)]; }
    int rowHeight(int row) const;
    // The lines a cell's text is printed in.
    std::vector<std::string_view> lines(int row, int column) const;

    const std::vector<Page>& pages() const { return m_pages; }
    // The rows of a page, top to bottom.
    std::vector<PageRow> rows(const Page& page) const;
    // The grid rows of a page, a row printed in parts once per part.
    std::vector<int> rowNumbers(const Page& page) const;
    std::vector<PlacedCell> place(const Page& page) const;

private:
    // What a row needs: its height, the most lines of its cells and the tallest line.
    struct RowNeeds
    {
        int height = 0;
        int lines = 0;
        int lineStep = 1;
    };

    void measureColumns(int available);
    void paginate(int availableWidth, int availableHeight);
    // The width the text of a cell is wrapped in, or -1 for a cell under a merged block's top-left.
    int textWidth(int row, int column, bool* singleRow = nullptr) const;
    int measure(std::string_view gbk, const std::string& font, int size) const;
    RowNeeds needs(int row) const;
    // Calls `f` with each part of the row, of at most m_partHeight each, or the whole row when it
    // fits; stops when `f` returns false.
    template <typename F> void forEachPart(int row, F&& f) const;
    int bodyStart() const { return m_repeating ? m_grid.lastRepeatedRow() + 1 : 1; }

    const PrintGrid& m_grid;
    Measure m_measure;
    PaperSize m_paper;
    int m_left = 0;
    int m_top = 0;
    double m_scale = 1.0;
    bool m_repeating = false;
    int m_partHeight = 0;
    std::vector<int> m_widths;
    std::vector<Page> m_pages;
};

// Breaks a text (GBK) into lines no wider than `width`: at line breaks, and between characters
// where a line would grow too wide (a character wider than `width` still gets a line of its own).
std::vector<std::string_view> wrapText(std::string_view gbk, int width,
                                       const std::function<int(std::string_view)>& measure);

} // namespace lumo::output
