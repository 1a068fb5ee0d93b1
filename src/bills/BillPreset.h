#pragma once

#include "bills/BillEntries.h"

#include <optional>
#include <string_view>

namespace lumo::bills {

// A bill layout known by its header row: the bill of one of the two common payment apps. Its
// columns are taken by their exact names, so that look-alikes (the merchant's order number beside
// the transaction number, the counterparty's account beside its name) are never taken instead.
struct BillPreset
{
    std::string_view name; // shown to the person, e.g. "微信支付账单"
    BillLayout layout;
};

// The preset whose header row is among the first rows of the table; nothing for another layout.
std::optional<BillPreset> findPreset(const BillTable& table);

// Why a table cannot be imported as it is: no header row names its time and amount columns.
inline constexpr std::string_view kNoHeaderText =
    "没有找到账单的表头: 需要“交易时间”(或“日期”)和“金额”两列。";

// The layout to import with: a preset's, else the columns found by their names (findLayout).
std::optional<BillLayout> detectLayout(const BillTable& table, std::string_view* presetName = nullptr);

} // namespace lumo::bills
