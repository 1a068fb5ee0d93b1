// Timings of the analysis window on an entry file of 100,000 realistic entries.
//
//   scanAllFields   RecordStore::scan decoding all seven fields of every entry: the yardstick
//   showReport      from a change of the custom period's last day (2018 … 2024, so that every
//                   entry counts in every view) to the window repainted: the one report computed
//                   and every tab, chart and table drawn
//
// The program is started on the offscreen platform with scripted message boxes and dialogs, signed
// in as "admin", and the analysis window is opened once from the toolbar before the clock starts.
//
// Benchmarks are repeated 5 times unless --benchmark_repetitions says otherwise; the summary at the
// end gives medians and how far the window lies above one scan.

#include "AllFieldsScan.h"
#include "BenchArguments.h"
#include "BenchFiles.h"
#include "FatalRecorder.h"
#include "SummaryReporter.h"

#include "FakeFileDialogs.h"
#include "FakePrintDialogs.h"
#include "RecordingEnding.h"
#include "ScriptedPrompter.h"
#include "ShowingRunner.h"

#include "data/DataFiles.h"
#include "stats/Report.h"
#include "store/RecordStore.h"
#include "text/GbkCodec.h"
#include "ui/MainWindow.h"
#include "ui/Program.h"
#include "ui/ReportWindow.h"
#include "ui/SignInWindow.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iomanip>
#include <optional>
#include <string>

namespace {

using namespace lumo;
using bench::BenchFiles;
using data::DataFile;

constexpr std::int64_t kEntries = 100000;
// The window may take this much longer than one scan.
constexpr double kTargetSeconds = 0.3;

void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

void scanAllFields(benchmark::State& state, const BenchFiles& files)
{
    store::RecordStore store(bench::recordFatal);
    if (!data::openDataFile(store, files.runDir("big"), DataFile::Entry)) {
        state.SkipWithError("cannot open the entry file");
        return;
    }
    bench::timeAllFieldsScans(state, store, files.totals("big"));
    state.SetItemsProcessed(state.iterations() * kEntries);
}

void showReport(benchmark::State& state, const BenchFiles& files)
{
    test::ScriptedPrompter prompter;
    test::FakeFileDialogs dialogs;
    test::ShowingRunner runner;
    test::RecordingEnding ending;
    test::FakePrintDialogs printDialogs;
    ui::Program program(files.runDir("big"),
                        ui::Services{&prompter, &dialogs, &runner, &ending, nullptr, &printDialogs});
    program.start();
    QWidget* signIn = program.signInWindow();
    auto* password = signIn ? signIn->findChild<QLineEdit*>("编辑框_密码") : nullptr;
    auto* button = signIn ? signIn->findChild<QPushButton*>("按钮_登录") : nullptr;
    if (!password || !button) {
        state.SkipWithError("no sign-in window");
        return;
    }
    signIn->findChild<QLineEdit*>("编辑框_用户")->setText("admin");
    password->setText("ormib");
    QTest::mouseClick(button, Qt::LeftButton);
    settle();
    ui::MainWindow* main = program.mainWindow();
    if (!main) {
        state.SkipWithError("the sign-in failed");
        return;
    }
    main->openReport(true);
    settle();
    auto* window = main->findChild<ui::ReportWindow*>();
    if (!window) {
        state.SkipWithError("no analysis window");
        return;
    }
    window->findChild<QComboBox*>("组合框_时段")->setCurrentIndex(5);
    auto* from = window->findChild<QDateEdit*>("日期框_起");
    auto* to = window->findChild<QDateEdit*>("日期框_止");
    from->setDate(QDate(2018, 1, 1));
    to->setDate(QDate(2024, 12, 31));
    settle();
    const stats::Figures& expense = window->report().total(stats::Flow::Expense);
    if (!window->report().complete || std::abs(expense.amount - files.totals("big").expense) >
                                          1e-6 * std::abs(files.totals("big").expense)) {
        state.SkipWithError("the window's totals differ from the entries written");
        return;
    }
    int n = 0;
    for (auto _ : state) {
        to->setDate(QDate(2024, 12, ++n % 2 ? 30 : 31));
        QCoreApplication::processEvents();
        window->repaint();
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
    if (!prompter.messages.empty())
        state.SkipWithError(("a message: " + prompter.messages.front().text).c_str());
}

void printSummary(std::ostream& out, const bench::SummaryReporter& results)
{
    const auto scan = results.median("scanAllFields");
    const auto shown = results.median("showReport");
    out << "\nSummary: medians over the repetitions, real time (CPU time)\n" << std::fixed;
    for (const auto& [label, f] : {std::pair{"scan, all seven fields", scan},
                                   std::pair{"analysis window, report of 2018-2024 shown", shown}}) {
        bench::printTimes(out, label, f);
    }
    if (!scan || !shown) return;
    const double above = shown->realSeconds - scan->realSeconds;
    out << "  " << std::left << std::setw(46) << "  above one scan" << std::right << std::setprecision(1)
        << std::setw(9) << above * 1e3 << " ms   target <= " << std::setprecision(0) << kTargetSeconds * 1e3
        << " ms: " << bench::met(above <= kTargetSeconds) << "\n";
    out.flush();
}

} // namespace

int main(int argc, char** argv)
{
    if (!lumo::bench::initializeBenchmarks(argc, argv)) return 1;

    // No display is needed: the windows draw into memory.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int qtArgc = 1;
    QApplication app(qtArgc, argv);

    BenchFiles files("lumo_report_window_bench_", {{"big", kEntries}});
    if (!files.build()) return 1;
    if (!bench::addWindowFiles(files.runDir("big"))) {
        std::fprintf(stderr, "cannot make the data files beside the entry file\n");
        return 1;
    }

    benchmark::RegisterBenchmark("scanAllFields", scanAllFields, std::cref(files))
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("showReport", showReport, std::cref(files))
        ->Iterations(6)
        ->Unit(benchmark::kMillisecond);

    return bench::runWithSummary(printSummary);
}
