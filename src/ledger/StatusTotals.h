#pragma once

#include "data/DataFiles.h"
#include "ledger/Totals.h"
#include "store/RecordStore.h"

#include <array>
#include <string>

namespace lumo::ledger {

// The status bar's totals: every entry of the entry file, whatever the list shows.
struct StatusTotals
{
    std::int32_t count = 0;
    Totals totals;

    bool operator==(const StatusTotals&) const = default;

    // One scan of the data file, the entry file; all zero when it is not open or not an entry
    // file. The current file is left as it was.
    static StatusTotals of(store::RecordStore& store, data::DataFile file);

    // The texts of the first five status bar panels (UTF-8): the signed-in account (GBK) and the
    // count and totals, each after its caption.
    std::array<std::string, 5> texts(const std::string& account) const;
};

} // namespace lumo::ledger
