// Timings and memory of the main window's view "全部记录" (all entries) on entry files of 10,000 and
// 100,000 realistic entries.
//
//   scanAllFields/N   RecordStore::scan decoding all seven fields of every entry: the yardstick
//   coreView/N        runView over the whole file, then EntryList::fill: from the scan to the filled
//                     core list, as the window's reload does it
//   qtView/N          the same with an EntryListModel on the list, shown in a QTableView of the main
//                     window's list size on the offscreen platform; after the fill the events are
//                     processed once, so the view lays itself out and paints
//   viewPeakMemory    the peak heap (operator new) and the peak resident size of the process while
//                     the 100,000-entry view is filled and shown (counters)
//
// In coreView and qtView the list is cleared before each pass with the clock stopped, so every
// pass fills an empty list, as the reload does after its clear.
//
// Benchmarks are repeated 5 times unless --benchmark_repetitions says otherwise; the summary at the
// end gives medians, the ratios the project tracks and whether the targets are met.

#include "AllFieldsScan.h"
#include "BenchArguments.h"
#include "BenchFiles.h"
#include "EntryMaker.h"
#include "FatalRecorder.h"
#include "HeapCounter.h"
#include "SummaryReporter.h"

#include "data/DataFiles.h"
#include "ledger/EntryList.h"
#include "ledger/ListState.h"
#include "stats/PeriodView.h"
#include "store/OleDate.h"
#include "store/RecordStore.h"
#include "ui/EntryListModel.h"

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <malloc.h>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

using namespace lumo;
using bench::BenchFiles;
using bench::checkFatal;
using bench::EntryTotals;
using bench::recordFatal;

constexpr std::int64_t kBigCount = 100000;
constexpr std::int64_t kSmallCount = 10000;
constexpr int kEntryFields = 7;

// The main window's list once the window has its working size of 1048 x 600: the list is 20 pixels
// narrower and 231 pixels lower than the window, and the note column takes the width beyond 650.
constexpr int kViewWidth = 1028;
constexpr int kViewHeight = 369;
constexpr int kColumnWidths[ledger::kColumnCount] = {100, 65, 40, 130, 120, 100, 1048 - 650};
constexpr int kRowHeight = 20;

// Time targets: the 100,000-entry view within twice the scan of the same file plus this much, and at
// most this many times the 10,000-entry view. The memory target applies to the peaks.
constexpr double kAllowanceSeconds = 0.150;
constexpr double kMaxGrowth = 12.0;
constexpr double kMaxPeakBytes = 150e6;

// The run directory and the totals of the entry file of `entries` entries: kSmallCount or kBigCount.
const std::string& dirFor(const BenchFiles& files, std::int64_t entries)
{
    return files.runDir(entries == kSmallCount ? "small" : "big");
}

const EntryTotals& totalsFor(const BenchFiles& files, std::int64_t entries)
{
    return files.totals(entries == kSmallCount ? "small" : "big");
}

bool openEntryFile(benchmark::State& state, store::RecordStore& store, const std::string& dir)
{
    if (data::openDataFile(store, dir, data::DataFile::Entry)) return true;
    state.SkipWithError(("cannot open the entry file, error " + std::to_string(store.lastError())).c_str());
    return false;
}

// Any day will do: the view of all entries does not look at today.
double today()
{
    return store::ole::fromCivil(2025, 6, 1);
}

// The view's rows and expense total against what was written to the file.
bool viewMatches(const stats::ViewResult& view, std::size_t listed, const EntryTotals& expected)
{
    const auto n = static_cast<std::size_t>(expected.records);
    const double expense = ledger::totalsOf(view.rows).expense();
    return listed == n && expense > 0 &&
           std::abs(expense - expected.expense) <= 1e-6 * std::abs(expected.expense);
}

// Counts the paint events of a widget, to make sure that the view really painted.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) ++paints;
        return QObject::eventFilter(watched, event);
    }
};

// The core list with its model in a table view set up as the main window's list, shown once while
// empty so that the first-show work of the window system is out of the way.
class ShownList
{
public:
    ShownList() : m_model(m_list)
    {
        m_view.setModel(&m_model);
        m_view.setSelectionBehavior(QAbstractItemView::SelectRows);
        m_view.setSelectionMode(QAbstractItemView::SingleSelection);
        m_view.setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_view.verticalHeader()->hide();
        m_view.verticalHeader()->setDefaultSectionSize(kRowHeight);
        m_view.setShowGrid(true);
        m_view.setWordWrap(false);
        for (int c = 0; c < ledger::kColumnCount; ++c)
            m_view.setColumnWidth(c, kColumnWidths[c]);
        m_view.horizontalHeader()->setHighlightSections(false);
        m_view.resize(kViewWidth, kViewHeight);
        m_view.viewport()->installEventFilter(&m_paints);
        m_view.show();
        QCoreApplication::processEvents();
    }

    ledger::EntryList& list() { return m_list; }
    int paints() const { return m_paints.paints; }

private:
    // Declared in this order so that the view goes first, then the model, then the list.
    ledger::EntryList m_list;
    ui::EntryListModel m_model;
    PaintCounter m_paints;
    QTableView m_view;
};

