#include "output/PrintGrid.h"

#include <algorithm>

namespace lumo::output {

namespace {

const std::string kEmpty;

constexpr std::uint32_t kFirstStyleMask = 0xF;
constexpr std::uint32_t kEdgeMask = 0xF << 4;
constexpr std::uint32_t kSecondStyleMask = 0xF << 11;

} // namespace

PrintGrid::PrintGrid() : m_fonts{kDefaultFont} {}

std::size_t PrintGrid::index(int row, int column) const
{
    return static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(m_columns) +
           static_cast<std::size_t>(column - 1);
}

bool PrintGrid::inside(int row, int column) const
{
    return row >= 1 && row <= m_rows && column >= 1 && column <= m_columns;
}

template <typename F> void PrintGrid::forEach(const CellBlock& block, F&& f)
{
    const int top = std::max(block.top, 1), bottom = std::min(block.bottom, m_rows);
    const int left = std::max(block.left, 1), right = std::min(block.right, m_columns);
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c)
            f(r, c, m_cells[index(r, c)]);
}

void PrintGrid::setSize(int rows, int columns)
{
    m_rows = std::max(rows, 0);
    m_columns = std::max(columns, 0);
    m_cells.assign(static_cast<std::size_t>(m_rows) * static_cast<std::size_t>(m_columns), Cell{});
    m_heights.assign(static_cast<std::size_t>(m_rows), 0);
    m_widths.assign(static_cast<std::size_t>(m_columns), kDefaultColumnWidth);
    m_merges.clear();
    m_fonts.assign(1, kDefaultFont);
    m_repeatFirst = 1;
    m_repeatLast = 0;
}

void PrintGrid::appendRows(int count)
{
    if (count <= 0) return;
    m_rows += count;
    m_cells.resize(static_cast<std::size_t>(m_rows) * static_cast<std::size_t>(m_columns));
    m_heights.resize(static_cast<std::size_t>(m_rows), 0);
}

void PrintGrid::insertColumns(int count)
{
    if (count <= 0) return;
    const int old = m_columns;
    std::vector<Cell> cells(static_cast<std::size_t>(m_rows) * static_cast<std::size_t>(old + count));
    for (int r = 0; r < m_rows; ++r)
        for (int c = 0; c < old; ++c)
            cells[static_cast<std::size_t>(r) * static_cast<std::size_t>(old + count) +
                  static_cast<std::size_t>(c)] =
                std::move(m_cells[static_cast<std::size_t>(r) * static_cast<std::size_t>(old) +
                                  static_cast<std::size_t>(c)]);
    m_cells = std::move(cells);
    m_columns = old + count;
    m_widths.resize(static_cast<std::size_t>(m_columns), kDefaultColumnWidth);
}

void PrintGrid::merge(const CellBlock& block)
{
    if (block.top > block.bottom || block.left > block.right) return;
    std::erase_if(m_merges, [&](const CellBlock& b) {
        return b.left <= block.right && block.left <= b.right && b.top <= block.bottom &&
               block.top <= b.bottom;
    });
    m_merges.push_back(block);
}

std::optional<CellBlock> PrintGrid::mergeAt(int row, int column) const
{
    for (const CellBlock& b : m_merges)
        if (b.contains(row, column)) return b;
    return std::nullopt;
}

void PrintGrid::setText(int row, int column, std::string gbk)
{
    if (inside(row, column)) m_cells[index(row, column)].text = std::move(gbk);
}

const std::string& PrintGrid::text(int row, int column) const
{
    return inside(row, column) ? m_cells[index(row, column)].text : kEmpty;
}

const PrintGrid::Cell& PrintGrid::cell(int row, int column) const
{
    static const Cell empty;
    return inside(row, column) ? m_cells[index(row, column)] : empty;
}

void PrintGrid::setFirstStyle(const CellBlock& block, int code)
{
    const auto kept = static_cast<std::uint32_t>(code >= 2 && code <= 14 ? code : 1);
    forEach(block, [&](int, int, Cell& c) { c.style = (c.style & ~kFirstStyleMask) | kept; });
}

void PrintGrid::setSecondStyle(const CellBlock& block, int code)
{
    const auto kept = static_cast<std::uint32_t>(code) & 0xF;
    forEach(block, [&](int, int, Cell& c) { c.style = (c.style & ~kSecondStyleMask) | (kept << 11); });
}

void PrintGrid::setBorder(const CellBlock& block, int code)
{
    const auto has = [code](int bit) { return (code & bit) != 0; };
    forEach(block, [&](int r, int c, Cell& cell) {
        std::uint32_t edges = 0;
        if (c == block.left ? has(1) : has(16)) edges |= kLeftEdge;
        if (r == block.top ? has(2) : has(32)) edges |= kTopEdge;
        if (c == block.right ? has(4) : has(16)) edges |= kRightEdge;
        if (r == block.bottom ? has(8) : has(32)) edges |= kBottomEdge;
        cell.style = (cell.style & ~kEdgeMask) | (edges << 4);
    });
}

void PrintGrid::setFontName(const CellBlock& block, const std::string& utf8Name)
{
    auto found = std::find(m_fonts.begin(), m_fonts.end(), utf8Name);
    if (found == m_fonts.end()) {
        if (m_fonts.size() > 0xFFFF) return;
        m_fonts.push_back(utf8Name);
        found = m_fonts.end() - 1;
    }
    const auto font = static_cast<std::uint16_t>(found - m_fonts.begin());
    forEach(block, [&](int, int, Cell& c) { c.font = font; });
}

void PrintGrid::setFontSize(const CellBlock& block, int size)
{
    const auto kept = static_cast<std::int16_t>(std::clamp(size, 1, 2000));
    forEach(block, [&](int, int, Cell& c) { c.size = kept; });
}

void PrintGrid::setRowHeight(int row, int height)
{
    if (row >= 1 && row <= m_rows) m_heights[static_cast<std::size_t>(row - 1)] = std::max(height, 0);
}

int PrintGrid::rowHeight(int row) const
{
    return row >= 1 && row <= m_rows ? m_heights[static_cast<std::size_t>(row - 1)] : 0;
}

void PrintGrid::setColumnWidth(int column, int width)
{
    if (column >= 1 && column <= m_columns)
        m_widths[static_cast<std::size_t>(column - 1)] = std::max(width, 0);
}

int PrintGrid::columnWidth(int column) const
{
    return column >= 1 && column <= m_columns ? m_widths[static_cast<std::size_t>(column - 1)] : 0;
}

void PrintGrid::setRepeatedRows(int first, int last)
{
    m_repeatFirst = first;
    m_repeatLast = last;
}

PrintGrid::Alignment PrintGrid::alignmentOf(int firstStyle)
{
    switch (firstStyle) {
    case 2:
    case 5:
    case 8:
    case 11: return Alignment::Centre;
    case 3:
    case 6:
    case 9:
    case 12: return Alignment::Right;
    default: return Alignment::Left;
    }
}

void PrintGrid::applySettings(const PrintSettings& settings)
{
    m_settings = settings.clamped();
}

PaperSize PrintGrid::paper() const
{
    PaperSize p = m_settings.paperSize().value_or(m_printerPaper);
    if (m_settings.landscape() == (p.width < p.height)) std::swap(p.width, p.height);
    return p;
}

int PrintGrid::printableWidth() const
{
    return paper().width - m_settings.leftMargin - m_settings.rightMargin;
}

} // namespace lumo::output
