// Timings and heap use of the record store on the entry file, with 100,000 realistic entries.
//
//   floorRead        read the whole file in scan-sized chunks and decipher it: the least any full
//                    read can cost
//   scanAllFields    RecordStore::scan decoding all seven fields of every entry
//   addRecord/N      one entry added at the end of a file of N entries (0 or 100,000)
//   addAfterOpen/N   open, add one entry, close: what a single add costs when the file is not kept open
//   sumExpenses      RecordStore::sum of 金额 over the entries whose 类别 is 支出
//   scanPeakHeap/N   the most heap bytes live during a scan of N entries (counters)
//
// Benchmarks are repeated 5 times unless --benchmark_repetitions says otherwise; the summary at the
// end gives medians and the ratios the project tracks.

#include "AllFieldsScan.h"
#include "BenchArguments.h"
#include "BenchFiles.h"
#include "EntryMaker.h"
#include "FatalRecorder.h"
#include "HeapCounter.h"
#include "SummaryReporter.h"

#include "data/DataFiles.h"
#include "data/Schema.h"
#include "store/FileFormat.h"
#include "store/RecordStore.h"
#include "store/cipher/PageCipher.h"
#include "text/GbkCodec.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <string>
#include <system_error>
#include <vector>

namespace {

using namespace lumo;
namespace fs = std::filesystem;
using bench::BenchFiles;
using bench::checkFatal;
using bench::EntryTotals;
using bench::recordFatal;

constexpr std::int64_t kBigCount = 100000;
constexpr std::int64_t kSmallCount = 10000;
constexpr int kEntryFields = 7;
// The add benchmarks put the files back to their first size after this many adds, so the file
// hardly drifts and every stretch of adds starts from the same state.
constexpr int kAddsBeforeReset = 200;

fs::path pathOf(const std::string& utf8)
{
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string entryFile(const std::string& runDir)
{
    return data::dataFilePath(runDir, data::DataFile::Entry);
}

// The run directory of the entry file of `entries` entries: 0, kSmallCount or kBigCount.
const std::string& dirFor(const BenchFiles& files, std::int64_t entries)
{
    return files.runDir(entries == 0 ? "empty" : entries == kSmallCount ? "small" : "big");
}

bool openEntryFile(benchmark::State& state, store::RecordStore& store, const std::string& dir)
{
    if (data::openDataFile(store, dir, data::DataFile::Entry)) return true;
    state.SkipWithError(("cannot open the entry file, error " + std::to_string(store.lastError())).c_str());
    return false;
}

using bench::readAllFields;
using bench::ScanTotals;

// (a) Plain reads of the whole file in chunks of the scan's batch size, each deciphered.
void floorRead(benchmark::State& state, const BenchFiles& files)
{
    const fs::path path = pathOf(entryFile(dirFor(files, kBigCount)));
    const std::uintmax_t size = fs::file_size(path);
    std::ifstream in(path, std::ios::binary);
    store::PageCipher cipher(data::kFilePassword);
    std::vector<std::uint8_t> buffer(store::format::kBatchBytes);
    std::int64_t bytes = 0;
    for (auto _ : state) {
        in.clear();
        in.seekg(0);
        std::uint64_t offset = 0;
        std::uint64_t check = 0;
        while (in) {
            in.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(buffer.size()));
            const auto got = static_cast<std::size_t>(in.gcount());
            if (got == 0) break;
            cipher.apply(offset, buffer.data(), got);
            check += buffer[got - 1];
            offset += got;
        }
        benchmark::DoNotOptimize(check);
        if (offset != size) {
            state.SkipWithError("short read");
            break;
        }
        bytes += static_cast<std::int64_t>(offset);
    }
    state.SetBytesProcessed(bytes);
}

// (b) A scan that decodes every field of every entry.
void scanAllFields(benchmark::State& state, const BenchFiles& files)
{
    store::RecordStore store(recordFatal);
    if (!openEntryFile(state, store, dirFor(files, kBigCount))) return;
    const EntryTotals& expected = files.totals("big");
    bench::timeAllFieldsScans(state, store, expected);
    state.SetItemsProcessed(state.iterations() * kBigCount);
    state.SetBytesProcessed(state.iterations() * kBigCount * store.current()->recordSize());
}

// Cuts an entry file back to `size` bytes and writes `count` back into its header, as if the
// entries added since had been removed. The store reads the count from the file on every add, so a
// store that has the file open carries on from there, with its cipher state kept as it was.
bool rewindEntryFile(const std::string& dir, std::uintmax_t size, std::int32_t count)
{
    const fs::path path = pathOf(entryFile(dir));
    std::error_code ec;
    fs::resize_file(path, size, ec);
    if (ec) return false;
    std::uint8_t bytes[4];
    store::format::put(bytes, count);
    store::PageCipher(data::kFilePassword).apply(store::format::kOffCount, bytes, sizeof bytes);
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(store::format::kOffCount));
    file.write(reinterpret_cast<const char*>(bytes), sizeof bytes);
    return static_cast<bool>(file);
}