// (a) A scan that decodes every field of every entry.
void scanAllFields(benchmark::State& state, const BenchFiles& files)
{
    const std::int64_t entries = state.range(0);
    store::RecordStore store(recordFatal);
    if (!openEntryFile(state, store, dirFor(files, entries))) return;
    const EntryTotals& expected = totalsFor(files, entries);
    bench::timeAllFieldsScans(state, store, expected);
    state.SetItemsProcessed(state.iterations() * entries);
}

// (b) runView + fill into the core list, with no model attached.
void coreView(benchmark::State& state, const BenchFiles& files)
{
    const std::int64_t entries = state.range(0);
    store::RecordStore store(recordFatal);
    if (!openEntryFile(state, store, dirFor(files, entries))) return;
    ledger::EntryList list;
    const EntryTotals& expected = totalsFor(files, entries);
    for (auto _ : state) {
        state.PauseTiming();
        list.clear();
        state.ResumeTiming();
        stats::ViewResult view = stats::runView(store, data::DataFile::Entry, stats::Period::All, today());
        list.fill(std::move(view.rows));
        benchmark::DoNotOptimize(list.rows().data());
        if (!checkFatal(state)) break;
        if (!viewMatches(view, list.size(), expected)) {
            state.SkipWithError("the view does not hold the entries written");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * entries);
}

// (c) runView + fill with the model and a shown view, and one round of events for layout and paint.
void qtView(benchmark::State& state, const BenchFiles& files)
{
    const std::int64_t entries = state.range(0);
    store::RecordStore store(recordFatal);
    if (!openEntryFile(state, store, dirFor(files, entries))) return;
    ShownList shown;
    const EntryTotals& expected = totalsFor(files, entries);
    for (auto _ : state) {
        state.PauseTiming();
        shown.list().clear();
        const int paintsBefore = shown.paints();
        state.ResumeTiming();
        stats::ViewResult view = stats::runView(store, data::DataFile::Entry, stats::Period::All, today());
        shown.list().fill(std::move(view.rows));
        QCoreApplication::processEvents();
        if (!checkFatal(state)) break;
        if (!viewMatches(view, shown.list().size(), expected)) {
            state.SkipWithError("the view does not hold the entries written");
            break;
        }
        if (shown.paints() == paintsBefore) {
            state.SkipWithError("the view did not paint after the fill");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * entries);
}

// The highest resident size of the process in bytes, and whether it could be started afresh.
struct RssPeak
{
    // Starts a new peak from the size resident now, where the system allows it (writing 5 to
    // clear_refs); otherwise the peak stays that of the whole run so far.
    static bool reset()
    {
        std::ofstream refs("/proc/self/clear_refs");
        refs << "5";
        refs.flush();
        return static_cast<bool>(refs);
    }

    static double bytes()
    {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) * 1024;
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return static_cast<double>(usage.ru_maxrss) * 1024;
    }
};

// (d) The peaks while the 100,000-entry view is filled and shown: from the empty shown list to the
// filled list painted once. Freed memory of earlier benchmarks is handed back first so that the
// resident peak starts from what this one needs.
void viewPeakMemory(benchmark::State& state, const BenchFiles& files)
{
    double peakHeap = 0;
    double heapBefore = 0;
    double heapKept = 0;
    double peakRss = 0;
    double rssBefore = 0;
    bool rssReset = false;
    for (auto _ : state) {
        store::RecordStore store(recordFatal);
        if (!openEntryFile(state, store, dirFor(files, kBigCount))) return;
        ShownList shown;
        malloc_trim(0);
        rssReset = RssPeak::reset();
        rssBefore = RssPeak::bytes();
        bench::heap::resetPeak();
        const std::size_t before = bench::heap::currentBytes();

        stats::ViewResult view = stats::runView(store, data::DataFile::Entry, stats::Period::All, today());
        shown.list().fill(std::move(view.rows));
        QCoreApplication::processEvents();

        peakHeap = static_cast<double>(bench::heap::peakBytes());
        heapBefore = static_cast<double>(before);
        heapKept = static_cast<double>(bench::heap::currentBytes() - before);
        peakRss = RssPeak::bytes();
        if (!checkFatal(state)) return;
        if (!viewMatches(view, shown.list().size(), totalsFor(files, kBigCount))) {
            state.SkipWithError("the view does not hold the entries written");
            return;
        }
    }
    using benchmark::Counter;
    const auto bytes = [](double v) { return Counter(v, Counter::kDefaults, Counter::kIs1024); };
    state.counters["peak_heap"] = bytes(peakHeap);
    state.counters["heap_before"] = bytes(heapBefore);
    state.counters["heap_kept"] = bytes(heapKept);
    state.counters["peak_rss"] = bytes(peakRss);
    state.counters["rss_before"] = bytes(rssBefore);
    state.counters["rss_reset"] = rssReset ? 1 : 0;
}

std::string key(const char* name, std::int64_t entries)
{
    return std::string(name) + "/" + std::to_string(entries);
}

void printSummary(std::ostream& out, const bench::SummaryReporter& results)
{
    out << "\nSummary: medians over the repetitions, real time (CPU time)\n" << std::fixed;
    const auto line = [&](const std::string& label, const std::optional<bench::Figures>& f) {
        bench::printTimes(out, label, f);
    };
    using bench::met;

    const auto scanBig = results.median(key("scanAllFields", kBigCount));
    for (const std::int64_t n : {kSmallCount, kBigCount})
        line("(a) scan, all seven fields, " + std::to_string(n), results.median(key("scanAllFields", n)));
    for (const std::int64_t n : {kSmallCount, kBigCount})
        line("(b) core: runView + fill, " + std::to_string(n), results.median(key("coreView", n)));
    for (const std::int64_t n : {kSmallCount, kBigCount})
        line("(c) Qt: + model, view laid out and painted, " + std::to_string(n),
             results.median(key("qtView", n)));

    // The targets are set on the core view; the Qt view is held to the same bounds for comparison.
    for (const char* name : {"coreView", "qtView"}) {
        const auto big = results.median(key(name, kBigCount));
        const auto small = results.median(key(name, kSmallCount));
        const bool core = std::string(name) == "coreView";
        out << "  " << (core ? "core view" : "Qt view (same bounds, for comparison)") << ":\n"
            << std::setprecision(2);
        if (big && scanBig && scanBig->realSeconds > 0) {
            const double boundReal = 2 * scanBig->realSeconds + kAllowanceSeconds;
            const double boundCpu = 2 * scanBig->cpuSeconds + kAllowanceSeconds;
            out << "    ratio to the scan, 100000: " << big->realSeconds / scanBig->realSeconds << "  ("
                << big->cpuSeconds / scanBig->cpuSeconds
                << ")   target 2 x scan + 150 ms = " << std::setprecision(1) << boundReal * 1e3 << " ms ("
                << boundCpu * 1e3 << " ms): " << met(big->realSeconds <= boundReal) << " (real), "
                << met(big->cpuSeconds <= boundCpu) << " (CPU)\n"
                << std::setprecision(2);
        }
        if (big && small && small->realSeconds > 0 && small->cpuSeconds > 0) {
            const double real = big->realSeconds / small->realSeconds;
            const double cpu = big->cpuSeconds / small->cpuSeconds;
            out << "    ratio 100000 / 10000:      " << real << "  (" << cpu
                << ")   target <= " << std::setprecision(0) << kMaxGrowth << ": " << met(real <= kMaxGrowth)
                << " (real), " << met(cpu <= kMaxGrowth) << " (CPU)\n";
        }
    }

    if (const auto m = results.median("viewPeakMemory"); m && m->counters.count("peak_heap")) {
        const auto mb = [&](const char* counter) { return m->counters.at(counter) / 1e6; };
        out << std::setprecision(1) << "  peak memory while the 100000-entry view is filled and shown:\n"
            << "    heap (operator new): peak " << mb("peak_heap") << " MB live, of which "
            << mb("heap_before") << " MB before the fill; " << mb("heap_kept")
            << " MB kept by the shown list   target < " << kMaxPeakBytes / 1e6
            << " MB: " << met(m->counters.at("peak_heap") < kMaxPeakBytes) << "\n"
            << "    resident (VmHWM):    peak " << mb("peak_rss") << " MB, " << mb("rss_before")
            << " MB before the fill"
            << (m->counters.at("rss_reset") > 0 ? "" : " (peak of the whole run: it could not be reset)")
            << "   target < " << kMaxPeakBytes / 1e6
            << " MB: " << met(m->counters.at("peak_rss") < kMaxPeakBytes) << "\n";
    }
    out.flush();
}

} // namespace

