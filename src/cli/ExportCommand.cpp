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
    Arguments a;
    std::vector<std::string_view> options = {"--data", "--xls"};
    options.insert(options.end(), kSelectionOptions.begin(), kSelectionOptions.end());
    if (!a.parse(args, options, {})) return usageError(self, a.error());
    if (!a.positionals().empty()) return usageError(self, "unexpected argument " + a.positionals()[0]);
    const std::optional<std::string> dir = a.value("--data");
    if (!dir) return usageError(self, "--data DIR is missing");
    const std::optional<std::string> xls = a.value("--xls");
    if (!xls || xls->empty()) return usageError(self, "--xls FILE is missing");

    Selection selection;
    if (const auto problem = readSelection(a, selection)) return usageError(self, *problem);

    store::RecordStore store;
    if (const auto problem = openEntryFile(store, *dir)) return failure(self, *problem);
    stats::ViewResult result;
    if (const auto problem = runSelection(store, selection, result)) return failure(self, *problem);

    ledger::EntryList list;
    list.fill(std::move(result.rows));
    const output::SpreadsheetExport exporter(list, {ledger::totalText(result.totals.income),
                                                    ledger::totalText(result.totals.expense),
                                                    ledger::totalText(result.totals.balance())});
    const output::SpreadsheetExport::Result written =
        exporter.save(std::filesystem::path(std::u8string(xls->begin(), xls->end())));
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