// (c) One entry added to a file kept open. A first untimed stretch of adds lets the store build
// its state for the end of the file, so the timed adds show the steady cost of an add.
void addRecord(benchmark::State& state, const BenchFiles& files)
{
    const std::string& dir = dirFor(files, state.range(0));
    const std::uintmax_t size = fs::file_size(pathOf(entryFile(dir)));
    const auto count = static_cast<std::int32_t>(state.range(0));
    const std::vector<store::Value> entry = bench::EntryMaker::typicalEntry();
    store::RecordStore store(recordFatal);
    if (!openEntryFile(state, store, dir)) return;
    bool ok = true;
    for (int i = 0; i < kAddsBeforeReset; ++i)
        ok = store.addRecord(entry) && ok;
    ok = rewindEntryFile(dir, size, count) && ok;
    int added = 0;
    for (auto _ : state) {
        if (added == kAddsBeforeReset) {
            state.PauseTiming();
            ok = rewindEntryFile(dir, size, count) && ok;
            added = 0;
            state.ResumeTiming();
        }
        ok = store.addRecord(entry) && ok;
        ++added;
    }
    ok = rewindEntryFile(dir, size, count) && store.recordCount() == count && ok;
    if (!checkFatal(state)) return;
    if (!ok) state.SkipWithError("an add or a rewind failed");
}

// (c') Open, add one entry, close: every add starts with a fresh cipher and fresh file state, as
// when the program opens the file only to add an entry.
void addAfterOpen(benchmark::State& state, const BenchFiles& files)
{
    const std::string& dir = dirFor(files, state.range(0));
    const std::uintmax_t size = fs::file_size(pathOf(entryFile(dir)));
    const auto count = static_cast<std::int32_t>(state.range(0));
    const std::vector<store::Value> entry = bench::EntryMaker::typicalEntry();
    store::RecordStore store(recordFatal);
    bool ok = true;
    int added = 0;
    for (auto _ : state) {
        if (added == kAddsBeforeReset) {
            state.PauseTiming();
            ok = rewindEntryFile(dir, size, count) && ok;
            added = 0;
            state.ResumeTiming();
        }
        ok = data::openDataFile(store, dir, data::DataFile::Entry) && ok;
        ok = store.addRecord(entry) && ok;
        store.close();
        ++added;
    }
    ok = rewindEntryFile(dir, size, count) && ok;
    if (!checkFatal(state)) return;
    if (!ok) state.SkipWithError("an open, add or rewind failed");
}

