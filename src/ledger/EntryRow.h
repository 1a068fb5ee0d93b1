#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace lumo::ledger {

// One row of the entry list: the seven cell texts exactly as shown (GBK), the check box, and the
// row data, which is the record number the entry had in the entry file when the row was added.
//
// Cells, in order: date (year-month-day), person, type, amount (grouped, two or more decimals),
// item category, counterparty, note.
struct EntryRow
{
    std::array<std::string, 7> cells;
    bool checked = false;
    std::int32_t rowData = 0;

    bool operator==(const EntryRow&) const = default;
};

} // namespace lumo::ledger
