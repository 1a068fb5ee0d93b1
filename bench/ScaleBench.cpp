// How the everyday actions grow with the size of the entry file, each against the scan of all
// fields on one thread measured in the same run, on entry files of 10,000 and 100,000 realistic
// entries (or the sizes named on the command line, for example 1000000):
//
//   scan, 1 thread / 2 threads   the store's scan reading every field, deciphered on one thread
//                                and on two
//   sign-in → main window        the program started, "admin" signed in, until the main window's
//                                list and status bar are painted with this month's view
//   "全部记录" shown             the view switched to all entries, until list and status bar are
//                                painted
//   add in the window (1st/2nd)  one add through the add window with all entries shown
//   lumo-cli list --view all     the whole command, its output thrown away
//   lumo-cli stats               the monthly figures of one year
//   lumo-cli modify / delete     one entry near the end of the file, named by its record id
//   lumo-cli export              refused for a list longer than a sheet holds (above 65,532 entries),
//                                or written
//   lumo-cli print               the PDF of all entries (with --print, or below 1,000,000 entries)
//
// The window is measured in a child process of its own (this program with --window), so that its
// resident size (VmRSS once all entries are shown, VmHWM before and after the adds) is the
// program's alone. The commands are run as processes, with their peak resident size.
//
//   scale_bench [--keep DIR] [--repeat N] [--print] [COUNT...]
//
// --keep DIR keeps the made entry files in DIR for later runs (a million entries take minutes to
// make); every run works on a copy. Each figure is the median of N runs (3 unless given).

#include "AllFieldsScan.h"
#include "BenchFiles.h"
#include "FatalRecorder.h"

#include "FakeFileDialogs.h"
#include "FakePrintDialogs.h"
#include "RecordingEnding.h"
#include "ScriptedPrompter.h"
#include "ShowingRunner.h"

#include "data/Clock.h"
#include "data/DataFiles.h"
#include "store/OleDate.h"
#include "store/RecordStore.h"
#include "text/GbkCodec.h"
#include "ui/MainWindow.h"
#include "ui/Program.h"
#include "ui/SignInWindow.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTextEdit>
#include <QtTest/QTest>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

using namespace lumo;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A line of /proc/self/status in kB ("VmRSS", "VmHWM").
double statusKb(const char* name)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(name) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0) return std::stod(line.substr(prefix.size()));
    return 0;
}

// The day the window is told it is: inside the entries' years, so that this month's view lists
// some of them.
double benchToday()
{
    return store::ole::fromCivil(2024, 6, 15) + 0.5;
}

template <class T> T* child(const QObject* parent, const char* name)
{
    return parent ? parent->findChild<T*>(QString::fromUtf8(name)) : nullptr;
}

void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// The window measured once, in this process: prints "name value" lines, or an error on stderr.
int measureWindow(const std::string& runDir)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int argc = 1;
    char name[] = "scale_bench";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);

    test::ScriptedPrompter prompter;
    test::FakeFileDialogs dialogs;
    test::ShowingRunner runner;
    test::RecordingEnding ending;
    test::FakePrintDialogs printDialogs;
    const data::FixedClock clock(benchToday());
    ui::Program program(runDir, ui::Services{&prompter, &dialogs, &runner, &ending, &clock, &printDialogs});
    const auto fail = [&](const char* what) {
        std::fprintf(stderr, "window: %s%s%s\n", what, prompter.messages.empty() ? "" : ": ",
                     prompter.messages.empty() ? "" : prompter.messages.front().text.c_str());
        return 1;
    };

    const auto signInStart = Clock::now();
    program.start();
    QWidget* signIn = program.signInWindow();
    auto* account = child<QLineEdit>(signIn, "编辑框_用户");
    auto* password = child<QLineEdit>(signIn, "编辑框_密码");
    auto* signInButton = child<QPushButton>(signIn, "按钮_登录");
    if (!account || !password || !signInButton) return fail("no sign-in window");
    account->setText("admin");
    password->setText("ormib");
    QTest::mouseClick(signInButton, Qt::LeftButton);
    settle();
    QWidget* main = program.mainWindow();
    auto* period = child<QComboBox>(main, "组合框_显示");
    auto* addAction = child<QAction>(main, "F5_添加");
    auto* list = child<QTableView>(main, "超级列表框1");
    auto* status = child<QStatusBar>(main, "状态条1");
    auto* count = child<QLabel>(main, "状态条1_2");
    if (!period || !addAction || !list || !status || !count) return fail("no main window");
    list->repaint();
    status->repaint();
    const double signInSeconds = secondsSince(signInStart);
    const int monthRows = list->model()->rowCount();

    const auto viewStart = Clock::now();
    period->setCurrentIndex(2);
    settle();
    list->repaint();
    status->repaint();
    const double allSeconds = secondsSince(viewStart);
    const int allRows = list->model()->rowCount();
    const double shownRss = statusKb("VmRSS");
    const double peakBeforeAdds = statusKb("VmHWM");

    addAction->trigger();
    settle();
    QDialog* add = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == QStringLiteral("添加")) add = qobject_cast<QDialog*>(w);
    auto* amount = child<QLineEdit>(add, "编辑框_金额");
    auto* category = child<QComboBox>(add, "组合框_事项分类");
    auto* note = child<QTextEdit>(add, "超级编辑框_备注");
    auto* addButton = child<QPushButton>(add, "按钮_添加");
    if (!amount || !category || !note || !addButton) return fail("no add window");
    std::vector<double> adds;
    for (int i = 0; i < 2; ++i) {
        amount->setText(QString::number(12.5 + i));
        category->setEditText("餐饮");
        note->setPlainText("午饭");
        const auto addStart = Clock::now();
        QTest::mouseClick(addButton, Qt::LeftButton);
        QCoreApplication::processEvents();
        list->repaint();
        status->repaint();
        adds.push_back(secondsSince(addStart));
    }
    if (list->model()->rowCount() != allRows + 2 || !prompter.messages.empty())
        return fail("the adds are not listed");
    std::printf("signIn %.6f\nmonthRows %d\nallView %.6f\nallRows %d\nadd1 %.6f\nadd2 %.6f\n"
                "shownRssKb %.0f\npeakBeforeAddsKb %.0f\npeakAfterAddsKb %.0f\n",
                signInSeconds, monthRows, allSeconds, allRows, adds[0], adds[1], shownRss, peakBeforeAdds,
                statusKb("VmHWM"));
    return 0;
}

