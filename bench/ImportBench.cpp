// Importing a payment app's bill into a large entry file, each step against one scan of all fields
// of the same file on one thread:
//
//   scan of all fields       RecordStore::scan decoding all seven fields of every entry: the yardstick
//   read + parse bill        the CSV file read and decoded (readBillFile), its layout found and its
//                            rows made transactions (billEntries)
//   known entries + plan     BillImport::knownEntries (one scan of the entry file), the texts fitted
//                            and planImport: every row new, duplicate or skipped
//   run (adds + lookups)     BillImport::run: the new rows added in one change, new names kept in the
//                            lookup files
//   whole import             all of it as lumo-cli import does it, in this process: the bill read,
//                            the entry file opened, the person checked, planned and added
//   undo of the import       the import taken back as Ctrl+Z does it (UndoHistory::undo): its
//                            entries, each checked to hold what was imported, deleted in one change
//
// The entry file holds realistic entries, a few of them with the transaction numbers an earlier
// import left in their notes. The bill, in the first app's layout, holds half new rows, a quarter of
// duplicates (half by transaction number, half by day, amount and counterparty) and a quarter of
// rows to skip (refunds and neutral transactions). Every repetition starts from a copy of the data
// folder as it was made. Each step is printed as "scan + x.xx s" against the target of 2 s plus 1.5
// times one scan.
//
//   import_bench [--entries N] [--rows N] [--repeat K]

#include "AllFieldsScan.h"
#include "BenchFiles.h"

#include "common/RecordingPrompter.h"
#include "common/SampleBills.h"

#include "app/BillImport.h"
#include "app/ImportRules.h"
#include "app/People.h"
#include "bills/BillFile.h"
#include "bills/BillPreset.h"
#include "data/DataFiles.h"
#include "store/OleDate.h"
#include "store/RecordStore.h"
#include "text/GbkCodec.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace lumo;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using app::BillImport;

const std::string kPerson = "张三"; // the person addWindowFiles puts in the party file

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A misused store ends the run with its message; the temporary folder still goes.
void fatal(const store::FatalError& error)
{
    throw std::runtime_error("store: " + error.message());
}

struct Sizes
{
    std::int64_t entries = 100000;
    int rows = 10000;
    int repeat = 5;
    // Rows of each kind: new, duplicates by number, duplicates by day/amount/counterparty, skipped.
    int fresh() const { return rows / 2; }
    int byNumber() const { return rows / 8; }
    int byKey() const { return rows / 4 - rows / 8; }
    int skipped() const { return rows - fresh() - byNumber() - byKey(); }
};

std::string dayText(double date)
{
    const store::ole::CivilDateTime day = store::ole::dateOf(date);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d 12:%02d:%02d", day.year, day.month, day.day, day.day,
                  day.month);
    return text;
}

std::string amountText(double amount)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", amount);
    return text;
}

// Adds the entries an earlier import left, their notes holding transaction numbers, and gives
// their numbers.
std::vector<std::string> addNumberedEntries(const std::string& runDir, int count)
{
    store::RecordStore store(fatal);
    if (!data::openDataFile(store, runDir, data::DataFile::Entry)) return {};
    std::vector<std::vector<store::Value>> rows;
    std::vector<std::string> numbers;
    for (int i = 0; i < count; ++i) {
        numbers.push_back(std::to_string(4100000000LL + i));
        rows.push_back({store::DateTime{store::ole::fromCivil(2024, 1 + i % 12, 1 + i % 28)},
                        text::gbk(kPerson), text::gbk("支出"), 10.0 + i % 500, text::gbk("未分类"),
                        text::gbk("商户" + std::to_string(i % 50)),
                        text::gbk("早前的账单 单号:" + numbers.back())});
    }
    if (!store.addRecords(rows)) return {};
    return numbers;
}

