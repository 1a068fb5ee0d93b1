#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace lumo::output {

// Builds an Excel 97-2003 workbook (a BIFF8 "Workbook" stream inside a compound document) with one
// worksheet "Sheet1" of text cells. Every cell is a string cell formatted with the built-in text
// number format "@", so its text arrives exactly as given: texts are UTF-8 and are stored as UTF-16
// in the shared string table (invalid UTF-8 bytes become U+FFFD). An empty text gives a blank cell
// that still carries the "@" format.
class XlsWriter
{
public:
    static constexpr std::uint32_t maxRows = 65536;
    static constexpr std::uint32_t maxColumns = 256;

    // Sets the text of a cell (row and column counted from 0), replacing an earlier text there.
    // Returns false, and changes nothing, for a cell outside 65536 rows × 256 columns.
    bool setCell(std::uint32_t row, std::uint32_t column, std::string text);

    std::size_t cellCount() const { return m_cells.size(); }

    // The BIFF8 workbook stream, unpadded.
    std::string workbookStream() const;

    // The whole file: the workbook stream inside a compound document.
    std::string fileBytes() const;

    // Writes the file, replacing an existing one. Returns true only when every byte was written and
    // the file was closed without error; otherwise false, with the reason in errorText() (UTF-8,
    // naming the file). A partly written regular file is removed.
    bool save(const std::filesystem::path& path);

    const std::string& errorText() const { return m_errorText; }

private:
    struct Cell
    {
        std::uint32_t row;
        std::uint32_t column;
        std::string text;
    };

    // Ordered by row, then column, one per cell. Cells set in that order (as a sheet is filled)
    // are appended; others are put in place.
    std::vector<Cell> m_cells;
    std::string m_errorText;
};

} // namespace lumo::output
