/*
 * Builds an .xlsx workbook in memory through libxlsxwriter and writes it to disk only in save. The
 * constructor picks a temporary path beside the target and opens the workbook there. addSheet,
 * text, number, columnWidth and doughnut fill the workbook, and each writing method ignores a
 * sheet number it cannot use. save closes the workbook, which writes the temporary file, and then
 * renames that file onto the target. If the book is never saved, the destructor closes it and
 * removes the temporary file.
 */
#include "output/XlsxBook.h"

#include "store/ErrorCode.h"
#include "store/PlatformFile.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <map>
#include <set>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace lumo::output {

namespace {

// What Excel allows in a sheet name.
constexpr std::size_t kMostNameCharacters = 31;
// Each of these is an ASCII byte, and every byte of a multi-byte UTF-8 sequence is 0x80 or above,
// so addSheet can replace them byte by byte without splitting a character.
constexpr std::string_view kForbidden = "[]:*?/\\";

// Counts characters by counting the bytes that are not continuation bytes (10xxxxxx): a two-byte
// "é" counts 1, and " (2)" counts 4.
std::size_t utf8Length(std::string_view text)
{
    return static_cast<std::size_t>(std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The first `characters` characters of a UTF-8 text.
std::string utf8Prefix(std::string_view text, std::size_t characters)
{
    // `at` stops on the lead byte of the first character past the limit, so the result always ends
    // on a whole character. For "abc" with 2 it stops at index 2 and gives "ab". A text no longer
    // than `characters` comes back whole.
    std::size_t seen = 0, at = 0;
    for (; at < text.size(); ++at) {
        if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) {
            if (seen == characters) break;
            ++seen;
        }
    }
    return std::string(text.substr(0, at));
}

} // namespace

// sheets and names are parallel and indexed by the number addSheet returns. A null entry in sheets
// marks a sheet that was added while there was no workbook.
struct XlsxBook::Book
{
    std::filesystem::path temporary;
    lxw_workbook* workbook = nullptr;
    std::vector<lxw_worksheet*> sheets;
    std::vector<std::string> names;
    std::set<std::string> taken;
    std::map<Style, lxw_format*> formats;
    // libxlsxwriter keeps pointers to the texts it is given until the workbook is closed.
    std::vector<std::unique_ptr<std::string>> kept;

    // Creates each format once per book on first use and returns the same pointer afterwards.
    // Plain maps to null, which libxlsxwriter takes as the default format.
    lxw_format* format(Style style)
    {
        if (style == Style::Plain) return nullptr;
        auto found = formats.find(style);
        if (found != formats.end()) return found->second;
        lxw_format* f = workbook_add_format(workbook);
        switch (style) {
        case Style::Plain: break;
        case Style::Heading:
            format_set_bold(f);
            format_set_font_size(f, 14);
            break;
        case Style::Bold: format_set_bold(f); break;
        case Style::Amount: format_set_num_format(f, "#,##0.00"); break;
        case Style::Count: format_set_num_format(f, "0"); break;
        case Style::Percent: format_set_num_format(f, "0.0%"); break;
        case Style::Date: format_set_num_format(f, "yyyy-mm-dd"); break;
        }
        formats[style] = f;
        return f;
    }

