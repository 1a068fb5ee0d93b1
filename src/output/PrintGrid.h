#pragma once

#include "output/PrintSettings.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumo::output {

// A block of cells, rows and columns counted from 1, both ends included.
struct CellBlock
{
    int top = 1;
    int left = 1;
    int bottom = 1;
    int right = 1;

    bool contains(int row, int column) const
    {
        return row >= top && row <= bottom && column >= left && column <= right;
    }
    bool operator==(const CellBlock&) const = default;
};

// Which of a cell's four edges are ruled.
enum Edge : std::uint32_t
{
    kLeftEdge = 1,
    kTopEdge = 2,
    kRightEdge = 4,
    kBottomEdge = 8,
};

// The grid a table is printed from: cells with a text (GBK), a font (name in UTF-8 and character
// height in 0.1 mm) and a style word, merged blocks, row heights and column widths in 0.1 mm, and
// the page settings applied to it. Rows and columns are counted from 1; a cell outside the grid is
// left alone by every setter and reads as empty.
//
// The style word holds the first style code in bits 0 to 3 (the text's alignment, see
// `alignmentOf`), the ruled edges in bits 4 to 7 and the second style code (1: bold) in bits 11 to
// 14.
//
// Besides rows it stores, a grid may hold one run of supplied rows: their texts are not copied but
// read through a function whenever they are needed (a long entry list is printed without a second
// copy of its texts), and they share one format per column. The setters leave supplied rows alone.
class PrintGrid
{
public:
    // A cell's font (index into fontNames()), character height and style word.
    struct Format
    {
        std::uint16_t font = 0;
        std::int16_t size = kDefaultFontSize;
        std::uint32_t style = 1;
    };

    // A cell as read: its text stays valid while the grid and the texts it reads stay unchanged.
    struct Cell
    {
        std::string_view text;
        std::uint16_t font = 0;
        std::int16_t size = kDefaultFontSize;
        std::uint32_t style = 1;
    };

    // The text (GBK) of supplied row `index` (from 0) in `column` (1 to columns()).
    using RowTexts = std::function<std::string_view(int index, int column)>;

    enum class Alignment
    {
        Left,
        Centre,
        Right
    };

    static constexpr int kDefaultFontSize = 35;
    static constexpr int kDefaultColumnWidth = 200;
    static constexpr const char* kDefaultFont = "宋体";

    PrintGrid();

    // Clears the grid to rows x columns empty cells with the default widths and heights; merges go.
    void setSize(int rows, int columns);
    void appendRows(int count);
    // Appends `count` supplied rows, their texts read from `texts` and their cells formatted as
    // `formats` says for each column (a column without one has the default format). Nothing
    // happens when the grid holds supplied rows already.
    void appendSuppliedRows(int count, RowTexts texts, std::vector<Format> formats);
    // The first supplied row and how many there are (0 when there are none).
    int firstSuppliedRow() const { return m_suppliedFirst; }
    int suppliedRows() const { return m_suppliedCount; }
    // Appends `count` columns on the right.
    void insertColumns(int count);
    int rows() const { return m_rows; }
    int columns() const { return m_columns; }

    // Merges the block; its top-left cell carries the text. Blocks that overlap it are dropped.
    void merge(const CellBlock& block);
    const std::vector<CellBlock>& merges() const { return m_merges; }
    // The merged block the cell belongs to, if any.
    std::optional<CellBlock> mergeAt(int row, int column) const;

    void setText(int row, int column, std::string gbk);
    std::string_view text(int row, int column) const;
    Cell cell(int row, int column) const;

    // The first style code: 2 to 14 are kept, every other value is stored as 1.
    void setFirstStyle(const CellBlock& block, int code);
    void setSecondStyle(const CellBlock& block, int code);
    // The border code of a block: 1 its left line, 2 its top line, 4 its right line, 8 its bottom
    // line, 16 the vertical lines inside it, 32 the horizontal lines inside it (63: every line).
    void setBorder(const CellBlock& block, int code);
    void setFontName(const CellBlock& block, const std::string& utf8Name);
    void setFontSize(const CellBlock& block, int size);

    // A row height of 0 means as high as the row's texts need.
    void setRowHeight(int row, int height);
    int rowHeight(int row) const;
    void setColumnWidth(int column, int width);
    int columnWidth(int column) const;

    // Rows repeated at the top of every page (for example a header row); none when first > last.
    void setRepeatedRows(int first, int last);
    int firstRepeatedRow() const { return m_repeatFirst; }
    int lastRepeatedRow() const { return m_repeatLast; }

    const std::vector<std::string>& fontNames() const { return m_fonts; }

    static int firstStyleOf(std::uint32_t style) { return static_cast<int>(style & 0xF); }
    static int secondStyleOf(std::uint32_t style) { return static_cast<int>((style >> 11) & 0xF); }
    static std::uint32_t edgesOf(std::uint32_t style) { return (style >> 4) & 0xF; }
    static Alignment alignmentOf(int firstStyle);
    // The style word of the codes and edges (kLeftEdge and so on), the first code kept as
    // setFirstStyle keeps it.
    static std::uint32_t styleOf(int firstStyle, std::uint32_t edges, int secondStyle);

    // The page settings now applied, and applying a new set (the fields with a range are clamped).
    PrintSettings pageSettings() const { return m_settings; }
    void applySettings(const PrintSettings& settings);
    // The paper the printer uses by default (A4 when there is no printer).
    void setPrinterPaper(PaperSize paper) { m_printerPaper = paper; }
    // The paper of the applied settings, turned for landscape.
    PaperSize paper() const;
    // The paper's width less the left and right margins of the applied settings.
    int printableWidth() const;

private:
    struct StoredCell
    {
        std::string text;
        Format format;
    };

    bool supplied(int row) const { return row >= m_suppliedFirst && row < m_suppliedFirst + m_suppliedCount; }
    // The place of a stored row among the stored rows, from 0.
    std::size_t storedRow(int row) const;
    std::size_t index(int row, int column) const;
    bool inside(int row, int column) const;
    template <typename F> void forEach(const CellBlock& block, F&& f);

    int m_rows = 0;
    int m_columns = 0;
    std::vector<StoredCell> m_cells; // the stored rows, row by row
    std::vector<int> m_heights;      // of the stored rows
    int m_suppliedFirst = 0;
    int m_suppliedCount = 0;
    RowTexts m_suppliedTexts;
    std::vector<Format> m_suppliedFormats; // by column
    std::vector<int> m_widths;
    std::vector<CellBlock> m_merges;
    std::vector<std::string> m_fonts;
    int m_repeatFirst = 1;
    int m_repeatLast = 0;
    PrintSettings m_settings;
    PaperSize m_printerPaper = kDefaultPaper;
};

} // namespace lumo::output
