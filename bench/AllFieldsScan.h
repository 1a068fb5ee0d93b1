#pragma once

#include "store/RecordStore.h"

#include <cstddef>
#include <cstdint>

namespace lumo::bench {

// What a scan visitor reads, summed so that no decoding can be left out.
struct ScanTotals
{
    std::int64_t records = 0;
    double numbers = 0;
    std::size_t textBytes = 0;
};

// Reads the first `fields` fields of a record, as a list or chart would.
inline bool readAllFields(const store::RecordView& record, ScanTotals& totals, int fields = 7)
{
    for (int n = 1; n <= fields; ++n) {
        const store::Value v = record.field(n);
        if (v.holds<std::string>())
            totals.textBytes += v.text().size();
        else
            totals.numbers += v.toDouble();
    }
    ++totals.records;
    return true;
}

} // namespace lumo::bench
