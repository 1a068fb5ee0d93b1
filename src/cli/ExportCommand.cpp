#include "cli/Arguments.h"
#include "cli/Command.h"
#include "cli/EntryOutput.h"
#include "ledger/AmountText.h"
#include "ledger/EntryList.h"
#include "output/SpreadsheetExport.h"
#include "stats/PeriodView.h"
#include "store/ErrorCode.h"

#include <array>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

namespace lumo::cli {
namespace {

// Writes the rows a period view or a query shows, with the statistics panel's totals, into a ".xls" workbook.
int runExport(const Command& self, const std::vector<std::string>& args)
{
    SelectedList selected;
    const RowLimit limit{output::SpreadsheetExport::kMostRows, output::SpreadsheetExport::tooManyRowsText()};
    if (const std::optional<int> code = listSelection(self, args, "--xls", selected, limit)) return *code;
    const output::SpreadsheetExport exporter(selected.state.list(), selected.state.panelTexts());
    const output::SpreadsheetExport::Result written =
        exporter.save(std::filesystem::path(std::u8string(selected.file.begin(), selected.file.end())));
    if (!written.written) return failure(self, written.message);
    std::cout << written.message << '\n';
    return kExitOk;
}

} // namespace

const Command& exportCommand()
{
    static const Command command{"export", "--data DIR --xls FILE [--view V] [--today DATE] [query options]",
                                 "write the entry list of a view or query with its totals into a .xls file",
                                 &runExport};
    return command;
}

} // namespace lumo::cli