// A process run to its end: its time, peak resident size, exit code and output.
struct Run
{
    double seconds = 0;
    double peakKb = 0;
    int exitCode = -1;
    std::string output;
};

// Run through /usr/bin/time, whose own small process forks the command: a process spawned from
// this one would count this one's resident size in its peak.
Run runProcess(const std::vector<std::string>& args)
{
    const std::string tag = std::to_string(getpid());
    const fs::path out = fs::temp_directory_path() / ("scale_bench_out_" + tag);
    const fs::path peak = fs::temp_directory_path() / ("scale_bench_peak_" + tag);
    std::vector<std::string> full = {"/usr/bin/time", "-f", "%M", "-o", peak.string()};
    full.insert(full.end(), args.begin(), args.end());
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv;
    for (const std::string& a : full)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    Run run;
    const auto start = Clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return run;
    int status = 0;
    waitpid(pid, &status, 0);
    run.seconds = secondsSince(start);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(out);
    run.output.assign(std::istreambuf_iterator<char>(in), {});
    std::ifstream peakIn(peak);
    std::string line, last;
    while (std::getline(peakIn, line))
        if (!line.empty()) last = line;
    run.peakKb = std::atof(last.c_str());
    fs::remove(out);
    fs::remove(peak);
    return run;
}

double median(std::vector<double> values)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The figures of one size: every sample of every measure, by name.
struct Samples
{
    std::map<std::string, std::vector<double>> values;
    std::vector<std::string> order;

    void add(const std::string& name, double value)
    {
        if (!values.count(name)) order.push_back(name);
        values[name].push_back(value);
    }
    double get(const std::string& name) const
    {
        const auto found = values.find(name);
        return found == values.end() ? 0 : median(found->second);
    }
};

double scanSeconds(const std::string& runDir, int threads, const bench::EntryTotals& expected)
{
    store::RecordStore::setDecipherThreads(threads);
    store::RecordStore store(bench::recordFatal);
    if (!data::openDataFile(store, runDir, data::DataFile::Entry)) return -1;
    bench::ScanTotals totals;
    const auto start = Clock::now();
    store.scan([&](const store::RecordView& record) { return bench::readAllFields(record, totals); });
    const double seconds = secondsSince(start);
    store::RecordStore::setDecipherThreads(0);
    if (totals.records != expected.records || totals.textBytes != expected.textBytes ||
        totals.numbers != expected.numbers)
        return -1;
    return seconds;
}

