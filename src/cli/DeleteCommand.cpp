#include "app/TickedDeletion.h"
#include "cli/Arguments.h"
#include "cli/CliPrompter.h"
#include "cli/Command.h"
#include "cli/EntryOutput.h"
#include "store/ErrorCode.h"

#include <charconv>
#include <iostream>
#include <optional>
#include <set>

namespace lumo::cli {
namespace {

// Deletes entries as the main window deletes its ticked rows: the rows of the given row data are
// read from their records alone and ticked, and the deletion runs on them. The deleted rows are
// printed.
int runDelete(const Command& self, const std::vector<std::string>& args)
{
    Arguments a;
    if (!a.parse(args, {"--data"}, {"--id"})) return usageError(self, a.error());
    // With --id the numbers are the entries' record ids, which another user's deletes do not change.
    const bool byId = a.has("--id");
    const std::optional<std::string> dir = runFolder(self, a);
    if (!dir) return kExitFailure;
    if (a.positionals().empty()) return usageError(self, "ROW-DATA is missing");
    std::set<std::int32_t> wanted;
    for (const std::string& text : a.positionals()) {
        std::int32_t value = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec != std::errc() || end != text.data() + text.size())
            return usageError(self, "ROW-DATA must be a whole number, not \"" + text + "\"");
        wanted.insert(value);
    }

    store::RecordStore store;
    if (const auto problem = openEntryFile(store, *dir)) return failure(self, *problem);
    // Every row data must name an entry before anything is ticked, so that a typo deletes nothing.
    std::vector<ledger::EntryRow> deleted;
    for (const std::int32_t value : wanted) {
        std::string problem;
        std::optional<ledger::EntryRow> row = readEntryRow(store, value, byId, &problem);
        if (!problem.empty()) return failure(self, problem);
        if (!row)
            return failure(self, std::string(byId ? "no entry has the id " : "no entry has the row data ") +
                                     std::to_string(value) + "; nothing deleted");
        row->checked = true;
        deleted.push_back(std::move(*row));
    }
    ledger::ListState state;
    state.showView(deleted, {});

    CliPrompter prompter(std::cout, std::cerr);
    app::TickedDeletion deletion(store, prompter);
    const app::TickedDeletion::Result result = deletion.run(state);
    if (result.refillNeeded || !result.deleted) return kExitFailure;
    for (const ledger::EntryRow& row : deleted)
        std::cout << rowLine(row) << '\n';
    return kExitOk;
}

} // namespace

const Command& deleteCommand()
{
    static const Command command{"delete", "[--data DIR] [--id] ROW-DATA|ID...",
                                 "delete the entries of the rows with these row data (or record ids)",
                                 &runDelete};
    return command;
}

} // namespace lumo::cli