    // Each copy lives in its own heap string, so growing `kept` moves only the pointers. The
    // returned pointer stays valid even for short texts stored inside the string object itself.
    const char* keep(std::string_view text)
    {
        kept.push_back(std::make_unique<std::string>(text));
        return kept.back()->c_str();
    }
};

XlsxBook::XlsxBook(std::filesystem::path path) : m_path(std::move(path)), m_book(std::make_unique<Book>())
{
    // The temporary file lies in the target's own folder, so the final rename never crosses file
    // systems. A bare file name means the current folder.
    const std::filesystem::path folder = m_path.has_parent_path() ? m_path.parent_path() : ".";
    // For example, "out/report.xlsx" in process 1234 becomes "out/.report.xlsx.tmp-1234", so two
    // processes writing the same target do not share a temporary file.
    m_book->temporary = folder / store::nativePath("." + store::utf8Path(m_path.filename()) + ".tmp-" +
                                                   std::to_string(::getpid()));
    // libxlsxwriter takes the name in UTF-8 (and opens it with wide characters on Windows).
    m_book->workbook = workbook_new(store::utf8Path(m_book->temporary).c_str());
}

XlsxBook::~XlsxBook()
{
    if (m_book->workbook) {
        // Never saved: close it to free it, and take away what it wrote.
        workbook_close(m_book->workbook);
        std::error_code ignored;
        std::filesystem::remove(m_book->temporary, ignored);
    }
}

int XlsxBook::addSheet(std::string_view name)
{
    // Example: "Q1/Q2" becomes "Q1_Q2", an empty name becomes "Sheet", and a second "Sheet"
    // becomes "Sheet (2)".
    std::string fit(name);
    for (char& c : fit)
        if (kForbidden.find(c) != std::string_view::npos) c = '_';
    if (fit.empty()) fit = "Sheet";
    fit = utf8Prefix(fit, kMostNameCharacters);
    std::string unique = fit;
    // Each numbered attempt is rebuilt from `fit` and cut further to leave room for the suffix, so
    // a 31-character name with " (2)" keeps its first 27 characters.
    for (int n = 2; m_book->taken.count(unique); ++n) {
        const std::string suffix = " (" + std::to_string(n) + ")";
        unique = utf8Prefix(fit, kMostNameCharacters - utf8Length(suffix)) + suffix;
    }
    m_book->taken.insert(unique);
    m_book->names.push_back(unique);
    // The sheet is recorded even without a workbook, so sheet numbers keep counting. Later calls
    // on it are skipped by the null-sheet check.
    m_book->sheets.push_back(m_book->workbook ? workbook_add_worksheet(m_book->workbook, m_book->keep(unique))
                                              : nullptr);
    return static_cast<int>(m_book->sheets.size()) - 1;
}

void XlsxBook::text(int sheet, int row, int column, std::string_view utf8, Style style)
{
    // A number addSheet never returned, or one whose sheet could not be made, is silently ignored.
    // The same check opens every writing method.
    if (sheet < 0 || sheet >= static_cast<int>(m_book->sheets.size()) || !m_book->sheets[sheet]) return;
    worksheet_write_string(m_book->sheets[sheet], static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(column),
                           std::string(utf8).c_str(), m_book->format(style));
}

void XlsxBook::number(int sheet, int row, int column, double value, Style style)
{
    if (sheet < 0 || sheet >= static_cast<int>(m_book->sheets.size()) || !m_book->sheets[sheet]) return;
    worksheet_write_number(m_book->sheets[sheet], static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(column),
                           value, m_book->format(style));
}

void XlsxBook::columnWidth(int sheet, int column, double characters)
{
    if (sheet < 0 || sheet >= static_cast<int>(m_book->sheets.size()) || !m_book->sheets[sheet]) return;
    worksheet_set_column(m_book->sheets[sheet], static_cast<lxw_col_t>(column),
                         static_cast<lxw_col_t>(column), characters, nullptr);
}

void XlsxBook::doughnut(int sheet, std::string_view title, int firstRow, int lastRow, int nameColumn,
                        int valueColumn, int atRow, int atColumn)
{
    if (sheet < 0 || sheet >= static_cast<int>(m_book->sheets.size()) || !m_book->sheets[sheet] ||
        lastRow < firstRow)
        return;
    lxw_chart* chart = workbook_add_chart(m_book->workbook, LXW_CHART_DOUGHNUT);
    if (!chart) return;
    chart_title_set_name(chart, m_book->keep(title));
    lxw_chart_series* series = chart_add_series(chart, nullptr, nullptr);
    // The chart ranges refer to the sheet by the exact name addSheet settled on, after replacing,
    // cutting and numbering.
    const char* name = m_book->names[static_cast<std::size_t>(sheet)].c_str();
    chart_series_set_categories(series, name, static_cast<lxw_row_t>(firstRow),
                                static_cast<lxw_col_t>(nameColumn), static_cast<lxw_row_t>(lastRow),
                                static_cast<lxw_col_t>(nameColumn));
    chart_series_set_values(series, name, static_cast<lxw_row_t>(firstRow),
                            static_cast<lxw_col_t>(valueColumn), static_cast<lxw_row_t>(lastRow),
                            static_cast<lxw_col_t>(valueColumn));
    chart_series_set_labels(series);
    // Turns off the series-name, category and value labels, so each slice shows only the
    // percentage that is switched on next.
    chart_series_set_labels_options(series, LXW_FALSE, LXW_FALSE, LXW_FALSE);
    chart_series_set_labels_percentage(series);
    worksheet_insert_chart(m_book->sheets[sheet], static_cast<lxw_row_t>(atRow),
                           static_cast<lxw_col_t>(atColumn), chart);
}

bool XlsxBook::save(std::string& error)
{
    error.clear();
    const std::string target = store::utf8Path(m_path);
    if (!m_book->workbook) {
        error = "无法创建文件 “" + target + "”";
        return false;
    }
    // workbook_close returns only an error code, so errno is cleared beforehand and read right
    // after. This gives the system cause when the file could not be created; a value of 0 falls
    // back to EIO.
    errno = 0;
    const lxw_error written = workbook_close(m_book->workbook);
    const int systemError = errno;
    // Forgotten whatever the close returned, so the destructor does not close the workbook a
    // second time.
    m_book->workbook = nullptr;
    std::error_code ec;
    if (written != LXW_NO_ERROR) {
        std::filesystem::remove(m_book->temporary, ec);
        if (written == LXW_ERROR_CREATING_XLSX_FILE)
            error = "无法创建文件 “" + target +
                    "”: " + store::systemErrorMessage(systemError != 0 ? systemError : EIO);
        else
            error = "无法写入文件 “" + target + "”: " + lxw_strerror(written);
        return false;
    }
    // The rename replaces the target in one step, so readers see either the old file or the
    // complete new one. On failure the target is untouched and the temporary file is removed.
    std::filesystem::rename(m_book->temporary, m_path, ec);
    if (ec) {
        std::error_code ignored;
        std::filesystem::remove(m_book->temporary, ignored);
        error = "无法写入文件 “" + target + "”: " + store::systemErrorMessage(ec.value());
        return false;
    }
    return true;
}

} // namespace lumo::output
