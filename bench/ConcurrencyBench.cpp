// Adds to one entry file from several processes at once, against the adds of a single process.
//
//   single process   one process adds to the entry file of 100 entries, in turns three ways: the
//                    store's addRecord as it is (tried once), PatientStore::addRecord (the same add
//                    behind the waiting callers do when another process holds the file) and
//                    EntryEditor::add (the add of the add window and lumo-cli, with its lookups and
//                    the new row read back). With nobody else on the file the waiting must cost
//                    nothing, so the first two should take the same time.
//   4 writers        four forked processes, each with its own store and EntryEditor, add a fixed
//                    number of entries each to the same file, all starting together: the adds per
//                    second of all of them, and the longest one add took, waiting included.
//
// Plain figures, printed; the file is checked afterwards to hold every entry added.
//
//   concurrency_bench [ADDS-PER-WRITER]   (default 250)

#include "BenchFiles.h"
#include "EntryMaker.h"

#include "app/EntryEditor.h"
#include "data/DataFiles.h"
#include "data/Patience.h"
#include "data/Prompter.h"
#include "store/OleDate.h"
#include "store/RecordStore.h"
#include "text/GbkCodec.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace lumo;
using Clock = std::chrono::steady_clock;

constexpr std::int64_t kEntries = 100;
constexpr int kWriters = 4;
constexpr int kSingleAdds = 200;  // of each of the three ways
constexpr int kDefaultAdds = 250; // of each writer

// Answers every question with yes and shows nothing, as nobody is there to read it.
class SilentPrompter : public data::Prompter
{
public:
    data::Answer show(const std::string&, const std::string&, data::MessageIcon,
                      data::MessageButtons buttons) override
    {
        return buttons == data::MessageButtons::YesNo ? data::Answer::Yes : data::Answer::Ok;
    }
};

app::EntryForm formOf(int writer, int n)
{
    app::EntryForm form;
    form.date = store::ole::fromCivil(2025, 3, 1 + n % 28);
    form.person = text::gbk("张伟");
    form.type = text::gbk("支出");
    form.amountText = std::to_string(10 + n) + ".50";
    form.category = text::gbk("餐饮");
    form.counterparty = text::gbk("美团外卖");
    form.note = text::gbk("午饭 ") + std::to_string(writer) + "-" + std::to_string(n);
    return form;
}

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Spread
{
    double median = 0;
    double p99 = 0;
    double longest = 0;
};

Spread spreadOf(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    if (ms.empty()) return {};
    return {ms[ms.size() / 2], ms[std::min(ms.size() - 1, ms.size() * 99 / 100)], ms.back()};
}

// The three ways of adding, in turns, so that a file that grows or a disk that slows meets each
// of them alike. Times in ms per add, by way.
bool timeSingleProcess(const std::string& runDir, std::vector<double> (&times)[3])
{
    store::RecordStore store;
    SilentPrompter prompter;
    app::EntryEditor editor(store, runDir, prompter);
    app::Lookups lookups;
    if (!data::openDataFile(store, runDir, data::DataFile::Entry) || !editor.openLookups(&lookups)) {
        std::fprintf(stderr, "cannot open the files in %s (error %d)\n", runDir.c_str(), store.lastError());
        return false;
    }
    data::PatientStore patient(store);
    const std::vector<store::Value> entry = bench::EntryMaker::typicalEntry();
    for (int n = 0; n < kSingleAdds; ++n) {
        for (int way = 0; way < 3; ++way) {
            const auto start = Clock::now();
            const bool added = way == 0   ? store.addRecord(entry)
                               : way == 1 ? patient.addRecord(entry)
                                          : editor.add(formOf(kWriters, n)).has_value();
            times[way].push_back(msSince(start));
            if (!added) {
                std::fprintf(stderr, "a single process's add failed (error %d)\n", store.lastError());
                return false;
            }
        }
    }
    return true;
}

// The body of a writer process: opens its files, says so on `ready`, waits for the start, adds, and writes
// each add's time (ms, as doubles; a failed add as a negative time) to `results`. The exit code is 0.
int runWriter(const std::string& runDir, int writer, int adds, int ready, int start, int results)
{
    store::RecordStore store;
    SilentPrompter prompter;
    app::EntryEditor editor(store, runDir, prompter);
    app::Lookups lookups;
    const bool open =
        data::openDataFile(store, runDir, data::DataFile::Entry) && editor.openLookups(&lookups);
    char go = open ? 1 : 0;
    if (write(ready, &go, 1) != 1 || read(start, &go, 1) != 0 || !open) return 1;
    std::vector<double> ms;
    for (int n = 0; n < adds; ++n) {
        const auto begin = Clock::now();
        const bool added = editor.add(formOf(writer, n)).has_value();
        ms.push_back(added ? msSince(begin) : -msSince(begin));
    }
    const auto bytes = static_cast<ssize_t>(ms.size() * sizeof(double));
    return write(results, ms.data(), static_cast<std::size_t>(bytes)) == bytes ? 0 : 1;
}

