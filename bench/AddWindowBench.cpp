// Timings of adding one entry through the add window while the main window shows "全部记录" (all
// entries) of an entry file of 1,000 and of 100,000 realistic entries.
//
//   addEntry/N   from the click on the add window's "添加" button to the list and the status bar's
//                totals on screen: the click, the events processed, then the main window's list and
//                status bar repainted at once
//
// Each benchmark run starts the program on the offscreen platform with scripted message boxes and
// dialogs, signs in as "admin", switches the main window to "全部记录" and opens the add window from
// the toolbar; one add is made before the clock starts, so the first-add work is out of the way.
// The amount, category and note are typed in with the clock stopped. Every timed add writes a real
// entry, so the file grows by one per iteration: the iterations are kept few.
//
// Benchmarks are repeated 5 times unless --benchmark_repetitions says otherwise; the summary at the
// end gives medians, the ratio of the two sizes and whether the targets are met.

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

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <iomanip>
#include <optional>
#include <string>

namespace {

using namespace lumo;
using bench::BenchFiles;
using data::DataFile;

constexpr std::int64_t kBigCount = 100000;
constexpr std::int64_t kSmallCount = 1000;
constexpr int kAddsPerRun = 20;

// Targets: one add within this time at 100,000 entries, and within this many times the same add at
// 1,000 entries.
constexpr double kTargetSeconds = 0.020;
constexpr double kMaxGrowth = 2.0;

const char* nameFor(std::int64_t entries)
{
    return entries == kSmallCount ? "small" : "big";
}

template <class T> T* child(const QObject* parent, const char* name)
{
    return parent ? parent->findChild<T*>(QString::fromUtf8(name)) : nullptr;
}

QDialog* openWindow(const char* name)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == QString::fromUtf8(name)) return qobject_cast<QDialog*>(w);
    return nullptr;
}

// The program signed in with its main window on "全部记录" and the add window open, and the controls
// the benchmark uses, found by their names.
class AddingProgram
{
public:
    explicit AddingProgram(const std::string& runDir)
        : m_program(runDir,
                    ui::Services{&m_prompter, &m_dialogs, &m_runner, &m_ending, nullptr, &m_printDialogs})
    {
    }

    // Empty when the add window is ready; otherwise what went wrong.
    std::string start()
    {
        m_program.start();
        QWidget* signIn = m_program.signInWindow();
        auto* account = child<QLineEdit>(signIn, "编辑框_用户");
        auto* password = child<QLineEdit>(signIn, "编辑框_密码");
        auto* signInButton = child<QPushButton>(signIn, "按钮_登录");
        if (!account || !password || !signInButton) return "no sign-in window";
        account->setText("admin");
        password->setText("ormib");
        QTest::mouseClick(signInButton, Qt::LeftButton);
        settle();

        main = m_program.mainWindow();
        auto* period = child<QComboBox>(main, "组合框_显示");
        auto* addAction = child<QAction>(main, "F5_添加");
        list = child<QTableView>(main, "超级列表框1");
        status = child<QStatusBar>(main, "状态条1");
        count = child<QLabel>(main, "状态条1_2");
        if (!period || !addAction || !list || !status || !count) return "no main window";
        period->setCurrentIndex(2);
        settle();

        addAction->trigger();
        settle();
        QDialog* add = openWindow("添加");
        amount = child<QLineEdit>(add, "编辑框_金额");
        category = child<QComboBox>(add, "组合框_事项分类");
        note = child<QTextEdit>(add, "超级编辑框_备注");
        addButton = child<QPushButton>(add, "按钮_添加");
        if (!amount || !category || !note || !addButton) return "no add window";
        if (!m_prompter.messages.empty()) return "a message: " + m_prompter.messages.front().text;
        return {};
    }

    void fillIn(int n)
    {
        amount->setText(QString::number(12.5 + n % 100));
        category->setEditText("餐饮");
        note->setPlainText("午饭");
    }