// Lines of the bill that the file's entries already hold by day, amount and counterparty, taken
// from entries spread over the whole file.
std::vector<test::BillLine> knownByKey(const std::string& runDir, int count)
{
    store::RecordStore store(fatal);
    std::vector<test::BillLine> lines;
    if (!data::openDataFile(store, runDir, data::DataFile::Entry)) return lines;
    const std::int64_t step = std::max<std::int64_t>(1, store.recordCount() / (count * 2));
    store.scan([&](const store::RecordView& r) {
        const std::string counterparty = text::gbkToUtf8(r.field(6).text());
        const double amount = r.field(4).toDouble();
        if (r.index() % step != 0 || counterparty.empty() || !(amount > 0)) return true;
        lines.push_back({dayText(r.field(1).toDouble()), counterparty, "旧物",
                         text::gbkToUtf8(r.field(3).text()), amountText(amount), "支付成功",
                         std::to_string(4300000000LL + r.index()), ""});
        return static_cast<int>(lines.size()) < count;
    });
    return lines;
}

// The bill's lines, in a fixed shuffled order.
std::vector<test::BillLine> billLines(const Sizes& sizes, const std::vector<std::string>& numbered,
                                      std::vector<test::BillLine> byKey)
{
    std::vector<test::BillLine> lines = std::move(byKey);
    const double firstDay = store::ole::fromCivil(2025, 1, 1); // after the entries' years: all new
    for (int i = 0; i < sizes.fresh(); ++i)
        lines.push_back({dayText(firstDay + i % 365), "新商户" + std::to_string(i % 200),
                         "商品" + std::to_string(i), i % 10 == 0 ? "收入" : "支出",
                         amountText(1 + (i * 37 % 99999) / 100.0), "支付成功",
                         std::to_string(4400000000LL + i), ""});
    for (int i = 0; i < sizes.byNumber(); ++i)
        lines.push_back({dayText(firstDay + i % 365), "另一家", "重复", "支出", "1.00", "支付成功",
                         numbered[static_cast<std::size_t>(i)], ""});
    for (int i = 0; i < sizes.skipped(); ++i) {
        const bool refund = i % 2 == 0;
        lines.push_back({dayText(firstDay + i % 365), "退款商户", "退货", refund ? "支出" : "/", "5.00",
                         refund ? "已全额退款" : "提现成功", std::to_string(4500000000LL + i), ""});
    }
    std::shuffle(lines.begin(), lines.end(), std::mt19937(7));
    return lines;
}

// The data folder made once and put back before every measurement that changes it.
class Restorer
{
public:
    Restorer(fs::path runDir, fs::path aside) : m_run(std::move(runDir)), m_aside(std::move(aside))
    {
        fs::copy(m_run, m_aside, fs::copy_options::recursive);
    }
    void restore() const
    {
        fs::remove_all(m_run);
        fs::copy(m_aside, m_run, fs::copy_options::recursive);
        // Written out now: otherwise the first change synced would wait for all of the copy.
        ::sync();
    }

private:
    fs::path m_run, m_aside;
};

void openEntryFile(store::RecordStore& store, const std::string& runDir)
{
    if (!data::openDataFile(store, runDir, data::DataFile::Entry))
        throw std::runtime_error("cannot open the entry file, error " + std::to_string(store.lastError()));
}

struct Counts
{
    std::size_t fresh = 0, duplicates = 0, skipped = 0;
    bool operator==(const Counts&) const = default;
};

Counts countsOf(const std::vector<bills::PlannedRow>& plan)
{
    Counts c;
    for (const bills::PlannedRow& row : plan)
        ++(row.verdict == bills::Verdict::New         ? c.fresh
           : row.verdict == bills::Verdict::Duplicate ? c.duplicates
                                                      : c.skipped);
    return c;
}

using Samples = std::map<std::string, std::vector<double>>;

const std::vector<std::string> kSteps = {"scan of all fields",   "read + parse bill", "known entries + plan",
                                         "run (adds + lookups)", "whole import",      "undo of the import"};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// One repetition: every step once, checked against what the bill and the file hold.