bool measureSize(std::int64_t entries, const fs::path& master, const std::string& self,
                 const std::string& cli, int repeat, bool print, const bench::EntryTotals& expected,
                 Samples& samples)
{
    const fs::path work = fs::temp_directory_path() / ("scale_bench_" + std::to_string(getpid()));
    fs::remove_all(work);
    fs::copy(master, work, fs::copy_options::recursive);
    // The copy is written out now: otherwise the first change synced to it would wait for all of it.
    ::sync();
    const std::string dir = work.string();
    if (!bench::addWindowFiles(dir)) {
        std::fprintf(stderr, "cannot make the data files beside the entry file\n");
        return false;
    }
    const auto recordCli = [&](const std::string& name, std::vector<std::string> args, int expectedCode) {
        args.insert(args.begin(), cli);
        const Run run = runProcess(args);
        if (run.exitCode != expectedCode) {
            std::fprintf(stderr, "%s ended with %d\n", name.c_str(), run.exitCode);
            return false;
        }
        samples.add(name, run.seconds);
        samples.add(name + " peak MB", run.peakKb / 1024);
        return true;
    };
    const std::string pdf = (work / "all.pdf").string();
    const std::string xls = (work / "all.xls").string();
    // The scans first, while the file holds what was written.
    for (int r = 0; r < repeat; ++r) {
        for (const int threads : {1, 2}) {
            const double s = scanSeconds(dir, threads, expected);
            if (s < 0) {
                std::fprintf(stderr, "the scan did not read back what was written\n");
                return false;
            }
            samples.add(threads == 1 ? "scan, 1 thread" : "scan, 2 threads", s);
        }
    }
    for (int r = 0; r < repeat; ++r) {
        const Run window = runProcess({self, "--window", dir});
        if (window.exitCode != 0) return false;
        std::istringstream lines(window.output);
        std::string name;
        double value = 0;
        while (lines >> name >> value)
            samples.add("window " + name, value);
        // Near the end of the file, a different entry each time.
        const std::string id = std::to_string(entries - 10 - r);
        const bool exportRefused = entries > 65536;
        if (!recordCli("lumo-cli list --view all", {"list", "--data", dir, "--view", "all"}, 0) ||
            !recordCli("lumo-cli stats", {"stats", "--data", dir, "--year", "2021"}, 0) ||
            !recordCli("lumo-cli modify", {"modify", "--data", dir, "--id", id, "--note", "改过"}, 0) ||
            !recordCli("lumo-cli delete", {"delete", "--data", dir, "--id", id}, 0) ||
            !recordCli("lumo-cli export --view all", {"export", "--data", dir, "--xls", xls, "--view", "all"},
                       exportRefused ? 1 : 0))
            return false;
        if (print && !recordCli("lumo-cli print --view all",
                                {"print", "--data", dir, "--pdf", pdf, "--view", "all"}, 0))
            return false;
    }
    fs::remove_all(work);
    return true;
}

void report(const std::vector<std::int64_t>& sizes, const std::vector<Samples>& all)
{
    std::printf("\nSummary: medians; ratios against the scan of all fields on one thread of the same size\n");
    std::printf("%-36s", "");
    for (const std::int64_t n : sizes)
        std::printf("%22lld", static_cast<long long>(n));
    std::printf("\n");
    for (const std::string& name : all.front().order) {
        std::printf("%-36s", name.c_str());
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            const double v = all[i].get(name);
            const double scan = all[i].get("scan, 1 thread");
            const bool megabytes =
                name.find("MB") != std::string::npos || name.find("Kb") != std::string::npos;
            const bool rows = name.find("Rows") != std::string::npos;
            if (rows)
                std::printf("%22.0f", v);
            else if (megabytes)
                std::printf("%19.1f MB", name.find("Kb") != std::string::npos ? v / 1024 : v);
            else
                std::printf("%11.1f ms %6.2fx", v * 1e3, scan > 0 ? v / scan : 0);
        }
        std::printf("\n");
    }
    for (std::size_t i = 1; i < sizes.size(); ++i) {
        std::printf("\ngrowth %lld / %lld:\n", static_cast<long long>(sizes[i]),
                    static_cast<long long>(sizes[i - 1]));
        for (const std::string& name : all.front().order) {
            const double small = all[i - 1].get(name);
            if (small > 0) std::printf("  %-36s %6.2fx\n", name.c_str(), all[i].get(name) / small);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    const std::string self = fs::canonical("/proc/self/exe").string();
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "--window") return measureWindow(args[1]);

    std::string keep;
    int repeat = 3;
    bool print = false;
    std::vector<std::int64_t> sizes;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--keep" && i + 1 < args.size())
            keep = args[++i];
        else if (args[i] == "--repeat" && i + 1 < args.size())
            repeat = std::max(1, std::atoi(args[++i].c_str()));
        else if (args[i] == "--print")
            print = true;
        else if (std::atoll(args[i].c_str()) > 0)
            sizes.push_back(std::atoll(args[i].c_str()));
        else {
            std::fprintf(stderr, "usage: scale_bench [--keep DIR] [--repeat N] [--print] [COUNT...]\n");
            return 2;
        }
    }
    if (sizes.empty()) sizes = {10000, 100000};
    std::sort(sizes.begin(), sizes.end());
    const std::string cli = (fs::path(self).parent_path() / "lumo-cli").string();
    if (!fs::exists(cli)) {
        std::fprintf(stderr, "lumo-cli is not beside scale_bench\n");
        return 1;
    }

    std::vector<bench::BenchFiles::PlannedFile> plans;
    for (const std::int64_t n : sizes)
        plans.push_back({std::to_string(n), n});
    std::unique_ptr<bench::BenchFiles> files =
        keep.empty() ? std::make_unique<bench::BenchFiles>("lumo_scale_bench_", plans)
                     : std::make_unique<bench::BenchFiles>(bench::BenchFiles::KeptIn{keep}, plans);
    if (!files->build()) return 1;

    std::vector<Samples> all(sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        std::fprintf(stderr, "measuring %lld entries\n", static_cast<long long>(sizes[i]));
        const std::string name = std::to_string(sizes[i]);
        if (!measureSize(sizes[i], files->runDir(name), self, cli, repeat, print || sizes[i] < 1000000,
                         files->totals(name), all[i]))
            return 1;
    }
    report(sizes, all);
    return 0;
}
