#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace lumo::ledger {

// The entry list's column titles as the list shows them (UTF-8); the amount's has a trailing blank.
inline constexpr std::array<std::string_view, 7> kColumnTitles = {"发生日期", "姓名",     "类别", "金额 ",
                                                                  "事项分类", "收支对象", "备注"};

// One row of the entry list: the seven cell texts exactly as shown (GBK), the check box, the row
// data, which is the record number the entry had in the entry file when the row was added, and
// the entry's record id (not shown), which names it however another process moves the records.
//
// Cells, in order: date (year-month-day), person, type, amount (grouped, two or more decimals),
// item category, counterparty, note.
struct EntryRow
{
    std::array<std::string, 7> cells;
    bool checked = false;
    std::int32_t rowData = 0;
    std::int32_t recordId = 0; // 0: not known

    bool operator==(const EntryRow&) const = default;
};

} // namespace lumo::ledger
