#pragma once

#include "ledger/EntryList.h"
#include "output/XlsWriter.h"

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

namespace lumo::output {

// Writes what the main window's entry list shows into a legacy ".xls" workbook: the list's column
// titles in row 1 and its rows below them (only when there are rows), all columns but the last (the
// note), then the three totals of the statistics panel right below the last data row, each as a
// caption in column a and the label's text in column b. Every cell is a text cell.
class SpreadsheetExport
{
public:
    // The save dialog's default extension (its filter offers the other formats too: see ListExport.h).
    static constexpr std::string_view kDefaultSuffix = ".xls";
    // The message after the file was written, and its title.
    static constexpr std::string_view kDoneText = "导出EXCEL文件成功! ";
    static constexpr std::string_view kMessageTitle = "提示:";
    static constexpr std::string_view kFailedTitle = "错误";

    // The captions of the three total rows.
    static constexpr std::array<std::string_view, 3> kTotalCaptions = {"收入总额:", "支出总额:", "剩余总额:"};

    // What came of an export: whether the file was written and closed, and the message to show
    // (UTF-8): the success text, or the failure with the writer's reason.
    struct Result
    {
        bool written = false;
        std::string message;
    };

    // The most list rows a sheet holds beside the title row and the total rows, and the failure
    // shown for a longer list.
    static constexpr std::size_t kMostRows = XlsWriter::maxRows - 1 - kTotalCaptions.size();
    static std::string tooManyRowsText();

    // `totals` are the texts of the income, expense and balance labels (UTF-8).
    SpreadsheetExport(const ledger::EntryList& list, std::array<std::string, 3> totals);

    // Puts the cells of the layout into the writer (row and column counted from 0).
    void fill(XlsWriter& writer) const;

    // Fills a new workbook and saves it under `path`, replacing an existing file.
    Result save(const std::filesystem::path& path) const;

private:
    const ledger::EntryList& m_list;
    std::array<std::string, 3> m_totals;
};

} // namespace lumo::output
