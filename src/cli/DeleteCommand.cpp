#include "app/TickedDeletion.h"
#include "cli/Arguments.h"
#include "cli/CliPrompter.h"
#include "cli/Command.h"
#include "cli/EntryOutput.h"
#include "stats/PeriodView.h"
#include "store/ErrorCode.h"

#include <charconv>
#include <iostream>
#include <optional>
#include <set>

namespace lumo::cli {
namespace {

// Deletes entries as the main window deletes its ticked rows: every entry is listed, the rows with
// the given row data are ticked, and the deletion runs on them. The deleted rows are printed.
int runDelete(const Command& self, const std::vector<std::string>& args)
{
    Arguments a;
    if (!a.parse(args, {"--data"}, {"--id"})) return usageError(self, a.error());
    // With --id the numbers are the entries' record ids, which another user's deletes do not change.
    const bool byId = a.has("--id");
    const std::optional<std::string> dir = a.value("--data");
    if (!dir) return usageError(self, "--data DIR is missing");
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
    stats::ViewResult all = stats::runView(store, data::DataFile::Entry, stats::Period::All, 0);
    if (store.lastError() != 0) return failure(self, std::string(store::errorMessage(store.lastError())));
    ledger::ListState state;
    state.showView(std::move(all.rows), {});
    ledger::EntryList& list = state.list();

    // Every row data must name a row before anything is ticked, so that a typo deletes nothing.
    std::vector<ledger::EntryRow> deleted;
    for (const std::int32_t value : wanted) {
        bool found = false;
        for (std::size_t i = 0; i < list.size() && !found; ++i) {
            if ((byId ? list.row(i).recordId : list.row(i).rowData) != value) continue;
            list.setChecked(i, true);
            deleted.push_back(list.row(i));
            found = true;
        }
        if (!found)
            return failure(self, std::string(byId ? "no entry has the id " : "no entry has the row data ") +
                                     std::to_string(value) + "; nothing deleted");
    }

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
    static const Command command{"delete", "--data DIR [--id] ROW-DATA|ID...",
                                 "delete the entries of the rows with these row data (or record ids)",
                                 &runDelete};
    return command;
}

} // namespace lumo::cli
