#pragma once

#include "ledger/Cells.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace lumo::ledger {

// The entry list's column titles as the list shows them (UTF-8); the amount's has a trailing blank.
inline constexpr std::array<std::string_view, kColumnCount> kColumnTitles = {
    "发生日期", "姓名", "类别", "金额 ", "事项分类", "收支对象", "备注"};

// One row of the entry list: the seven cell texts exactly as shown (GBK), the entry's stored date
// and amount as numbers, the check box, the row data, which is the record number the entry had in
// the entry file when the row was added, and the entry's record id (not shown), which names it
// however another process moves the records.
//
// The person, type, category, counterparty and note cells are the stored texts as they are; the
// date cell is the stored date as year-month-day and the amount cell the stored amount grouped
// with two or more decimals. Totals and forms are made from the numbers, never from the texts.
struct EntryRow
{
    Cells cells;
    double date = 0;   // the stored day count
    double amount = 0; // the stored amount
    bool checked = false;
    std::int32_t rowData = 0;
    std::int32_t recordId = 0; // 0: not known

    std::string_view cell(Column column) const { return cells[column]; }

    bool operator==(const EntryRow&) const = default;
};

} // namespace lumo::ledger