std::int32_t countEntries(const std::string& runDir)
{
    store::RecordStore store;
    if (!data::openDataFile(store, runDir, data::DataFile::Entry)) return -1;
    return store.recordCount();
}

} // namespace

int main(int argc, char** argv)
{
    const int adds = argc > 1 ? std::atoi(argv[1]) : kDefaultAdds;
    if (adds <= 0 || adds > 100000) {
        std::fprintf(stderr, "usage: concurrency_bench [ADDS-PER-WRITER]\n");
        return 2;
    }
    bench::BenchFiles files("lumo-concurrency-bench-", {{"ledger", kEntries}});
    if (!files.build()) return 1;
    const std::string& runDir = files.runDir("ledger");
    // The party file, as the settings window makes it: the people of the add window come from it.
    {
        store::RecordStore store;
        if (!data::createIfMissing(store, runDir, data::DataFile::Party)) return 1;
    }

    std::vector<double> single[3];
    if (!timeSingleProcess(runDir, single)) return 1;

    std::fflush(nullptr);
    int startPipe[2];
    int readyPipe[2];
    if (pipe(startPipe) != 0 || pipe(readyPipe) != 0) return 1;
    std::vector<pid_t> pids;
    std::vector<int> resultPipes;
    for (int writer = 0; writer < kWriters; ++writer) {
        int results[2];
        if (pipe(results) != 0) return 1;
        const pid_t pid = fork();
        if (pid < 0) return 1;
        if (pid == 0) {
            close(startPipe[1]);
            close(readyPipe[0]);
            close(results[0]);
            _exit(runWriter(runDir, writer, adds, readyPipe[1], startPipe[0], results[1]));
        }
        close(results[1]);
        pids.push_back(pid);
        resultPipes.push_back(results[0]);
    }
    // Once every writer has opened its files, closing the pipe starts them together.
    close(readyPipe[1]);
    char ready = 0;
    for (int writer = 0; writer < kWriters; ++writer)
        if (read(readyPipe[0], &ready, 1) != 1 || ready != 1) {
            std::fprintf(stderr, "a writer could not open the files\n");
            return 1;
        }
    close(readyPipe[0]);
    close(startPipe[0]);
    const auto start = Clock::now();
    close(startPipe[1]);

    std::vector<double> all;
    int failed = 0;
    bool whole = true;
    for (int writer = 0; writer < kWriters; ++writer) {
        std::vector<double> ms(static_cast<std::size_t>(adds));
        const std::size_t want = ms.size() * sizeof(double);
        std::size_t got = 0;
        for (ssize_t n; got < want && (n = read(resultPipes[static_cast<std::size_t>(writer)],
                                                reinterpret_cast<char*>(ms.data()) + got, want - got)) > 0;)
            got += static_cast<std::size_t>(n);
        close(resultPipes[static_cast<std::size_t>(writer)]);
        int status = 0;
        waitpid(pids[static_cast<std::size_t>(writer)], &status, 0);
        if (got != want || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "writer %d did not finish\n", writer);
            whole = false;
            continue;
        }
        for (const double m : ms) {
            failed += m < 0;
            all.push_back(std::abs(m));
        }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

    const Spread way[3] = {spreadOf(single[0]), spreadOf(single[1]), spreadOf(single[2])};
    const Spread writers = spreadOf(all);
    const long long before = kEntries + 3 * kSingleAdds;
    std::printf(
        "entry file of %lld entries: a single process adds %d entries each way (to %lld entries), then "
        "%d writers add %d each\n",
        static_cast<long long>(kEntries), kSingleAdds, before, kWriters, adds);
    const char* names[3] = {"RecordStore::addRecord, tried once", "PatientStore::addRecord",
                            "EntryEditor::add"};
    for (int i = 0; i < 3; ++i)
        std::printf("  single process, %-36s median %7.3f ms  p99 %7.3f ms  longest %7.3f ms\n", names[i],
                    way[i].median, way[i].p99, way[i].longest);
    std::printf("  the waiting costs a single process %+.1f%% per add (medians of the first two)\n",
                (way[1].median / way[0].median - 1) * 100);
    std::printf(
        "  %d writers, EntryEditor::add: %.1f adds/s in all (%zu adds in %.2f s); per add median %.3f ms, "
        "p99 %.3f ms, longest wait %.3f ms; %zu adds took over 100 ms; %d turned away\n",
        kWriters, static_cast<double>(all.size()) / seconds, all.size(), seconds, writers.median, writers.p99,
        writers.longest,
        static_cast<std::size_t>(std::count_if(all.begin(), all.end(), [](double m) { return m > 100; })),
        failed);

    const auto expected = static_cast<std::int32_t>(before + kWriters * adds - failed);
    const std::int32_t count = countEntries(runDir);
    if (!whole || count != expected) {
        std::fprintf(stderr, "the entry file holds %d entries, %d expected\n", count, expected);
        return 1;
    }
    return failed == 0 ? 0 : 1;
}
