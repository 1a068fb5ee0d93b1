// Timings of the analysis report on the entry file with 100,000 realistic entries.
//
//   scanAllFields   RecordStore::scan decoding all seven fields of every entry: the yardstick
//   reportOfYear    one report of 2021 (stats::runReport): the views by category, counterparty
//                   and person, the previous year and the trend of twelve months, in its one scan
//   reportOfAll     one report of 2018 … 2024, so that every entry counts in every view
//
// Benchmarks are repeated 5 times unless --benchmark_repetitions says otherwise; the summary at the
// end gives medians and the ratios of the reports to the scan.

#include "AllFieldsScan.h"
#include "BenchArguments.h"
#include "BenchFiles.h"
#include "EntryMaker.h"
#include "FatalRecorder.h"
#include "SummaryReporter.h"

#include "data/DataFiles.h"
#include "stats/Report.h"
#include "store/OleDate.h"
#include "store/RecordStore.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <iomanip>
#include <optional>
#include <ostream>
#include <string>

namespace {

using namespace lumo;
using bench::BenchFiles;
using bench::checkFatal;
using bench::recordFatal;

constexpr std::int64_t kEntries = 100000;

bool openEntryFile(benchmark::State& state, store::RecordStore& store, const BenchFiles& files)
{
    if (data::openDataFile(store, files.runDir("big"), data::DataFile::Entry)) return true;
    state.SkipWithError(("cannot open the entry file, error " + std::to_string(store.lastError())).c_str());
    return false;
}

void scanAllFields(benchmark::State& state, const BenchFiles& files)
{
    store::RecordStore store(recordFatal);
    if (!openEntryFile(state, store, files)) return;
    bench::timeAllFieldsScans(state, store, files.totals("big"));
    state.SetItemsProcessed(state.iterations() * kEntries);
}

stats::ReportRequest yearsRequest(int first, int last)
{
    stats::ReportRequest request;
    request.period =
        stats::ReportPeriod::range(store::ole::fromCivil(first, 1, 1), store::ole::fromCivil(last, 12, 31));
    return request;
}

// The entries' dates run from 2018 to 2024: the report of all of them must find every expense
// written, so a report that drops entries is caught before it is timed.
bool checkReport(benchmark::State& state, store::RecordStore& store, const BenchFiles& files)
{
    const stats::Report all = stats::runReport(store, data::DataFile::Entry, yearsRequest(2018, 2024));
    if (!checkFatal(state)) return false;
    const double expected = files.totals("big").expense;
    const double expense = all.total(stats::Flow::Expense).amount;
    if (!all.complete || std::abs(expense - expected) > 1e-6 * std::abs(expected) ||
        all.total(stats::Flow::Income).count + all.total(stats::Flow::Expense).count != kEntries) {
        state.SkipWithError("the report's totals differ from the entries written");
        return false;
    }
    return true;
}

void timeReport(benchmark::State& state, const BenchFiles& files, int firstYear, int lastYear)
{
    store::RecordStore store(recordFatal);
    if (!openEntryFile(state, store, files) || !checkReport(state, store, files)) return;
    const stats::ReportRequest request = yearsRequest(firstYear, lastYear);
    for (auto _ : state) {
        const stats::Report report = stats::runReport(store, data::DataFile::Entry, request);
        benchmark::DoNotOptimize(report);
        if (!checkFatal(state)) break;
        if (!report.complete ||
            report.view(stats::ReportField::Category).rows(stats::Flow::Expense).empty()) {
            state.SkipWithError("the report came out empty");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}

void reportOfYear(benchmark::State& state, const BenchFiles& files)
{
    timeReport(state, files, 2021, 2021);
}

void reportOfAll(benchmark::State& state, const BenchFiles& files)
{
    timeReport(state, files, 2018, 2024);
}

void printSummary(std::ostream& out, const bench::SummaryReporter& results)
{
    const auto scan = results.median("scanAllFields");
    out << "\nSummary: medians over the repetitions, real time (CPU time)\n" << std::fixed;
    bench::printTimes(out, "scan, all seven fields", scan);
    for (const auto& [name, label] : {std::pair{"reportOfYear", "report of 2021, all views"},
                                      std::pair{"reportOfAll", "report of 2018-2024, all views"}}) {
        const auto report = results.median(name);
        bench::printTimes(out, label, report);
        bench::printRatio(out, "  ratio to the scan", report, scan, 1.3);
    }
    out.flush();
}

} // namespace

int main(int argc, char** argv)
{
    if (!lumo::bench::initializeBenchmarks(argc, argv)) return 1;

    BenchFiles files("lumo_report_bench_", {{"big", kEntries}});
    if (!files.build()) return 1;

    using benchmark::kMillisecond;
    benchmark::RegisterBenchmark("scanAllFields", scanAllFields, std::cref(files))->Unit(kMillisecond);
    benchmark::RegisterBenchmark("reportOfYear", reportOfYear, std::cref(files))->Unit(kMillisecond);
    benchmark::RegisterBenchmark("reportOfAll", reportOfAll, std::cref(files))->Unit(kMillisecond);

    return bench::runWithSummary(printSummary);
}