int main(int argc, char** argv)
{
    if (!lumo::bench::initializeBenchmarks(argc, argv)) return 1;

    // No display is needed: the view draws into memory.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int qtArgc = 1;
    QApplication app(qtArgc, argv);

    BenchFiles files("lumo_view_bench_", {{"big", kBigCount}, {"small", kSmallCount}});
    if (!files.build()) return 1;

    // The memory benchmark runs first, before the timed runs have grown the heap.
    using benchmark::kMillisecond;
    benchmark::RegisterBenchmark("viewPeakMemory", viewPeakMemory, std::cref(files))
        ->Iterations(1)
        ->Unit(kMillisecond);
    benchmark::RegisterBenchmark("scanAllFields", scanAllFields, std::cref(files))
        ->Arg(kSmallCount)
        ->Arg(kBigCount)
        ->Unit(kMillisecond);
    benchmark::RegisterBenchmark("coreView", coreView, std::cref(files))
        ->Arg(kSmallCount)
        ->Arg(kBigCount)
        ->Unit(kMillisecond);
    benchmark::RegisterBenchmark("qtView", qtView, std::cref(files))
        ->Arg(kSmallCount)
        ->Arg(kBigCount)
        ->Unit(kMillisecond);

    return bench::runWithSummary(printSummary);
}
