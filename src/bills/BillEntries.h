#pragma once

#include "bills/BillTable.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumo::bills {

// The columns a bill may have, found by their header names.
enum class BillField
{
    Time,         // "交易时间", "日期", "时间", ...
    Direction,    // "收/支": 收入, 支出 or neutral ("/", "不计收支")
    Amount,       // "金额", "金额(元)", ...
    Counterparty, // "交易对方", "对方", ...
    Goods,        // "商品", "商品说明", "备注", ...
    Category,     // "交易分类", "分类"
    Status,       // "交易状态", "当前状态"
    Number,       // "交易单号", "交易订单号"
};
inline constexpr std::size_t kBillFields = 8;

// Where a bill's header row is and which column holds each field.
struct BillLayout
{
    std::size_t headerRow = 0; // index into the table
    std::array<std::optional<std::size_t>, kBillFields> columns{};

    std::optional<std::size_t> column(BillField field) const
    {
        return columns[static_cast<std::size_t>(field)];
    }
};

// How far down a bill's header row may be: the preamble above it is shorter.
inline constexpr std::size_t kMostPreambleRows = 60;

// The header row: the first of the first kMostPreambleRows rows that names a time and an amount column (the
// rows above it are the bill's preamble). Nothing when there is none.
std::optional<BillLayout> findLayout(const BillTable& table);

// One transaction of the bill, mapped to an entry, or the reason it is skipped (UTF-8).
struct BillEntry
{
    std::size_t line = 0; // 1-based line of the table
    double date = 0;      // the calendar day, as a day count; the time of day is dropped
    bool income = false;
    double amount = 0;                                 // positive
    std::string counterparty, goods, category, number; // UTF-8
    std::string skipped;                               // empty: to import
};

// What the rows below the header become. A row whose direction is neither 收入 nor 支出 ("/",
// "不计收支") is skipped, and so is one whose status tells of a refund, a closed or failed payment;
// without a direction column a negative amount is an expense and a positive one income. Amounts
// may carry "¥"/"￥", "元", a sign and grouping commas. Rows without cells (and footer lines) are
// left out.
std::vector<BillEntry> billEntries(const BillTable& table, const BillLayout& layout);

// Parsers for one cell, exposed for their tests: an amount ("¥1,234.50", "-12.5"), and the day of
// a time ("2024-05-03 12:30:00", "2024/5/3", "2024年5月3日 8:00") as a day count.
std::optional<double> billAmount(std::string_view cell);
std::optional<double> billDay(std::string_view cell);

} // namespace lumo::bills
