/*
 * Pages a print grid in three steps run by the constructor. It scales the content area, caps the
 * column widths so a wide table fits, then measures each body row once and records only where each
 * page starts. Row heights and cell lines all come from breakLines, a greedy wrapper shared by
 * wrapText, lines() and needs(). They are recomputed on each call, so rows() and place() repeat
 * the splitting that paginate did. Pages run across the column bands before going down the row
 * bands.
 */
#include "output/PrintLayout.h"

#include "text/GbkText.h"

#include <algorithm>
#include <cmath>

namespace lumo::output {

namespace {

// A column narrower than this still holds a character per line.
constexpr int kNarrowestColumn = 60;
// A column narrowed to fit the page keeps at least this width (or the page's).
constexpr int kNarrowestCapped = 300;
// Margins that leave less than this of the paper are not applied.
constexpr int kSmallestContent = 200;

} // namespace

int PrintLayout::estimateWidth(std::string_view gbk, int size)
{
    long singles = 0, wides = 0;
    for (std::size_t pos = 0; pos < gbk.size();) {
        const std::size_t len = text::charLength(gbk, pos);
        (len == 1 ? singles : wides) += 1;
        pos += len;
    }
    // One-byte characters count half the size, rounded up over the whole run. At size 35, two of
    // them and one wider character give (70 + 1) / 2 + 35 = 70.
    return static_cast<int>((singles * size + 1) / 2 + wides * size);
}

namespace {

// Breaks a text into lines no wider than `width` and hands each to `emit`.
template <typename M, typename E> void breakLines(std::string_view gbk, int width, const M& measure, E&& emit)
{
    while (!gbk.empty()) {
        const std::size_t end = gbk.find('\n');
        std::string_view paragraph = gbk.substr(0, end);
        // A trailing line break adds no empty line, but a break between two others yields an empty
        // paragraph, emitted as an empty line; an empty text emits nothing.
        gbk = end == std::string_view::npos ? std::string_view() : gbk.substr(end + 1);
        if (!paragraph.empty() && paragraph.back() == '\r') paragraph.remove_suffix(1);
        if (measure(paragraph) <= width) {
            emit(paragraph);
            continue;
        }
        std::size_t start = 0, pos = 0;
        int used = 0;
        while (pos < paragraph.size()) {
            const std::size_t len = text::charLength(paragraph, pos);
            const int w = measure(paragraph.substr(pos, len));
            // The pos > start test keeps at least one character on every line, so wrapping always
            // advances. At width 100 and 35 per character, the third character breaks the line
            // (105 > 100).
            if (pos > start && used + w > width) {
                emit(paragraph.substr(start, pos - start));
                start = pos;
                used = 0;
            }
            used += w;
            pos += len;
        }
        emit(paragraph.substr(start));
    }
}

} // namespace

std::vector<std::string_view> wrapText(std::string_view gbk, int width,
                                       const std::function<int(std::string_view)>& measure)
{
    std::vector<std::string_view> lines;
    breakLines(gbk, width, measure, [&](std::string_view line) { lines.push_back(line); });
    return lines;
}

PrintLayout::PrintLayout(const PrintGrid& grid, Measure measure)
    : m_grid(grid), m_measure(std::move(measure)), m_paper(grid.paper())
{
    const PrintSettings s = grid.pageSettings();
    int left = s.leftMargin, right = s.rightMargin, top = s.topMargin, bottom = s.bottomMargin;
    // Margins are dropped in pairs when either is negative or together they leave less than
    // kSmallestContent of the paper.
    if (left < 0 || right < 0 || m_paper.width - left - right < kSmallestContent) left = right = 0;
    if (top < 0 || bottom < 0 || m_paper.height - top - bottom < kSmallestContent) top = bottom = 0;
    m_left = left;
    m_top = top;
    const int contentWidth = m_paper.width - left - right;
    const int contentHeight = m_paper.height - top - bottom;

    long natural = 0;
    for (int c = 1; c <= grid.columns(); ++c)
        natural += std::max(grid.columnWidth(c), kNarrowestColumn);
    const Scale rule = s.scaleRule();
    const double fit = natural > 0 ? static_cast<double>(contentWidth) / static_cast<double>(natural) : 1.0;
    switch (rule.kind) {
    case Scale::Kind::Percent: m_scale = rule.percent / 100.0; break;
    case Scale::Kind::FitWidth: m_scale = fit; break;
    case Scale::Kind::ShrinkOnly: m_scale = std::min(1.0, fit); break;
    }
    m_scale = std::clamp(m_scale, 0.01, 10.0);
    // Layout works in unscaled units, so the room is the content divided by the scale: Percent 50
    // turns 1900 of content into 3800.
    const int availableWidth = static_cast<int>(std::floor(contentWidth / m_scale));
    const int availableHeight = static_cast<int>(std::floor(contentHeight / m_scale));

    // Widths must come first, because paginate's row heights depend on them through textWidth.
    measureColumns(availableWidth);
    paginate(availableWidth, availableHeight);
}

void PrintLayout::measureColumns(int available)
{
    available = std::max(available, 1);
    m_widths.clear();
    long total = 0;
    for (int c = 1; c <= m_grid.columns(); ++c) {
        m_widths.push_back(std::max(m_grid.columnWidth(c), kNarrowestColumn));
        total += m_widths.back();
    }
    // A table wider than the page narrows its widest columns to one common width, so that it fits
    // and their texts wrap, but not below kNarrowestCapped: columns that still do not fit are
    // carried onto further pages.
    int cap = available;
    // Narrower columns keep their widths and the rest share what is left. Widths 100, 200, 900 and
    // 1200 in 1500 leave 1200 after the first two, too little for two 900s, so the cap is 600 and
    // the widths become 100, 200, 600, 600.
    if (total > available) {
        std::vector<int> ascending = m_widths;
        std::sort(ascending.begin(), ascending.end());
        long room = available;
        for (std::size_t i = 0; i < ascending.size(); ++i) {
            const long left = static_cast<long>(ascending.size() - i);
            if (ascending[i] * left > room) {
                cap = static_cast<int>(room / left);
                break;
            }
            room -= ascending[i];
        }
        // The cap stays at least kNarrowestCapped unless the room is smaller, so a table may still
        // overflow into further column bands.
        cap = std::min(std::max(cap, kNarrowestCapped), available);
    }
    for (int& w : m_widths)
        w = std::min(w, cap);
}

int PrintLayout::measure(std::string_view gbk, const std::string& font, int size) const
{
    return m_measure ? m_measure(gbk, font, size) : estimateWidth(gbk, size);
}

int PrintLayout::textWidth(int row, int column, bool* singleRow) const
{
    int width = columnWidth(column);
    bool single = true;
    if (const std::optional<CellBlock> block = m_grid.mergeAt(row, column)) {
        // Only a block's top-left cell carries text, which is wrapped across all of the block's
        // columns.
        if (block->top != row || block->left != column) return -1;
        width = 0;
        for (int k = block->left; k <= block->right; ++k)
            width += columnWidth(k);
        // A block spanning several rows does not size this row.
        single = block->top == block->bottom;
    }
    if (singleRow) *singleRow = single;
    return std::max(width - 2 * kPaddingX, 1);
}

std::vector<std::string_view> PrintLayout::lines(int row, int column) const
{
    const int width = textWidth(row, column);
    if (width < 0) return {};
    const PrintGrid::Cell cell = m_grid.cell(row, column);
    const std::string& font = m_grid.fontNames()[cell.font];
    std::vector<std::string_view> lines;
    breakLines(
        cell.text, width, [&](std::string_view s) { return measure(s, font, cell.size); },
        [&](std::string_view line) { lines.push_back(line); });
    return lines;
}

PrintLayout::RowNeeds PrintLayout::needs(int row) const
{
    RowNeeds n;
    int needed = 0;
    for (int c = 1; c <= m_grid.columns(); ++c) {
        const PrintGrid::Cell cell = m_grid.cell(row, c);
        // Every cell's font, whether covered or empty, sets the line step used to split the row.
        n.lineStep = std::max(n.lineStep, lineHeight(cell.size));
        bool singleRow = true;
        const int width = textWidth(row, c, &singleRow);
        if (width < 0) continue;
        int count = 0;
        if (!cell.text.empty()) {
            const std::string& font = m_grid.fontNames()[cell.font];
            breakLines(
                cell.text, width, [&](std::string_view s) { return measure(s, font, cell.size); },
                [&](std::string_view) { ++count; });
        }
        n.lines = std::max(n.lines, count);
        // A cell without text still needs one line. Size 35 gives a line height of 46, so two
        // lines need 2 * 46 + 16 = 108.
        if (singleRow) needed = std::max(needed, std::max(count, 1) * lineHeight(cell.size) + 2 * kPaddingY);
    }
    n.height = std::max(m_grid.rowHeight(row), needed);
    return n;
}

int PrintLayout::rowHeight(int row) const
{
    return needs(row).height;
}

template <typename F> void PrintLayout::forEachPart(int row, F&& f) const
{
    const RowNeeds n = needs(row);
    if (n.height <= m_partHeight) {
        f(PageRow{row, n.height});
        return;
    }
    // With part height 1000 and step 46, each part holds (1000 - 16) / 46 = 21 lines, so 50 lines
    // print as 21, 21 and 8.
    const int perPart = std::max(1, (m_partHeight - 2 * kPaddingY) / n.lineStep);
    // A row that is tall only because of its set height has no lines to split, so it stays whole.
    if (n.lines == 0) {
        f(PageRow{row, n.height});
        return;
    }
    for (int first = 0; first < n.lines; first += perPart) {
        const int count = std::min(perPart, n.lines - first);
        if (!f(PageRow{row, count * n.lineStep + 2 * kPaddingY, first, count})) return;
    }
}

void PrintLayout::paginate(int availableWidth, int availableHeight)
{
    m_pages.clear();
    const int rows = m_grid.rows();
    const int first = m_grid.firstRepeatedRow(), last = m_grid.lastRepeatedRow();
    m_repeating = first >= 1 && first <= last && last <= rows;
    int headHeight = 0, repeatedHeight = 0;
    if (m_repeating) {
        for (int r = 1; r < first; ++r)
            headHeight += rowHeight(r);
        for (int r = first; r <= last; ++r)
            repeatedHeight += rowHeight(r);
    }

    const int perPage = m_grid.pageSettings().rowsPerPage;
    std::vector<Page> bands;
    // Only the first band starts with the rows above the repeated ones; later bands count the
    // repeated rows alone.
    Page band{m_repeating};
    int used = headHeight + repeatedHeight;
    // Parts of a tall row fit below the title and the header row, so on every page.
    m_partHeight = availableHeight - used;
    for (int r = bodyStart(); r <= rows; ++r) {
        forEachPart(r, [&](const PageRow& part) {
            // A band closes before a part that would overflow the page or exceed rowsPerPage (when
            // positive), but never while the band is empty, so an oversized part still gets a
            // page.
            if (band.parts > 0 &&
                (used + part.height > availableHeight || (perPage > 0 && band.parts >= perPage))) {
                bands.push_back(band);
                band = Page{};
                used = repeatedHeight;
            }
            if (band.parts == 0) {
                band.firstRow = part.row;
                band.firstLine = part.firstLine;
            }
            ++band.parts;
            used += part.height;
            return true;
        });
    }
    // The last band is kept even when it is empty, so there is always at least one page.
    bands.push_back(band);

    std::vector<std::pair<int, int>> columnBands;
    int start = 1, width = 0;
    for (int c = 1; c <= m_grid.columns(); ++c) {
        // Columns are banded greedily; a column wider than the room forms a band on its own.
        if (c > start && width + columnWidth(c) > availableWidth) {
            columnBands.emplace_back(start, c - 1);
            start = c;
            width = 0;
        }
        width += columnWidth(c);
    }
    columnBands.emplace_back(start, m_grid.columns());

    for (const Page& rowsOfPage : bands)
        for (const auto& [from, to] : columnBands) {
            Page page = rowsOfPage;
            page.firstColumn = from;
            page.lastColumn = to;
            m_pages.push_back(page);
        }
}

std::vector<PrintLayout::PageRow> PrintLayout::rows(const Page& page) const
{
    std::vector<PageRow> rows;
    if (m_repeating) {
        for (int r = page.head ? 1 : m_grid.firstRepeatedRow(); r <= m_grid.lastRepeatedRow(); ++r)
            rows.push_back({r, rowHeight(r)});
    }
    int left = page.parts;
    for (int r = page.firstRow; left > 0 && r <= m_grid.rows(); ++r)
        forEachPart(r, [&](const PageRow& part) {
            // A page may begin partway through a row; the parts of that row before its first line
            // are skipped without being counted.
            if (r == page.firstRow && part.firstLine < page.firstLine) return true;
            rows.push_back(part);
            return --left > 0;
        });
    return rows;
}

std::vector<int> PrintLayout::rowNumbers(const Page& page) const
{
    std::vector<int> numbers;
    for (const PageRow& r : rows(page))
        numbers.push_back(r.row);
    return numbers;
}

std::vector<PrintLayout::PlacedCell> PrintLayout::place(const Page& page) const
{
    std::vector<PlacedCell> cells;
    int y = 0;
    for (const PageRow& pageRow : rows(page)) {
        const int r = pageRow.row;
        int x = 0;
        for (int c = page.firstColumn; c <= page.lastColumn; ++c) {
            const std::optional<CellBlock> block = m_grid.mergeAt(r, c);
            if (!block) {
                cells.push_back(
                    {r, c, x, y, columnWidth(c), pageRow.height, pageRow.firstLine, pageRow.lineCount});
            } else if (block->top == r && c == std::max(block->left, page.firstColumn)) {
                int w = 0, h = 0;
                for (int k = c; k <= std::min(block->right, page.lastColumn); ++k)
                    w += columnWidth(k);
                for (int k = block->top; k <= block->bottom; ++k)
                    h += k == r ? pageRow.height : rowHeight(k);
                cells.push_back({block->top, block->left, x, y, w, h, pageRow.firstLine, pageRow.lineCount});
            }
            x += columnWidth(c);
        }
        y += pageRow.height;
    }
    return cells;
}

} // namespace lumo::output