void measure(const Sizes& sizes, const std::string& runDir, const std::string& billPath,
             const Restorer& restorer, bench::ScanTotals& firstScan, Samples& samples)
{
    const Counts expected{static_cast<std::size_t>(sizes.fresh()),
                          static_cast<std::size_t>(sizes.byNumber() + sizes.byKey()),
                          static_cast<std::size_t>(sizes.skipped())};
    const auto check = [](bool ok, const std::string& what) {
        if (!ok) throw std::runtime_error(what);
    };
    restorer.restore();
    {
        store::RecordStore store(fatal);
        openEntryFile(store, runDir);
        bench::ScanTotals totals;
        const auto start = Clock::now();
        const bool read =
            store.scan([&](const store::RecordView& r) { return bench::readAllFields(r, totals); });
        samples[kSteps[0]].push_back(secondsSince(start));
        if (firstScan.records == 0) firstScan = totals;
        check(read && totals.records == sizes.entries && totals.numbers == firstScan.numbers &&
                  totals.textBytes == firstScan.textBytes,
              "the scan did not read back the file made");
    }
    {
        std::string error;
        auto start = Clock::now();
        const auto table = bills::readBillFile(billPath, &error);
        check(table.has_value(), "cannot read the bill: " + error);
        const auto layout = bills::detectLayout(*table);
        check(layout.has_value(), "the bill's layout is not known");
        const std::vector<bills::BillEntry> entries = bills::billEntries(*table, *layout);
        samples[kSteps[1]].push_back(secondsSince(start));
        check(static_cast<int>(entries.size()) == sizes.rows, "the bill does not hold its rows");

        store::RecordStore store(fatal);
        openEntryFile(store, runDir);
        BillImport import(store, runDir);
        start = Clock::now();
        const auto known = import.knownEntries();
        check(known.has_value(), "cannot read the entries known");
        const std::vector<bills::PlannedRow> plan =
            bills::planImport(import.fitted(entries), *known, app::loadImportRules(runDir));
        samples[kSteps[2]].push_back(secondsSince(start));
        check(countsOf(plan) == expected, "the plan's counts are not the bill's");

        start = Clock::now();
        const BillImport::Outcome outcome = import.run(plan, BillImport::newRows(plan), text::gbk(kPerson));
        samples[kSteps[3]].push_back(secondsSince(start));
        check(outcome.written && outcome.added == expected.fresh, "the run did not add the new rows");
    }
    restorer.restore();
    {
        const auto start = Clock::now();
        std::string error;
        const auto table = bills::readBillFile(billPath, &error);
        check(table.has_value(), "cannot read the bill: " + error);
        const auto layout = bills::detectLayout(*table);
        check(layout.has_value(), "the bill's layout is not known");
        store::RecordStore store(fatal);
        openEntryFile(store, runDir);
        test::RecordingPrompter prompter;
        const std::vector<std::string> people = app::People(store, runDir, prompter).namesOnce();
        check(std::find(people.begin(), people.end(), text::gbk(kPerson)) != people.end(), "no such person");
        app::UndoHistory history(store, prompter);
        BillImport import(store, runDir, &history);
        const auto known = import.knownEntries();
        check(known.has_value(), "cannot read the entries known");
        const std::vector<bills::PlannedRow> plan = bills::planImport(
            import.fitted(bills::billEntries(*table, *layout)), *known, app::loadImportRules(runDir));
        const BillImport::Outcome outcome = import.run(plan, BillImport::newRows(plan), text::gbk(kPerson));
        samples[kSteps[4]].push_back(secondsSince(start));
        check(outcome.written && outcome.added == expected.fresh,
              "the whole import did not add the new rows");

        const auto undoStart = Clock::now();
        const bool undone = history.undo();
        samples[kSteps[5]].push_back(secondsSince(undoStart));
        check(undone && prompter.messages.empty() && store.recordCount() == sizes.entries,
              "the undo did not take the import back");
    }
}

