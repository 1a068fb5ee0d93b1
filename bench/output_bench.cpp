// Timings of the two outputs of the entry list: the spreadsheet export and the print layout.
//
//   spreadsheetExport/N   SpreadsheetExport::save of a list of N rows into a temporary folder
//   plainCsv/N            the same cell texts (column titles, six columns of every row, the three
//                         total rows), turned into UTF-8 the same way, written as a CSV file with
//                         std::ofstream: the yardstick of the export
//   printLayout/N         the detail table built on a print grid and paginated (PrintLayout), as the
//                         print preview does it, for N rows
//   printPdf/N            the whole PDF of the detail table for N rows, as lumo-cli print writes it:
//                         the grid built, laid out in the printed fonts and every page painted into a
//                         QPdfWriter on a temporary file; with the peak heap (operator new) above what
//                         was live before, which should not grow with the rows
//
// Rows are made by EntryMaker (dates spread over 2018 to 2024, Chinese names, categories and
// counterparties, GBK texts) and shown as the list shows them; notes are cut to at most 40
// characters. Benchmarks are repeated 5 times unless --benchmark_repetitions says otherwise; the
// summary at the end gives medians, the ratio of the export to the CSV file, the growth of the
// print layout from 1,000 to 10,000 rows and the time and peak heap of the PDF for 10,000 and
// 100,000 rows.

#include "BenchArguments.h"
#include "EntryMaker.h"
#include "HeapCounter.h"
#include "SummaryReporter.h"

#include "ledger/AmountText.h"
#include "ledger/EntryList.h"
#include "ledger/EntryRecord.h"
#include "output/DetailTable.h"
#include "output/PrintGrid.h"
#include "output/PrintLayout.h"
#include "output/PrintSettings.h"
#include "output/SpreadsheetExport.h"
#include "text/GbkCodec.h"
#include "text/GbkText.h"
#include "ui/PrintPainter.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <optional>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace {

using namespace lumo;
namespace fs = std::filesystem;

constexpr int kExportRows = 10000;
constexpr int kSmallLayout = 1000;
constexpr int kLargeLayout = 10000;
constexpr int kLargestPdf = 100000;
static_assert(kExportRows == kLargeLayout, "the export and the large layout share one list");
constexpr std::size_t kNoteCharacters = 40;
// The list columns' widths on screen (pixels) that the detail table is given.
const std::vector<int> kPixelWidths = {100, 65, 40, 130, 120, 100, 400};

// The first `count` characters of a GBK text.
std::string firstCharacters(const std::string& gbk, std::size_t count)
{
    std::size_t pos = 0;
    for (std::size_t n = 0; n < count && pos < gbk.size(); ++n)
        pos += text::charLength(gbk, pos);
    return gbk.substr(0, pos);
}

// An entry list of `count` rows as the main window shows them, with the three total texts of the
// statistics panel (UTF-8).
struct ListedEntries
{
    ledger::EntryList list;
    std::array<std::string, 3> totals;
};

ListedEntries makeEntries(int count)
{
    bench::EntryMaker maker;
    bench::EntryTotals made;
    ledger::Totals totals;
    std::vector<ledger::EntryRow> rows;
    rows.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const std::vector<store::Value> v = maker.make(i, count, made);
        const double amount = v[3].toDouble();
        totals.count(v[2].text(), amount);
        ledger::EntryRow row;
        row.cells = {ledger::entryDateText(v[0].toDouble()),
                     v[1].text(),
                     v[2].text(),
                     ledger::entryAmountText(amount),
                     v[4].text(),
                     v[5].text(),
                     firstCharacters(v[6].text(), kNoteCharacters)};
        row.rowData = i + 1;
        rows.push_back(std::move(row));
    }
    ListedEntries out;
    out.list.fill(std::move(rows));
    out.totals = {ledger::totalText(totals.income()), ledger::totalText(totals.expense()),
                  ledger::totalText(totals.balance())};
    return out;
}

