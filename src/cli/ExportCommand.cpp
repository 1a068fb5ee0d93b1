#include "cli/Arguments.h"
#include "cli/Command.h"
#include "cli/EntryOutput.h"
#include "ledger/AmountText.h"
#include "ledger/EntryList.h"
#include "output/ListExport.h"
#include "output/SpreadsheetExport.h"
#include "stats/PeriodView.h"
#include "store/ErrorCode.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

namespace lumo::cli {
namespace {

// Writes the rows a period view or a query shows, with the statistics panel's totals, into a ".xls"
// workbook, an ".xlsx" workbook or a CSV file, as the file option says.
int runExport(const Command& self, const std::vector<std::string>& args)
{
    using output::ExportFormat;
    // The format is named by the option given; "--xls" when none is, which then says it is missing.
    std::string_view option = "--xls";
    ExportFormat format = ExportFormat::Xls;
    for (const auto& [name, kind] : {std::pair<std::string_view, ExportFormat>{"--xlsx", ExportFormat::Xlsx},
                                     std::pair<std::string_view, ExportFormat>{"--csv", ExportFormat::Csv}})
        if (std::find(args.begin(), args.end(), name) != args.end()) {
            option = name;
            format = kind;
        }
    SelectedList selected;
    // Only the .xls sheet is short: the list is refused before the file is read to its end.
    const RowLimit limit =
        format == ExportFormat::Xls
            ? RowLimit{output::SpreadsheetExport::kMostRows, output::SpreadsheetExport::tooManyRowsText()}
            : RowLimit{};
    if (const std::optional<int> code = listSelection(self, args, option, selected, limit)) return *code;
    const std::filesystem::path path(std::u8string(selected.file.begin(), selected.file.end()));
    const output::SpreadsheetExport::Result written =
        format == ExportFormat::Xlsx ? output::exportXlsx(selected.state, path)
        : format == ExportFormat::Csv
            ? output::exportCsv(selected.state, path)
            : output::SpreadsheetExport(selected.state.list(), selected.state.panelTexts()).save(path);
    if (!written.written) return failure(self, written.message);
    std::cout << written.message << '\n';
    return kExitOk;
}

} // namespace

const Command& exportCommand()
{
    static const Command command{
        "export", "[--data DIR] --xls FILE|--xlsx FILE|--csv FILE [--view V] [--today DATE] [query options]",
        "write the entry list of a view or query with its totals into a .xls, .xlsx or CSV file", &runExport};
    return command;
}

} // namespace lumo::cli
