// Timings of the yearly chart on the entry file with 100,000 realistic entries.
//
//   scanAllFields   RecordStore::scan decoding all seven fields of every entry: the yardstick
//   yearlyChart     the monthly income and expense totals of one year (stats::yearlyTotals), as the
//                   chart window computes them when a year is chosen
//
// Benchmarks are repeated 5 times unless --benchmark_repetitions says otherwise; the summary at the
// end gives medians and the ratio of the chart to the scan.

#include "BenchArguments.h"
#include "BenchFiles.h"
#include "EntryMaker.h"
#include "FatalRecorder.h"
#include "SummaryReporter.h"

#include "data/DataFiles.h"
#include "stats/YearlyStats.h"
#include "store/RecordStore.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <iomanip>
#include <numeric>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace lumo;
using bench::BenchFiles;
using bench::checkFatal;
using bench::recordFatal;

constexpr std::int64_t kEntries = 100000;
constexpr int kEntryFields = 7;
// The entries' dates run from 2018 to 2024; the chart is timed for a year in the middle.
constexpr int kFirstYear = 2018;
constexpr int kLastYear = 2024;
constexpr int kChartYear = 2021;

bool openEntryFile(benchmark::State& state, store::RecordStore& store, const BenchFiles& files)
{
    if (data::openDataFile(store, files.runDir("big"), data::DataFile::Entry)) return true;
    state.SkipWithError(("cannot open the entry file, error " + std::to_string(store.lastError())).c_str());
    return false;
}

// A scan that decodes every field of every entry, summed so that no decoding can be left out.
void scanAllFields(benchmark::State& state, const BenchFiles& files)
{
    store::RecordStore store(recordFatal);
    if (!openEntryFile(state, store, files)) return;
    const bench::EntryTotals& expected = files.totals("big");
    for (auto _ : state) {
        std::int64_t records = 0;
        double numbers = 0;
        std::size_t textBytes = 0;
        const bool ok = store.scan([&](const store::RecordView& r) {
            for (int n = 1; n <= kEntryFields; ++n) {
                const store::Value v = r.field(n);
                if (v.holds<std::string>())
                    textBytes += v.text().size();
                else
                    numbers += v.toDouble();
            }
            ++records;
            return true;
        });
        benchmark::DoNotOptimize(numbers);
        if (!checkFatal(state)) break;
        if (!ok || records != expected.records || textBytes != expected.textBytes ||
            numbers != expected.numbers) {
            state.SkipWithError("the scan did not read back what was written");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}

double sumOf(const std::array<double, 12>& months)
{
    return std::accumulate(months.begin(), months.end(), 0.0);
}

// The chart of one year. Before timing, the expenses of every year of the file are checked
// against the amounts written, so a chart that drops or misplaces entries is caught.
void yearlyChart(benchmark::State& state, const BenchFiles& files)
{
    store::RecordStore store(recordFatal);
    if (!openEntryFile(state, store, files)) return;
    double expense = 0;
    for (int year = kFirstYear; year <= kLastYear; ++year)
        expense += sumOf(stats::yearlyTotals(store, data::DataFile::Entry, year).expense);
    const double expected = files.totals("big").expense;
    if (!checkFatal(state)) return;
    if (std::abs(expense - expected) > 1e-6 * std::abs(expected)) {
        state.SkipWithError("the yearly expenses differ from the amounts written");
        return;
    }
    for (auto _ : state) {
        const stats::YearlyTotals totals = stats::yearlyTotals(store, data::DataFile::Entry, kChartYear);
        benchmark::DoNotOptimize(totals);
        if (!checkFatal(state)) break;
        if (!(sumOf(totals.income) > 0) || !(sumOf(totals.expense) > 0)) {
            state.SkipWithError("the chart year came out empty");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}

void printSummary(std::ostream& out, const bench::SummaryReporter& results)
{
    const auto scan = results.median("scanAllFields");
    const auto chart = results.median("yearlyChart");
    out << "\nSummary: medians over the repetitions, real time (CPU time)\n" << std::fixed;
    bench::printTimes(out, "scan, all seven fields", scan);
    bench::printTimes(out, "chart of one year (yearlyTotals)", chart);
    bench::printRatio(out, "ratio chart/scan", chart, scan, 1.3);
    out.flush();
}

} // namespace

int main(int argc, char** argv)
{
    if (!lumo::bench::initializeBenchmarks(argc, argv)) return 1;

    BenchFiles files("lumo_chart_bench_", {{"big", kEntries}});
    if (!files.build()) return 1;

    using benchmark::kMillisecond;
    benchmark::RegisterBenchmark("scanAllFields", scanAllFields, std::cref(files))->Unit(kMillisecond);
    benchmark::RegisterBenchmark("yearlyChart", yearlyChart, std::cref(files))->Unit(kMillisecond);

    return bench::runWithSummary(printSummary);
}
