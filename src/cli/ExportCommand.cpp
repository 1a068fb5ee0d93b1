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

// Writes the rows a period view shows, with the statistics panel's totals, into a ".xls" workbook.
int runExport(const Command& self, const std::vector<std::string>& args)
{
    Arguments a;
    if (!a.parse(args, {"--data", "--xls", "--view", "--today"}, {})) return usageError(self, a.error());
    if (!a.positionals().empty()) return usageError(self, "unexpected argument " + a.positionals()[0]);
    const std::optional<std::string> dir = a.value("--data");
    if (!dir) return usageError(self, "--data DIR is missing");
    const std::optional<std::string> xls = a.value("--xls");
    if (!xls || xls->empty()) return usageError(self, "--xls FILE is missing");

    ViewOptions view;
    if (const auto problem = readViewOptions(a, view)) return usageError(self, *problem);

    store::RecordStore store;
    if (const auto problem = openEntryFile(store, *dir)) return failure(self, *problem);
    stats::ViewResult result = stats::runView(store, view.period, view.clock->now());
    if (store.lastError() != 0) return failure(self, std::string(store::errorMessage(store.lastError())));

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
    static const Command command{"export", "--data DIR --xls FILE [--view V] [--today DATE]",
                                 "write the entry list of a period with its totals into a .xls file",
                                 &runExport};
    return command;
}

} // namespace lumo::cli
