#pragma once

#include "ledger/ListState.h"
#include "output/SpreadsheetExport.h"

#include <filesystem>
#include <string_view>

namespace lumo::output {

// The list as the main window shows it, in the formats beside the legacy .xls: the seven column
// titles, a line per row in the list's order and the statistics panel's three totals below.
//
// CSV is UTF-8 with a byte order mark (so that spreadsheet programs read the Chinese texts),
// comma-separated, quoted where a text needs it; dates are YYYY-MM-DD and amounts plain numbers
// without grouping. The .xlsx workbook has dates as dates and amounts and totals as numbers.

// The save dialog's filter offering the three formats, .xls first.
inline constexpr std::string_view kExportFilter = "EXCEL文件|*.XLS|EXCEL工作簿|*.XLSX|CSV文件|*.CSV";

enum class ExportFormat
{
    Xls,
    Xlsx,
    Csv,
};
// The format a file name asks for by its extension (any letter case); .xls for any other.
ExportFormat exportFormatOf(const std::filesystem::path& path);

SpreadsheetExport::Result exportCsv(const ledger::ListState& state, const std::filesystem::path& path);
SpreadsheetExport::Result exportXlsx(const ledger::ListState& state, const std::filesystem::path& path);
// Writes the list in the format of the file's extension.
SpreadsheetExport::Result exportList(const ledger::ListState& state, const std::filesystem::path& path);

} // namespace lumo::output