void printRepetitions(const Samples& samples, int repeat)
{
    std::printf("\n%-24s", "ms per repetition");
    for (int r = 1; r <= repeat; ++r)
        std::printf("%10d", r);
    std::printf("\n");
    for (const std::string& step : kSteps) {
        std::printf("%-24s", step.c_str());
        for (const double s : samples.at(step))
            std::printf("%10.1f", s * 1e3);
        std::printf("\n");
    }
}

void printSummary(const Sizes& sizes, const Samples& samples)
{
    const double scan = median(samples.at(kSteps[0]));
    const double limit = 2.0 + 1.5 * scan;
    std::printf("\nMedians of %d repetitions; %lld entries, a bill of %d rows (%d new, %d duplicates, %d "
                "skipped)\ntarget: within 2 s plus 1.5x one scan = %.2f s\n\n",
                sizes.repeat, static_cast<long long>(sizes.entries), sizes.rows, sizes.fresh(),
                sizes.byNumber() + sizes.byKey(), sizes.skipped(), limit);
    std::printf("%-24s%12s   %-16s%s\n", "step", "median", "against scan", "target");
    for (const std::string& step : kSteps) {
        const double s = median(samples.at(step));
        if (step == kSteps[0]) {
            std::printf("%-24s%9.1f ms   %-16s\n", step.c_str(), s * 1e3, "scan");
            continue;
        }
        char against[32];
        std::snprintf(against, sizeof against, "scan %c %.2f s", s >= scan ? '+' : '-', std::fabs(s - scan));
        std::printf("%-24s%9.1f ms   %-16s%s\n", step.c_str(), s * 1e3, against,
                    s <= limit ? "met" : "MISSED");
    }
}

int usage()
{
    std::fprintf(stderr, "usage: import_bench [--entries N] [--rows N] [--repeat K]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    Sizes sizes;
    const std::vector<std::string> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i + 1 >= args.size()) return usage();
        const long long n = std::atoll(args[i + 1].c_str());
        if (n <= 0) return usage();
        if (args[i] == "--entries")
            sizes.entries = n;
        else if (args[i] == "--rows" && n >= 8 && n <= 10000000)
            sizes.rows = static_cast<int>(n);
        else if (args[i] == "--repeat" && n <= 1000)
            sizes.repeat = static_cast<int>(n);
        else
            return usage();
        ++i;
    }
    if (sizes.entries < 2 * sizes.rows) {
        std::fprintf(stderr,
                     "the entry file must hold at least twice as many entries as the bill has rows\n");
        return 2;
    }

    try {
        bench::BenchFiles files("lumo_import_bench_", {{"file", sizes.entries - sizes.byNumber()}});
        if (!files.build()) return 1;
        const std::string runDir = files.runDir("file");
        const std::vector<std::string> numbered = addNumberedEntries(runDir, sizes.byNumber());
        if (!bench::addWindowFiles(runDir) || numbered.empty()) {
            std::fprintf(stderr, "cannot make the data files\n");
            return 1;
        }
        const std::vector<test::BillLine> byKey = knownByKey(runDir, sizes.byKey());
        if (static_cast<int>(byKey.size()) != sizes.byKey()) {
            std::fprintf(stderr, "the entry file has too few entries with a counterparty\n");
            return 1;
        }
        const fs::path root = fs::path(runDir).parent_path();
        const std::string billPath = (root / "bill.csv").string();
        std::ofstream(billPath, std::ios::binary) << test::firstAppBill(billLines(sizes, numbered, byKey));
        std::fprintf(stderr, "bill of %d rows: %.1f MB\n", sizes.rows,
                     static_cast<double>(fs::file_size(billPath)) / 1e6);
        const Restorer restorer(runDir, root / "aside");

        Samples samples;
        bench::ScanTotals firstScan;
        for (int r = 0; r < sizes.repeat; ++r) {
            std::fprintf(stderr, "repetition %d of %d\n", r + 1, sizes.repeat);
            measure(sizes, runDir, billPath, restorer, firstScan, samples);
        }
        printRepetitions(samples, sizes.repeat);
        printSummary(sizes, samples);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "import_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
