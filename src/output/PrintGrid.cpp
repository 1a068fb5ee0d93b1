/*
 * Stores the print grid. Stored rows live row-major in one cell vector, while the single run of
 * supplied rows has no cells: it reads its texts through a callback and its formats from one list
 * per column. Access goes through inside(), supplied() and storedRow(), which shifts rows after
 * the run down by its length. The block setters clip the block and walk it with forEach, which
 * skips the run, and each rewrites only its own style field or format member. setSize resets
 * everything except the page settings and the printer paper.
 */
#include "output/PrintGrid.h"

#include <algorithm>

namespace lumo::output {

namespace {

// Style word fields: the first code in bits 0 to 3, the edges in bits 4 to 7 and the second code
// in bits 11 to 14; each setter clears only its own field.
constexpr std::uint32_t kFirstStyleMask = 0xF;
constexpr std::uint32_t kEdgeMask = 0xF << 4;
constexpr std::uint32_t kSecondStyleMask = 0xF << 11;

} // namespace

// Font 0 is always the default font, so a default Format names it.
PrintGrid::PrintGrid() : m_fonts{kDefaultFont} {}

std::size_t PrintGrid::storedRow(int row) const
{
    // Rows after the supplied run have no slot for it. With 3 stored rows and 5 supplied (rows 4
    // to 8), row 9 is stored row 9 - 1 - 5 = 3. Supplied rows are never passed here.
    return static_cast<std::size_t>(m_suppliedCount > 0 && row >= m_suppliedFirst ? row - 1 - m_suppliedCount
                                                                                  : row - 1);
}

std::size_t PrintGrid::index(int row, int column) const
{
    return storedRow(row) * static_cast<std::size_t>(m_columns) + static_cast<std::size_t>(column - 1);
}

bool PrintGrid::inside(int row, int column) const
{
    return row >= 1 && row <= m_rows && column >= 1 && column <= m_columns;
}

template <typename F> void PrintGrid::forEach(const CellBlock& block, F&& f)
{
    const int top = std::max(block.top, 1), bottom = std::min(block.bottom, m_rows);
    const int left = std::max(block.left, 1), right = std::min(block.right, m_columns);
    for (int r = top; r <= bottom; ++r) {
        // At the supplied run, jump to its last row so the increment resumes after it; the run has
        // no stored formats to change.
        if (supplied(r)) {
            r = m_suppliedFirst + m_suppliedCount - 1;
            continue;
        }
        for (int c = left; c <= right; ++c)
            f(r, c, m_cells[index(r, c)].format);
    }
}

void PrintGrid::setSize(int rows, int columns)
{
    // Negative sizes become 0. Supplied rows, merges and added fonts are dropped, and first 1 >
    // last 0 repeats no rows.
    m_rows = std::max(rows, 0);
    m_columns = std::max(columns, 0);
    m_cells.assign(static_cast<std::size_t>(m_rows) * static_cast<std::size_t>(m_columns), StoredCell{});
    m_heights.assign(static_cast<std::size_t>(m_rows), 0);
    m_widths.assign(static_cast<std::size_t>(m_columns), kDefaultColumnWidth);
    m_suppliedFirst = m_suppliedCount = 0;
    m_suppliedTexts = nullptr;
    m_suppliedFormats.clear();
    m_merges.clear();
    m_fonts.assign(1, kDefaultFont);
    m_repeatFirst = 1;
    m_repeatLast = 0;
}

void PrintGrid::appendRows(int count)
{
    if (count <= 0) return;
    m_rows += count;
    // Appended rows are stored and follow any supplied run, so only stored rows size the vectors;
    // new heights are 0, meaning as high as the texts need.
    const auto stored = static_cast<std::size_t>(m_rows - m_suppliedCount);
    m_cells.resize(stored * static_cast<std::size_t>(m_columns));
    m_heights.resize(stored, 0);
}

void PrintGrid::appendSuppliedRows(int count, RowTexts texts, std::vector<Format> formats)
{
    // Only one supplied run is kept, and an empty text function is refused because text() would
    // call it.
    if (count <= 0 || m_suppliedCount > 0 || !texts) return;
    m_suppliedFirst = m_rows + 1;
    m_suppliedCount = count;
    m_rows += count;
    m_suppliedTexts = std::move(texts);
    m_suppliedFormats = std::move(formats);
    // Missing column formats become the default Format; extra ones are dropped.
    m_suppliedFormats.resize(static_cast<std::size_t>(m_columns));
}

void PrintGrid::insertColumns(int count)
{
    if (count <= 0) return;
    const int old = m_columns;
    const int stored = m_rows - m_suppliedCount;
    // The row stride changes, so cells move row by row into a new vector; the new right-hand cells
    // are default-constructed.
    std::vector<StoredCell> cells(static_cast<std::size_t>(stored) * static_cast<std::size_t>(old + count));
    for (int r = 0; r < stored; ++r)
        for (int c = 0; c < old; ++c)
            cells[static_cast<std::size_t>(r) * static_cast<std::size_t>(old + count) +
                  static_cast<std::size_t>(c)] =
                std::move(m_cells[static_cast<std::size_t>(r) * static_cast<std::size_t>(old) +
                                  static_cast<std::size_t>(c)]);
    m_cells = std::move(cells);
    m_columns = old + count;
    if (m_suppliedCount > 0) m_suppliedFormats.resize(static_cast<std::size_t>(m_columns));
    m_widths.resize(static_cast<std::size_t>(m_columns), kDefaultColumnWidth);
}

void PrintGrid::merge(const CellBlock& block)
{
    if (block.top > block.bottom || block.left > block.right) return;
    // Blocks overlap when both their row ranges and their column ranges intersect. Dropping every
    // such block keeps the merges disjoint, so mergeAt finds at most one.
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
    if (inside(row, column) && !supplied(row)) m_cells[index(row, column)].text = std::move(gbk);
}

std::string_view PrintGrid::text(int row, int column) const
{
    if (!inside(row, column)) return {};
    if (supplied(row)) return m_suppliedTexts(row - m_suppliedFirst, column);
    return m_cells[index(row, column)].text;
}

PrintGrid::Cell PrintGrid::cell(int row, int column) const
{
    if (!inside(row, column)) return {};
    const bool fromTexts = supplied(row);
    const Format& f = fromTexts ? m_suppliedFormats[static_cast<std::size_t>(column - 1)]
                                : m_cells[index(row, column)].format;
    return {text(row, column), f.font, f.size, f.style};
}

void PrintGrid::setFirstStyle(const CellBlock& block, int code)
{
    const auto kept = static_cast<std::uint32_t>(code >= 2 && code <= 14 ? code : 1);
    forEach(block, [&](int, int, Format& c) { c.style = (c.style & ~kFirstStyleMask) | kept; });
}

void PrintGrid::setSecondStyle(const CellBlock& block, int code)
{
    // Only the low four bits are kept: code 17 stores 1.
    const auto kept = static_cast<std::uint32_t>(code) & 0xF;
    forEach(block, [&](int, int, Format& c) { c.style = (c.style & ~kSecondStyleMask) | (kept << 11); });
}

void PrintGrid::setBorder(const CellBlock& block, int code)
{
    const auto has = [code](int bit) { return (code & bit) != 0; };
    forEach(block, [&](int r, int c, Format& cell) {
        std::uint32_t edges = 0;
        // A cell on a side of the block takes that side's outer bit, and any other cell the
        // inner-line bit. A one-row block over columns 1 to 3 with code 21 (1 + 4 + 16) gives
        // every cell left and right edges and none top or bottom.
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
        // At most 0x10000 names are kept, so every index fits the 16-bit font field; a new name
        // past that leaves the cells unchanged.
        if (m_fonts.size() > 0xFFFF) return;
        m_fonts.push_back(utf8Name);
        found = m_fonts.end() - 1;
    }
    const auto font = static_cast<std::uint16_t>(found - m_fonts.begin());
    forEach(block, [&](int, int, Format& c) { c.font = font; });
}

void PrintGrid::setFontSize(const CellBlock& block, int size)
{
    const auto kept = static_cast<std::int16_t>(std::clamp(size, 1, 2000));
    forEach(block, [&](int, int, Format& c) { c.size = kept; });
}

void PrintGrid::setRowHeight(int row, int height)
{
    if (row >= 1 && row <= m_rows && !supplied(row)) m_heights[storedRow(row)] = std::max(height, 0);
}

int PrintGrid::rowHeight(int row) const
{
    return row >= 1 && row <= m_rows && !supplied(row) ? m_heights[storedRow(row)] : 0;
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
    // Not checked here; PrintLayout treats the pair as no repeated rows unless 1 <= first <= last
    // <= rows.
    m_repeatFirst = first;
    m_repeatLast = last;
}

PrintGrid::Alignment PrintGrid::alignmentOf(int firstStyle)
{
    // Codes 2, 5, 8 and 11 centre, and 3, 6, 9 and 12 align right; every other code aligns left.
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

std::uint32_t PrintGrid::styleOf(int firstStyle, std::uint32_t edges, int secondStyle)
{
    const auto first = static_cast<std::uint32_t>(firstStyle >= 2 && firstStyle <= 14 ? firstStyle : 1);
    return first | ((edges & 0xF) << 4) | ((static_cast<std::uint32_t>(secondStyle) & 0xF) << 11);
}

void PrintGrid::applySettings(const PrintSettings& settings)
{
    m_settings = settings.clamped();
}

PaperSize PrintGrid::paper() const
{
    PaperSize p = m_settings.paperSize().value_or(m_printerPaper);
    // The sheet is turned when its orientation disagrees with the setting: 2100 x 2970 under
    // landscape becomes 2970 x 2100.
    if (m_settings.landscape() == (p.width < p.height)) std::swap(p.width, p.height);
    return p;
}

int PrintGrid::printableWidth() const
{
    return paper().width - m_settings.leftMargin - m_settings.rightMargin;
}

} // namespace lumo::output