// (d) The sum the program makes for its totals: 金额 of the entries whose 类别 is 支出.
void sumExpenses(benchmark::State& state, const BenchFiles& files)
{
    store::RecordStore store(recordFatal);
    if (!openEntryFile(state, store, dirFor(files, kBigCount))) return;
    const std::string amount = data::field::amount();
    const std::string type = data::field::type();
    const std::string expense = text::gbk("支出");
    const double expected = files.totals("big").expense;
    for (auto _ : state) {
        const double total =
            store.sum([&] { return store.readField(amount); },
                      store::Condition([&] { return store.readField(type).text() == expense; }));
        benchmark::DoNotOptimize(total);
        if (!checkFatal(state)) break;
        if (std::abs(total - expected) > 1e-6 * std::abs(expected)) {
            state.SkipWithError("the sum differs from the amounts written");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kBigCount);
}

// The most heap bytes live during a scan reading every field, above what was live before it:
// once for the first scan after opening the file, once for a second scan.
void scanPeakHeap(benchmark::State& state, const BenchFiles& files)
{
    const std::int64_t entries = state.range(0);
    std::size_t first = 0;
    std::size_t next = 0;
    for (auto _ : state) {
        store::RecordStore store(recordFatal);
        if (!openEntryFile(state, store, dirFor(files, entries))) return;
        for (std::size_t* peak : {&first, &next}) {
            ScanTotals totals;
            bench::heap::resetPeak();
            const std::size_t before = bench::heap::currentBytes();
            store.scan([&](const store::RecordView& r) { return readAllFields(r, totals); });
            *peak = bench::heap::peakBytes() - before;
            if (totals.records != entries) state.SkipWithError("the scan missed records");
        }
    }
    using benchmark::Counter;
    state.counters["first_scan_peak"] =
        Counter(static_cast<double>(first), Counter::kDefaults, Counter::kIs1024);
    state.counters["next_scan_peak"] =
        Counter(static_cast<double>(next), Counter::kDefaults, Counter::kIs1024);
}

void printSummary(std::ostream& out, const bench::SummaryReporter& results)
{
    const auto a = results.median("floorRead");
    const auto b = results.median("scanAllFields");
    const auto cBig = results.median("addRecord/" + std::to_string(kBigCount));
    const auto cEmpty = results.median("addRecord/0");
    const auto cOpenBig = results.median("addAfterOpen/" + std::to_string(kBigCount));
    const auto cOpenEmpty = results.median("addAfterOpen/0");
    const auto d = results.median("sumExpenses");

    out << "\nSummary: medians over the repetitions, real time (CPU time)\n" << std::fixed;
    const auto line = [&](const char* label, const std::optional<bench::Figures>& f, double scale,
                          const char* unit) {
        if (!f) return;
        out << "  " << std::left << std::setw(46) << label << std::right << std::setprecision(2)
            << std::setw(10) << f->realSeconds * scale << " " << unit << "  (" << f->cpuSeconds * scale << " "
            << unit << ")  " << f->runs << " runs\n";
    };
    line("(a) read + decipher the whole file", a, 1e3, "ms");
    line("(b) scan, all seven fields", b, 1e3, "ms");
    line("(c) addRecord, 100000 entries", cBig, 1e6, "us");
    line("(c) addRecord, empty file", cEmpty, 1e6, "us");
    line("    open + addRecord + close, 100000 entries", cOpenBig, 1e6, "us");
    line("    open + addRecord + close, empty file", cOpenEmpty, 1e6, "us");
    line("(d) sum of amounts of expense entries", d, 1e3, "ms");

    // A target of 0 means the ratio is shown for information only.
    const auto ratio = [&](const char* label, const std::optional<bench::Figures>& num,
                           const std::optional<bench::Figures>& den, double target) {
        if (!num || !den || den->realSeconds <= 0 || den->cpuSeconds <= 0) return;
        const double real = num->realSeconds / den->realSeconds;
        const double cpu = num->cpuSeconds / den->cpuSeconds;
        out << "  " << std::left << std::setw(46) << label << std::right << std::setprecision(2)
            << std::setw(10) << real << "     (" << cpu << ")";
        if (target > 0)
            out << "     target <= " << std::setprecision(1) << target << ": "
                << (real <= target ? "met" : "MISSED") << " (real), " << (cpu <= target ? "met" : "MISSED")
                << " (CPU)";
        out << "\n";
    };
    ratio("ratio (b)/(a)", b, a, 1.5);
    ratio("ratio (c 100000)/(c empty)", cBig, cEmpty, 2.0);
    ratio("ratio open+add+close, 100000/empty", cOpenBig, cOpenEmpty, 0);

    for (const std::int64_t n : {kSmallCount, kBigCount}) {
        const auto m = results.median("scanPeakHeap/" + std::to_string(n));
        if (!m) continue;
        out << "  peak heap during a scan of " << std::setw(6) << n << " entries: first after open "
            << std::setprecision(1) << m->counters.at("first_scan_peak") / 1024 << " KiB, later "
            << m->counters.at("next_scan_peak") / 1024 << " KiB\n";
    }
    out.flush();
}

} // namespace

int main(int argc, char** argv)
{
    if (!lumo::bench::initializeBenchmarks(argc, argv)) return 1;

    BenchFiles files("lumo_store_bench_", {{"big", kBigCount}, {"small", kSmallCount}, {"empty", 0}});
    if (!files.build()) return 1;

    using benchmark::kMicrosecond;
    using benchmark::kMillisecond;
    benchmark::RegisterBenchmark("floorRead", floorRead, std::cref(files))->Unit(kMillisecond);
    benchmark::RegisterBenchmark("scanAllFields", scanAllFields, std::cref(files))->Unit(kMillisecond);
    benchmark::RegisterBenchmark("addRecord", addRecord, std::cref(files))
        ->Arg(kBigCount)
        ->Arg(0)
        ->Unit(kMicrosecond);
    benchmark::RegisterBenchmark("addAfterOpen", addAfterOpen, std::cref(files))
        ->Arg(kBigCount)
        ->Arg(0)
        ->Unit(kMicrosecond);
    benchmark::RegisterBenchmark("sumExpenses", sumExpenses, std::cref(files))->Unit(kMillisecond);
    benchmark::RegisterBenchmark("scanPeakHeap", scanPeakHeap, std::cref(files))
        ->Arg(kSmallCount)
        ->Arg(kBigCount)
        ->Iterations(1)
        ->Unit(kMillisecond);

    return bench::runWithSummary(printSummary);
}