    // Clicks "添加" and brings the list and the status bar on screen.
    void add()
    {
        QTest::mouseClick(addButton, Qt::LeftButton);
        QCoreApplication::processEvents();
        list->repaint();
        status->repaint();
    }

    int rows() const { return list->model()->rowCount(); }

    // Empty when the list has `expectedRows` rows, the status bar counts as many and no message was
    // shown; otherwise what went wrong.
    std::string check(int expectedRows) const
    {
        if (!m_prompter.messages.empty()) return "a message: " + m_prompter.messages.front().text;
        if (rows() != expectedRows) return "the list does not show the added entry";
        if (count->text() != QString("总计条数:%1").arg(expectedRows))
            return "the status bar does not count the added entry";
        return {};
    }

    QWidget* main = nullptr;
    QTableView* list = nullptr;
    QStatusBar* status = nullptr;
    QLabel* count = nullptr;
    QLineEdit* amount = nullptr;
    QComboBox* category = nullptr;
    QTextEdit* note = nullptr;
    QPushButton* addButton = nullptr;

private:
    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    // Declared before the program, which goes first.
    test::ScriptedPrompter m_prompter;
    test::FakeFileDialogs m_dialogs;
    test::ShowingRunner m_runner;
    test::RecordingEnding m_ending;
    test::FakePrintDialogs m_printDialogs;
    ui::Program m_program;
};

void addEntry(benchmark::State& state, const BenchFiles& files)
{
    AddingProgram program(files.runDir(nameFor(state.range(0))));
    if (const std::string error = program.start(); !error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    int n = 0;
    program.fillIn(n++);
    program.add();
    if (const std::string error = program.check(program.rows()); !error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        program.fillIn(n++);
        const int before = program.rows();
        state.ResumeTiming();
        program.add();
        state.PauseTiming();
        const std::string error = program.check(before + 1);
        state.ResumeTiming();
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
}

std::string key(std::int64_t entries)
{
    return "addEntry/" + std::to_string(entries);
}

void printSummary(std::ostream& out, const bench::SummaryReporter& results)
{
    const auto small = results.median(key(kSmallCount));
    const auto big = results.median(key(kBigCount));
    out << "\nSummary: medians over the repetitions, real time (CPU time)\n" << std::fixed;
    for (const auto& [entries, f] : {std::pair{kSmallCount, small}, std::pair{kBigCount, big}}) {
        bench::printTimes(out, "add through the add window, " + std::to_string(entries), f);
    }
    if (!small || !big || small->realSeconds <= 0 || small->cpuSeconds <= 0) return;
    using bench::met;
    const double real = big->realSeconds / small->realSeconds;
    const double cpu = big->cpuSeconds / small->cpuSeconds;
    out << std::setprecision(2) << "  ratio 100000 / 1000: " << real << "  (" << cpu
        << ")   within 20 ms at 100000: " << met(big->realSeconds <= kTargetSeconds) << ", within "
        << std::setprecision(0) << kMaxGrowth << "x of 1000: " << met(real <= kMaxGrowth) << " (real), "
        << met(cpu <= kMaxGrowth) << " (CPU)\n";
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

    BenchFiles files("lumo_add_window_bench_", {{"big", kBigCount}, {"small", kSmallCount}});
    if (!files.build()) return 1;
    for (const char* name : {"big", "small"}) {
        if (!bench::addWindowFiles(files.runDir(name))) {
            std::fprintf(stderr, "cannot make the data files beside the %s entry file\n", name);
            return 1;
        }
    }

    benchmark::RegisterBenchmark("addEntry", addEntry, std::cref(files))
        ->Arg(kSmallCount)
        ->Arg(kBigCount)
        ->Iterations(kAddsPerRun)
        ->Unit(benchmark::kMillisecond);

    return bench::runWithSummary(printSummary);
}
