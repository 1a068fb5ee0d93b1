#pragma once

#include "EntryMaker.h"
#include "FatalRecorder.h"
#include "store/RecordStore.h"

#include <benchmark/benchmark.h>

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

// Times scans of the open file reading every field, and stops with an error when a scan does not
// read back what was written.
inline void timeAllFieldsScans(benchmark::State& state, store::RecordStore& store,
                               const EntryTotals& expected)
{
    for (auto _ : state) {
        ScanTotals totals;
        const bool ok = store.scan([&](const store::RecordView& r) { return readAllFields(r, totals); });
        benchmark::DoNotOptimize(totals);
        if (!checkFatal(state)) break;
        if (!ok || totals.records != expected.records || totals.textBytes != expected.textBytes ||
            totals.numbers != expected.numbers) {
            state.SkipWithError("the scan did not read back what was written");
            break;
        }
    }
}

} // namespace lumo::bench