// A temporary folder for the written files, removed with everything in it when the object goes.
class TempFolder
{
public:
    TempFolder()
    {
        std::random_device seed;
        const auto tag = std::to_string(std::chrono::steady_clock::now().time_since_epoch().count() ^ seed());
        m_root = fs::temp_directory_path() / ("lumo_output_bench_" + tag);
        fs::create_directories(m_root);
    }
    ~TempFolder()
    {
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    fs::path file(const std::string& name) const { return m_root / name; }

private:
    fs::path m_root;
};

struct Fixture
{
    ListedEntries small = makeEntries(kSmallLayout);
    ListedEntries large = makeEntries(kLargeLayout);
    ListedEntries largest = makeEntries(kLargestPdf);
    TempFolder folder;

    const ListedEntries& entries(int count) const
    {
        return count == kSmallLayout ? small : count == kLargeLayout ? large : largest;
    }
};

std::uintmax_t fileSize(const fs::path& path)
{
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    return ec ? 0 : size;
}

void spreadsheetExport(benchmark::State& state, const Fixture& fixture)
{
    const ListedEntries& entries = fixture.entries(static_cast<int>(state.range(0)));
    const fs::path path = fixture.folder.file("export.xls");
    for (auto _ : state) {
        const output::SpreadsheetExport::Result result =
            output::SpreadsheetExport(entries.list, entries.totals).save(path);
        if (!result.written) {
            state.SkipWithError(result.message.c_str());
            return;
        }
    }
    state.counters["bytes"] = static_cast<double>(fileSize(path));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// A CSV field, quoted when it holds a separator, a quote or a line break (amounts hold commas).
void writeField(std::ofstream& out, const std::string& field)
{
    if (field.find_first_of(",\"\r\n") == std::string::npos) {
        out << field;
        return;
    }
    out << '"';
    for (char c : field) {
        if (c == '"') out << '"';
        out << c;
    }
    out << '"';
}

// The cells the export writes, in the same rows and columns, as one CSV line per row.
bool writeCsv(const fs::path& path, const ListedEntries& entries)
{
    using output::SpreadsheetExport;
    constexpr std::size_t columns = lumo::ledger::kColumnTitles.size() - 1;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    if (!entries.list.empty()) {
        for (std::size_t k = 0; k < columns; ++k) {
            if (k > 0) out << ',';
            writeField(out, std::string(lumo::ledger::kColumnTitles[k]));
        }
        out << '\n';
    }
    for (const ledger::EntryRow& row : entries.list.rows()) {
        for (std::size_t k = 0; k < columns; ++k) {
            if (k > 0) out << ',';
            writeField(out, text::gbkToUtf8(row.cells[k]));
        }
        out << '\n';
    }
    for (std::size_t j = 0; j < SpreadsheetExport::kTotalCaptions.size(); ++j) {
        writeField(out, std::string(SpreadsheetExport::kTotalCaptions[j]));
        out << ',';
        writeField(out, entries.totals[j]);
        out << '\n';
    }
    out.close();
    return static_cast<bool>(out);
}

void plainCsv(benchmark::State& state, const Fixture& fixture)
{
    const ListedEntries& entries = fixture.entries(static_cast<int>(state.range(0)));
    const fs::path path = fixture.folder.file("export.csv");
    for (auto _ : state) {
        if (!writeCsv(path, entries)) {
            state.SkipWithError("cannot write the CSV file");
            return;
        }
    }
    state.counters["bytes"] = static_cast<double>(fileSize(path));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// With `fonts` the texts are measured in the printed fonts, as the preview and lumo-cli print
// measure them; otherwise by the byte estimate of the core.
void printLayout(benchmark::State& state, const Fixture& fixture, bool fonts)
{
    const int rows = static_cast<int>(state.range(0));
    const ListedEntries& entries = fixture.entries(rows);
    const std::vector<std::string> titles = output::entryColumnTitles();
    std::size_t pages = 0;
    for (auto _ : state) {
        output::PrintGrid grid;
        output::PrintSettings settings;
        output::DetailTable(entries.list, titles, kPixelWidths).build(grid, settings);
        const output::PrintLayout layout(grid,
                                         fonts ? ui::printedTextWidth() : output::PrintLayout::Measure());
        pages = layout.pages().size();
        benchmark::DoNotOptimize(pages);
        // The title, the header and an empty row below the entries come on top of the list rows.
        if (grid.rows() != rows + 3 || pages == 0) {
            state.SkipWithError("the detail table does not hold the list");
            return;
        }
    }
    state.counters["pages"] = static_cast<double>(pages);
    state.SetItemsProcessed(state.iterations() * rows);
}

// The PDF as lumo-cli print writes it, with the peak heap of the whole of it above the heap live
// before (the entry list and the fixture).
void printPdf(benchmark::State& state, const Fixture& fixture)
{
    const int rows = static_cast<int>(state.range(0));
    const ListedEntries& entries = fixture.entries(rows);
    const std::vector<std::string> titles = output::entryColumnTitles();
    const fs::path path = fixture.folder.file("detail.pdf");
    const QString file = QString::fromStdString(path.string());
    std::size_t pages = 0, peak = 0;
    for (auto _ : state) {
        bench::heap::resetPeak();
        const std::size_t before = bench::heap::currentBytes();
        {
            output::PrintGrid grid;
            output::PrintSettings settings;
            output::DetailTable(entries.list, titles, kPixelWidths).build(grid, settings);
            const output::PrintLayout layout(grid, ui::printedTextWidth());
            QString error;
            if (!ui::writePdf(layout, file, QStringLiteral("bench"), error)) {
                state.SkipWithError(error.toStdString().c_str());
                return;
            }
            pages = layout.pages().size();
        }
        peak = std::max(peak, bench::heap::peakBytes() - before);
    }
    state.counters["pages"] = static_cast<double>(pages);
    state.counters["bytes"] = static_cast<double>(fileSize(path));
    state.counters["peak_heap"] = static_cast<double>(peak);
    state.SetItemsProcessed(state.iterations() * rows);
}

void printSummary(std::ostream& out, const bench::SummaryReporter& results)
{
    const std::string exportRows = std::to_string(kExportRows);
    const auto xls = results.median("spreadsheetExport/" + exportRows);
    const auto csv = results.median("plainCsv/" + exportRows);
    const auto small = results.median("printLayout/" + std::to_string(kSmallLayout));
    const auto large = results.median("printLayout/" + std::to_string(kLargeLayout));
    const auto smallFonts = results.median("printLayoutFonts/" + std::to_string(kSmallLayout));
    const auto largeFonts = results.median("printLayoutFonts/" + std::to_string(kLargeLayout));

    out << "\nSummary: medians over the repetitions, real time (CPU time)\n" << std::fixed;
    const auto line = [&](const std::string& label, const std::optional<bench::Figures>& f,
                          const std::string& extra) { bench::printTimes(out, label, f, extra); };
    const auto count = [](const std::optional<bench::Figures>& f, const char* counter, const char* unit) {
        if (!f || !f->counters.contains(counter)) return std::string();
        return ", " + std::to_string(static_cast<long long>(f->counters.at(counter))) + " " + unit;
    };
    const auto ratio = [&](const std::string& label, const std::optional<bench::Figures>& top,
                           const std::optional<bench::Figures>& bottom,
                           double target) { bench::printRatio(out, label, top, bottom, target); };

    line("spreadsheet export, " + exportRows + " rows", xls, count(xls, "bytes", "bytes"));
    line("plain CSV of the same cells", csv, count(csv, "bytes", "bytes"));
    ratio("ratio export/CSV", xls, csv, 3);
    line("print layout, " + std::to_string(kSmallLayout) + " rows", small, count(small, "pages", "pages"));
    line("print layout, " + std::to_string(kLargeLayout) + " rows", large, count(large, "pages", "pages"));
    ratio("growth print layout 10x rows", large, small, 12);
    line("print layout in the printed fonts, " + std::to_string(kSmallLayout) + " rows", smallFonts,
         count(smallFonts, "pages", "pages"));
    line("print layout in the printed fonts, " + std::to_string(kLargeLayout) + " rows", largeFonts,
         count(largeFonts, "pages", "pages"));
    ratio("growth, printed fonts, 10x rows", largeFonts, smallFonts, 12);

    const auto pdfLarge = results.median("printPdf/" + std::to_string(kLargeLayout));
    const auto pdfLargest = results.median("printPdf/" + std::to_string(kLargestPdf));
    const auto heap = [](const std::optional<bench::Figures>& f) {
        if (!f || !f->counters.contains("peak_heap")) return std::string();
        std::ostringstream text;
        text << std::fixed << std::setprecision(1) << ", peak heap " << f->counters.at("peak_heap") / 1e6
             << " MB";
        return text.str();
    };
    line("PDF of the detail table, " + std::to_string(kLargeLayout) + " rows", pdfLarge,
         count(pdfLarge, "pages", "pages") + heap(pdfLarge));
    line("PDF of the detail table, " + std::to_string(kLargestPdf) + " rows", pdfLargest,
         count(pdfLargest, "pages", "pages") + heap(pdfLargest));
    if (pdfLargest) {
        constexpr double kTargetSeconds = 5;
        out << "  " << std::left << std::setw(46) << "PDF of 100000 rows within 5 s" << std::right
            << bench::met(pdfLargest->realSeconds <= kTargetSeconds)
            << " (the scan of the data file, about 0.5 s, comes on top in lumo-cli print)\n";
    }
    if (pdfLarge && pdfLargest && pdfLarge->counters.contains("peak_heap") &&
        pdfLargest->counters.contains("peak_heap") && pdfLarge->counters.at("peak_heap") > 0) {
        const double growth = pdfLargest->counters.at("peak_heap") / pdfLarge->counters.at("peak_heap");
        out << "  " << std::left << std::setw(46) << "growth of the PDF's peak heap, 10x rows" << std::right
            << std::setprecision(2) << std::setw(10) << growth
            << "     target <= 1.5: " << bench::met(growth <= 1.5) << "\n";
    }
    out.flush();
}

} // namespace

int main(int argc, char** argv)
{
    if (!lumo::bench::initializeBenchmarks(argc, argv)) return 1;
    // Fonts need a GUI application; nothing is shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    const QGuiApplication app(qtArgc, argv);

    const auto start = std::chrono::steady_clock::now();
    const Fixture fixture;
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::fprintf(stderr, "made the entry lists in %.2f s\n", took.count());

    using benchmark::kMillisecond;
    benchmark::RegisterBenchmark("spreadsheetExport", spreadsheetExport, std::cref(fixture))
        ->Arg(kExportRows)
        ->Unit(kMillisecond);
    benchmark::RegisterBenchmark("plainCsv", plainCsv, std::cref(fixture))
        ->Arg(kExportRows)
        ->Unit(kMillisecond);
    benchmark::RegisterBenchmark("printLayout", printLayout, std::cref(fixture), false)
        ->Arg(kSmallLayout)
        ->Arg(kLargeLayout)
        ->Unit(kMillisecond);
    benchmark::RegisterBenchmark("printLayoutFonts", printLayout, std::cref(fixture), true)
        ->Arg(kSmallLayout)
        ->Arg(kLargeLayout)
        ->Unit(kMillisecond);

    benchmark::RegisterBenchmark("printPdf", printPdf, std::cref(fixture))
        ->Arg(kLargeLayout)
        ->Arg(kLargestPdf)
        ->Iterations(1)
        ->Unit(kMillisecond);

    return bench::runWithSummary(printSummary);
}
