#include "app/EntryEditor.h"
#include "cli/Arguments.h"
#include "cli/CliPrompter.h"
#include "cli/Command.h"
#include "cli/EntryOutput.h"
#include "data/Patience.h"
#include "data/Schema.h"
#include "store/ErrorCode.h"

#include <algorithm>
#include <charconv>
#include <iostream>
#include <optional>
#include <sstream>

namespace lumo::cli {
namespace {

// Rewrites the entry of one row through the modify window's core. The form starts from the row as
// the window shows it, so an option left out keeps the entry's current value.
int runModify(const Command& self, const std::vector<std::string>& args)
{
    std::vector<std::string_view> options = kEntryOptions;
    options.push_back("--data");
    Arguments a;
    if (!a.parse(args, options, {"--id"})) return usageError(self, a.error());
    // With --id the number is the entry's record id, which another user's deletes do not change.
    const bool byId = a.has("--id");
    const std::optional<std::string> dir = runFolder(self, a);
    if (!dir) return kExitFailure;
    const std::vector<std::string>& p = a.positionals();
    if (p.empty()) return usageError(self, "ROW-DATA is missing");
    if (p.size() > 1) return usageError(self, "unexpected argument " + p[1]);
    std::int32_t rowData = 0;
    const auto [end, ec] = std::from_chars(p[0].data(), p[0].data() + p[0].size(), rowData);
    if (ec != std::errc() || end != p[0].data() + p[0].size())
        return usageError(self, "ROW-DATA must be a whole number, not \"" + p[0] + "\"");
    // Checked before the file is read, so that a bad option leaves the file untouched.
    app::EntryForm unused;
    if (const auto problem = applyEntryOptions(a, unused)) return usageError(self, *problem);

    store::RecordStore store;
    if (const auto problem = openEntryFile(store, *dir)) return failure(self, *problem);

    // The row the window would show for that record, read from the record alone.
    std::string problem;
    const std::optional<ledger::EntryRow> row = readEntryRow(store, rowData, byId, &problem);
    if (!problem.empty()) return failure(self, problem);
    if (!row)
        return failure(self,
                       std::string(byId ? "no entry has the id " : "no entry has the row data ") + p[0]);

    // The form the modify window would open with, then the options given.
    app::EntryForm form = app::formOf(*row);
    applyEntryOptions(a, form);

    // Notices wait in a buffer: they are the reason of a refusal and then belong on stderr.
    std::ostringstream notices;
    CliPrompter prompter(notices, std::cerr);
    app::EntryEditor editor(store, *dir, prompter);
    app::Lookups lookups;
    editor.openLookups(&lookups);
    // The window offers the people of the party file, and the row's own person.
    if (form.person != row->cell(ledger::Column::Person) &&
        std::find(lookups.people.begin(), lookups.people.end(), form.person) == lookups.people.end())
        return failure(self, kUnknownPerson);
    const app::EntryEditor::ModifyResult result = editor.modify(form, *row);
    if (!result.written) {
        std::cerr << notices.str();
        return kExitFailure;
    }
    const bool allKept = result.added.notKept.empty();
    (allKept ? std::cout : std::cerr) << notices.str();
    std::cout << rowLine(result.row) << '\n';
    return allKept ? kExitOk : kExitNotKept;
}

} // namespace

const Command& modifyCommand()
{
    static const Command command{
        "modify",
        "[--data DIR] [--id] ROW-DATA|ID [--date D] [--person P] [--type T] [--amount A] "
        "[--category C] [--counterparty X] [--note N]",
        "change an entry; an option left out keeps its value", &runModify};
    return command;
}

} // namespace lumo::cli
