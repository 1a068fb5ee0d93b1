#pragma once

#include "ledger/EntryList.h"
#include "text/GbkCodec.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace lumo::test {

// The seven cell texts of a list row, in UTF-8.
using Cells = std::array<std::string, 7>;

// An entry list of the rows (stored as GBK), with row data 1, 2, ... in the order given.
inline ledger::EntryList listOf(const std::vector<Cells>& rows)
{
    std::vector<ledger::EntryRow> entries;
    std::int32_t data = 0;
    for (const Cells& cells : rows) {
        ledger::EntryRow row;
        for (std::size_t i = 0; i < cells.size(); ++i)
            row.cells.set(i, text::gbk(cells[i]));
        row.rowData = ++data;
        entries.push_back(row);
    }
    ledger::EntryList list;
    list.fill(std::move(entries));
    return list;
}

} // namespace lumo::test
