#pragma once

#include "bills/BillTable.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace lumo::bills {

// The limits a workbook must keep to be read: the uncompressed size of its sheet and of its
// shared strings, the elements (and the attributes) in either, the sheet's size, and the cells the
// table may hold (counting the empty ones before a cell in its row).
inline constexpr std::size_t kMaxXlsxPartBytes = 256u << 20;
inline constexpr std::size_t kMaxXlsxElements = 8'000'000;
inline constexpr std::size_t kMaxXlsxColumns = 16384;
inline constexpr std::size_t kMaxXlsxRows = 1048576;
inline constexpr std::size_t kMaxXlsxCells = 20'000'000;

// The cells of the first worksheet of an .xlsx workbook (the first in the workbook's order, else
// xl/worksheets/sheet1.xml), trimmed like the cells of a CSV bill. Each cell sits at its place:
// rows and cells the sheet leaves out are empty. Strings come as they are, booleans as TRUE or
// FALSE, numbers styled as dates or times as "YYYY-MM-DD HH:MM:SS" and other numbers as the
// shortest text that reads back to the same number, without an exponent where one can be avoided.
// A file that cannot be read gives nothing and the reason in *error (Chinese, UTF-8).
std::optional<BillTable> xlsxRows(const std::string& path, std::string* error);
// The same for the bytes of the file.
std::optional<BillTable> xlsxBytesRows(std::string_view bytes, std::string* error);

} // namespace lumo::bills
