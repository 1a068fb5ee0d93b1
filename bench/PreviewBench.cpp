// Opening the print preview of the entry list, as a person does with "F2_打印", on lists of 10,000
// and 100,000 realistic entries (or the counts named on the command line, for example 1000000):
//
//   first page shown   from the command to the preview window painted with its first page: the
//                      detail table built, laid out in the printed fonts, the window made and
//                      drawn
//   last page shown    the toolbar's "到指定页" to the last page, until the window is painted
//   fit in view        the toolbar's "等高", until the window is painted
//   resident size      VmRSS with the list shown, and the peak (VmHWM, reset just before the
//                      command) while the preview opens
//
// The program runs on the offscreen platform with the scripted message boxes and dialogs of the
// window tests; the list is filled directly, as the view of all entries fills it.
//
//   preview_bench [COUNT...]

#include "EntryMaker.h"
#include "ProgramHarness.h"

#include "ledger/AmountText.h"
#include "ledger/EntryList.h"
#include "ui/PrintPreviewWindow.h"

#include <QAction>
#include <QApplication>
#include <QToolBar>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace lumo;
using Clock = std::chrono::steady_clock;

// A line of /proc/self/status in MB ("VmRSS", "VmHWM").
double statusMb(const std::string& name)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(name + ":", 0) == 0) return std::stod(line.substr(name.size() + 1)) / 1024;
    return 0;
}

// Starts the peak resident size (VmHWM) afresh from the size now.
void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::vector<ledger::EntryRow> makeRows(int count)
{
    bench::EntryMaker maker;
    bench::EntryTotals made;
    std::vector<ledger::EntryRow> rows;
    rows.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const std::vector<store::Value> v = maker.make(i, count, made);
        ledger::EntryRow row;
        std::string note = v[6].text();
        if (note.size() > 80) note.resize(80); // the list shows the start of a note
        row.cells = {ledger::entryDateText(v[0].toDouble()),
                     v[1].text(),
                     v[2].text(),
                     ledger::entryAmountText(v[3].toDouble()),
                     v[4].text(),
                     v[5].text(),
                     note};
        row.rowData = i + 1;
        rows.push_back(std::move(row));
    }
    return rows;
}

void triggerAction(QWidget* window, const char* name)
{
    if (auto* a = test::child<QAction>(window, name)) a->trigger();
    QCoreApplication::processEvents();
}

// Paints the window as the screen would show it now.
void paint(QWidget* window)
{
    QCoreApplication::processEvents();
    window->grab();
}

bool measure(int count)
{
    test::ProgramHarness h;
    ui::MainWindow* main = h.startSignedIn();
    if (!main) {
        std::fprintf(stderr, "the program did not start\n");
        return false;
    }
    main->entryRows().clear();
    main->entryRows().fill(makeRows(count));
    test::settle();
    const double listedRss = statusMb("VmRSS");

    resetPeak();
    const Clock::time_point opening = Clock::now();
    main->printList();
    const std::vector<ui::PrintPreviewWindow*> open = h.runner.open<ui::PrintPreviewWindow>();
    if (open.empty()) {
        std::fprintf(stderr, "no print preview\n");
        return false;
    }
    ui::PrintPreviewWindow* w = open.back();
    paint(w);
    const double firstPage = secondsSince(opening);
    const double peak = statusMb("VmHWM");

    h.printDialogs.page = w->pageCount();
    Clock::time_point start = Clock::now();
    triggerAction(w, "到指定页");
    paint(w);
    const double lastPage = secondsSince(start);
    const bool onLast = w->currentPage() == w->pageCount();

    start = Clock::now();
    triggerAction(w, "等高");
    paint(w);
    const double fitted = secondsSince(start);

    std::printf("%8d entries, %6d pages: first page shown %7.3f s, last page shown %6.3f s%s, fit in view "
                "%6.3f s; resident %6.1f MB with the list shown, peak %6.1f MB while opening (+%.1f MB)\n",
                count, w->pageCount(), firstPage, lastPage, onLast ? "" : " (NOT on the last page)", fitted,
                listedRss, peak, peak - listedRss);
    std::fflush(stdout);
    w->close();
    return onLast;
}

} // namespace

int main(int argc, char** argv)
{
    // No display is needed: the windows draw into memory.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int qtArgc = 1;
    QApplication app(qtArgc, argv);

    std::vector<int> counts;
    for (int i = 1; i < argc; ++i)
        counts.push_back(std::atoi(argv[i]));
    if (counts.empty()) counts = {10000, 100000};
    bool ok = true;
    for (int count : counts)
        ok = measure(count) && ok;
    return ok ? 0 : 1;
}
