#include "output/ListExport.h"

#include "ledger/AmountText.h"
#include "output/XlsxBook.h"
#include "store/ErrorCode.h"
#include "store/PlatformFile.h"
#include "text/GbkCodec.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <string>
#include <system_error>
#include <unistd.h>

namespace lumo::output {

namespace {

using Style = XlsxBook::Style;

// A sheet of the .xlsx format holds this many rows.
constexpr std::size_t kXlsxRows = 1048576;

std::string withoutGrouping(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), ','), text.end());
    return text;
}

std::string csvField(std::string_view text)
{
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
    std::string quoted = "\"";
    for (const char c : text)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

std::string csvText(const ledger::ListState& state)
{
    std::string out = "\xEF\xBB\xBF";
    for (std::size_t c = 0; c < ledger::kColumnTitles.size(); ++c)
        out += (c ? "," : "") + csvField(ledger::kColumnTitles[c]);
    out += "\r\n";
    for (const ledger::EntryRow& row : state.list().rows()) {
        for (std::size_t c = 0; c < ledger::kColumnCount; ++c) {
            const auto column = static_cast<ledger::Column>(c);
            const std::string cell = column == ledger::Column::Amount
                                         ? withoutGrouping(std::string(row.cell(column)))
                                         : text::gbkToUtf8(row.cell(column));
            out += (c ? "," : "") + csvField(cell);
        }
        out += "\r\n";
    }
    const std::array<std::string, 3> totals = state.panelTexts();
    for (std::size_t j = 0; j < totals.size(); ++j)
        out += csvField(SpreadsheetExport::kTotalCaptions[j]) + "," + csvField(withoutGrouping(totals[j])) +
               "\r\n";
    return out;
}

// Writes the bytes under a temporary name beside the file and renames it over the file.
bool writeWhole(const std::filesystem::path& path, const std::string& bytes, std::string& error)
{
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    const std::filesystem::path temporary =
        folder /
        store::nativePath("." + store::utf8Path(path.filename()) + ".tmp-" + std::to_string(::getpid()));
    const std::string name = store::utf8Path(path);
    std::FILE* file = store::openStream(temporary, "wb");
    if (!file) {
        error = "无法创建文件 “" + name + "”: " + store::systemErrorMessage(errno);
        return false;
    }
    errno = 0;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0;
    int failure = errno;
    if (std::fclose(file) != 0 && ok) {
        ok = false;
        failure = errno;
    }
    std::error_code ec;
    if (ok) {
        std::filesystem::rename(temporary, path, ec);
        if (!ec) return true;
        failure = ec.value();
    }
    std::filesystem::remove(temporary, ec);
    error = "无法写入文件 “" + name + "”: " + store::systemErrorMessage(failure != 0 ? failure : EIO);
    return false;
}

} // namespace

ExportFormat exportFormatOf(const std::filesystem::path& path)
{
    std::string extension = store::utf8Path(path.extension());
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == ".xlsx") return ExportFormat::Xlsx;
    if (extension == ".csv") return ExportFormat::Csv;
    return ExportFormat::Xls;
}

SpreadsheetExport::Result exportCsv(const ledger::ListState& state, const std::filesystem::path& path)
{
    std::string error;
    if (!writeWhole(path, csvText(state), error)) return {false, "导出CSV文件失败: " + error};
    return {true, "导出CSV文件成功! "};
}

SpreadsheetExport::Result exportXlsx(const ledger::ListState& state, const std::filesystem::path& path)
{
    const auto& rows = state.list().rows();
    if (rows.size() + 1 + SpreadsheetExport::kTotalCaptions.size() > kXlsxRows)
        return {false, "导出EXCEL文件失败: 记录太多, 一张工作表最多 " + std::to_string(kXlsxRows) + " 行"};
    XlsxBook book(path);
    const int sheet = book.addSheet("收支记录");
    const std::array<double, ledger::kColumnCount> widths = {12, 8, 6, 14, 14, 16, 40};
    for (std::size_t c = 0; c < ledger::kColumnCount; ++c) {
        book.text(sheet, 0, static_cast<int>(c), ledger::kColumnTitles[c], Style::Bold);
        book.columnWidth(sheet, static_cast<int>(c), widths[c]);
    }
    int r = 1;
    for (const ledger::EntryRow& row : rows) {
        for (std::size_t c = 0; c < ledger::kColumnCount; ++c) {
            const auto column = static_cast<ledger::Column>(c);
            const int at = static_cast<int>(c);
            if (column == ledger::Column::Date)
                book.number(sheet, r, at, std::trunc(row.date), Style::Date);
            else if (column == ledger::Column::Amount)
                book.number(sheet, r, at, row.amount, Style::Amount);
            else
                book.text(sheet, r, at, text::gbkToUtf8(row.cell(column)));
        }
        ++r;
    }
    const ledger::Totals& totals = state.panel().totals;
    const std::array<double, 3> values = {totals.income(), totals.expense(), totals.balance()};
    for (std::size_t j = 0; j < values.size(); ++j, ++r) {
        book.text(sheet, r, 0, SpreadsheetExport::kTotalCaptions[j], Style::Bold);
        book.number(sheet, r, 1, values[j], Style::Amount);
    }
    std::string error;
    if (!book.save(error)) return {false, "导出EXCEL文件失败: " + error};
    return {true, std::string(SpreadsheetExport::kDoneText)};
}

SpreadsheetExport::Result exportList(const ledger::ListState& state, const std::filesystem::path& path)
{
    switch (exportFormatOf(path)) {
    case ExportFormat::Csv: return exportCsv(state, path);
    case ExportFormat::Xlsx: return exportXlsx(state, path);
    case ExportFormat::Xls: break;
    }
    return SpreadsheetExport(state.list(), state.panelTexts()).save(path);
}

} // namespace lumo::output
