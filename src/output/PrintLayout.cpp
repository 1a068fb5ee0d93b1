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
    return static_cast<int>((singles * size + 1) / 2 + wides * size);
}

std::vector<std::string_view> wrapText(std::string_view gbk, int width,
                                       const std::function<int(std::string_view)>& measure)
{
    std::vector<std::string_view> lines;
    while (!gbk.empty()) {
        const std::size_t end = gbk.find('\n');
        std::string_view paragraph = gbk.substr(0, end);
        gbk = end == std::string_view::npos ? std::string_view() : gbk.substr(end + 1);
        if (!paragraph.empty() && paragraph.back() == '\r') paragraph.remove_suffix(1);
        if (measure(paragraph) <= width) {
            lines.push_back(paragraph);
            continue;
        }
        std::size_t start = 0, pos = 0;
        int used = 0;
        while (pos < paragraph.size()) {
            const std::size_t len = text::charLength(paragraph, pos);
            const int w = measure(paragraph.substr(pos, len));
            if (pos > start && used + w > width) {
                lines.push_back(paragraph.substr(start, pos - start));
                start = pos;
                used = 0;
            }
            used += w;
            pos += len;
        }
        lines.push_back(paragraph.substr(start));
    }
    return lines;
}

PrintLayout::PrintLayout(const PrintGrid& grid, Measure measure) : m_grid(grid), m_paper(grid.paper())
{
    const PrintSettings s = grid.pageSettings();
    int left = s.leftMargin, right = s.rightMargin, top = s.topMargin, bottom = s.bottomMargin;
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
    const int availableWidth = static_cast<int>(std::floor(contentWidth / m_scale));
    const int availableHeight = static_cast<int>(std::floor(contentHeight / m_scale));

    measureColumns(availableWidth);
    wrapTexts(measure);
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
        cap = std::min(std::max(cap, kNarrowestCapped), available);
    }
    for (int& w : m_widths)
        w = std::min(w, cap);
}

void PrintLayout::wrapTexts(const Measure& measure)
{
    const int rows = m_grid.rows(), columns = m_grid.columns();
    m_lines.assign(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns), {});
    m_heights.assign(static_cast<std::size_t>(rows), 0);
    for (int r = 1; r <= rows; ++r) {
        int needed = 0;
        for (int c = 1; c <= columns; ++c) {
            const PrintGrid::Cell& cell = m_grid.cell(r, c);
            const std::optional<CellBlock> block = m_grid.mergeAt(r, c);
            if (block && (block->top != r || block->left != c)) continue;
            int width = columnWidth(c);
            bool singleRow = true;
            if (block) {
                width = 0;
                for (int k = block->left; k <= block->right; ++k)
                    width += columnWidth(k);
                singleRow = block->top == block->bottom;
            }
            const std::string& font = m_grid.fontNames()[cell.font];
            const int size = cell.size;
            auto& lines = m_lines[static_cast<std::size_t>(r - 1) * static_cast<std::size_t>(columns) +
                                  static_cast<std::size_t>(c - 1)];
            if (!cell.text.empty())
                lines = wrapText(cell.text, std::max(width - 2 * kPaddingX, 1), [&](std::string_view s) {
                    return measure ? measure(s, font, size) : estimateWidth(s, size);
                });
            if (singleRow)
                needed =
                    std::max(needed, std::max<int>(static_cast<int>(lines.size()), 1) * lineHeight(size) +
                                         2 * kPaddingY);
        }
        m_heights[static_cast<std::size_t>(r - 1)] = std::max(m_grid.rowHeight(r), needed);
    }
}

const std::vector<std::string_view>& PrintLayout::lines(int row, int column) const
{
    return m_lines[static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(m_grid.columns()) +
                   static_cast<std::size_t>(column - 1)];
}

std::vector<int> PrintLayout::Page::rowNumbers() const
{
    std::vector<int> numbers;
    for (const PageRow& r : rows)
        numbers.push_back(r.row);
    return numbers;
}

std::vector<PrintLayout::PageRow> PrintLayout::partsOf(int row, int height) const
{
    const int whole = rowHeight(row);
    if (whole <= height) return {{row, whole}};
    int lines = 0, lineStep = 1;
    for (int c = 1; c <= m_grid.columns(); ++c) {
        lines = std::max(lines, static_cast<int>(this->lines(row, c).size()));
        lineStep = std::max(lineStep, lineHeight(m_grid.cell(row, c).size));
    }
    const int perPart = std::max(1, (height - 2 * kPaddingY) / lineStep);
    std::vector<PageRow> parts;
    for (int first = 0; first < lines; first += perPart) {
        const int count = std::min(perPart, lines - first);
        parts.push_back({row, count * lineStep + 2 * kPaddingY, first, count});
    }
    if (parts.empty()) parts.push_back({row, whole});
    return parts;
}

void PrintLayout::paginate(int availableWidth, int availableHeight)
{
    m_pages.clear();
    const int rows = m_grid.rows();
    const int first = m_grid.firstRepeatedRow(), last = m_grid.lastRepeatedRow();
    const bool repeating = first >= 1 && first <= last && last <= rows;
    std::vector<PageRow> head, repeated;
    if (repeating) {
        for (int r = 1; r < first; ++r)
            head.push_back({r, rowHeight(r)});
        for (int r = first; r <= last; ++r)
            repeated.push_back({r, rowHeight(r)});
    }
    int repeatedHeight = 0;
    for (const PageRow& r : repeated)
        repeatedHeight += r.height;

    const int perPage = m_grid.pageSettings().rowsPerPage;
    std::vector<std::vector<PageRow>> bands;
    std::vector<PageRow> band = head;
    band.insert(band.end(), repeated.begin(), repeated.end());
    int used = 0;
    for (const PageRow& r : band)
        used += r.height;
    int bodyRows = 0;
    // Parts of a tall row fit below the title and the header row, so on every page.
    const int partHeight = availableHeight - used;
    for (int r = repeating ? last + 1 : 1; r <= rows; ++r) {
        for (const PageRow& part : partsOf(r, partHeight)) {
            if (bodyRows > 0 &&
                (used + part.height > availableHeight || (perPage > 0 && bodyRows >= perPage))) {
                bands.push_back(std::move(band));
                band = repeated;
                used = repeatedHeight;
                bodyRows = 0;
            }
            band.push_back(part);
            used += part.height;
            ++bodyRows;
        }
    }
    bands.push_back(std::move(band));

    std::vector<std::pair<int, int>> columnBands;
    int start = 1, width = 0;
    for (int c = 1; c <= m_grid.columns(); ++c) {
        if (c > start && width + columnWidth(c) > availableWidth) {
            columnBands.emplace_back(start, c - 1);
            start = c;
            width = 0;
        }
        width += columnWidth(c);
    }
    columnBands.emplace_back(start, m_grid.columns());

    for (const std::vector<PageRow>& rowsOfPage : bands)
        for (const auto& [from, to] : columnBands)
            m_pages.push_back({rowsOfPage, from, to});
}

std::vector<PrintLayout::PlacedCell> PrintLayout::place(const Page& page) const
{
    std::vector<PlacedCell> cells;
    int y = 0;
    for (const PageRow& pageRow : page.rows) {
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
