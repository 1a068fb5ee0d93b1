#pragma once

#include "bills/BillTable.h"

#include <cstddef>
#include <optional>
#include <string>

namespace lumo::bills {

// Bill files above this size are refused.
inline constexpr std::size_t kMaxBillFileBytes = 200u << 20;

// The bytes of a bill file, or nothing and the reason in *error (Chinese, UTF-8).
std::optional<std::string> billFileBytes(const std::string& path, std::string* error);

// The cells of a bill file of either kind: an .xlsx workbook (by its extension, in any case, or by
// the zip signature its bytes start with) or a CSV text in UTF-8 or GB18030. Nothing and the reason
// in *error when it cannot be read.
std::optional<BillTable> readBillFile(const std::string& path, std::string* error);

} // namespace lumo::bills
