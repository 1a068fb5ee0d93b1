#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lumo::bills {

// The cells of a bill file, row by row, as UTF-8 texts with the blanks and tabs around each cell
// taken off (bills pad their cells with tabs so that spreadsheet programs keep long numbers as text).
using BillTable = std::vector<std::vector<std::string>>;

// A cell's text without the blanks and tabs around it, as every bill reader keeps its cells.
std::string trimmedCell(std::string_view cell);

// A bill file's bytes as UTF-8: UTF-8 with or without a byte order mark as it is, anything that is
// not valid UTF-8 read as GB18030.
std::string billText(std::string_view bytes);

// The rows of a CSV text: fields split at commas, quoted fields ("…", with "" for a quote) may hold
// commas and line breaks; lines end with LF or CR LF. Empty lines are rows without cells.
BillTable csvRows(std::string_view utf8);

} // namespace lumo::bills
