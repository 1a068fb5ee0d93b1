/*
 * Reads the query panel's conditions from the options and checks their dates before the entry file
 * opens. runQuery's rows and status then fill a ListState captioned as a query, and printListing
 * prints them as text or JSON.
 */
#include "cli/Arguments.h"
#include "cli/Command.h"
#include "cli/EntryOutput.h"
#include "ledger/AmountText.h"
#include "ledger/ListState.h"
#include "ledger/StatusTotals.h"
#include "stats/Query.h"
#include "store/ErrorCode.h"
#include "text/GbkCodec.h"

#include <array>
#include <iostream>
#include <optional>

namespace lumo::cli {
namespace {

// Runs the query panel's query and prints the list it leaves, as list prints a view.
int runQueryCommand(const Command& self, const std::vector<std::string>& args)
{
    Arguments a;
    if (!a.parse(args, {"--data", "--from", "--to", "--person", "--type", "--category", "--counterparty"},
                 {"--json"}))
        return usageError(self, a.error());
    if (!a.positionals().empty()) return usageError(self, "unexpected argument " + a.positionals()[0]);
    const std::optional<std::string> dir = runFolder(self, a);
    if (!dir) return kExitFailure;

    stats::QueryConditions conditions;
    // Reads --from, --to and the filters into the conditions; a bad value is a usage error.
    if (const auto problem = readQueryConditions(a, conditions)) return usageError(self, *problem);
    // A date refusal is a failure carrying the panel's title and text, not a usage error.
    if (const auto refusal = stats::checkQueryDates(conditions))
        return failure(self, refusal->title + " " + refusal->text);

    store::RecordStore store;
    if (const auto problem = openEntryFile(store, *dir)) return failure(self, *problem);
    const auto storeFailure = [&] {
        return failure(self, std::string(store::errorMessage(store.lastError())));
    };
    stats::ViewResult result = stats::runQuery(store, data::DataFile::Entry, conditions);
    // runQuery reports a read failure only through the store's last error.
    if (store.lastError() != 0) return storeFailure();
    ledger::ListState state;
    state.showView(std::move(result.rows), stats::queryCaption());
    state.setStatus(result.status);
    // There are no sort options here, so rows print in the order runQuery returned them.
    printListing("query", state, a.has("--json"));
    return kExitOk;
}

} // namespace

const Command& queryCommand()
{
    static const Command command{"query",
                                 "[--data DIR] --from YYYY-MM-DD --to YYYY-MM-DD [--person P] [--type T] "
                                 "[--category C] [--counterparty X] [--json]",
                                 "print the entries a query finds with their totals", &runQueryCommand};
    return command;
}

} // namespace lumo::cli
