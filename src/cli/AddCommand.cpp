#include "app/EntryEditor.h"
#include "cli/Arguments.h"
#include "cli/CliPrompter.h"
#include "cli/Command.h"
#include "cli/EntryOutput.h"

#include <algorithm>
#include <iostream>
#include <optional>
#include <sstream>

namespace lumo::cli {
namespace {

// Adds one entry through the add window's core, with its checks and messages; a new category or
// counterparty is stored in its lookup file as the window stores it.
int runAdd(const Command& self, const std::vector<std::string>& args)
{
    std::vector<std::string_view> options = kEntryOptions;
    options.push_back("--data");
    Arguments a;
    if (!a.parse(args, options, {})) return usageError(self, a.error());
    if (!a.positionals().empty()) return usageError(self, "unexpected argument " + a.positionals()[0]);
    const std::optional<std::string> dir = runFolder(self, a);
    if (!dir) return kExitFailure;
    // The counterparty may stay empty, as in the window; every other box must be given.
    for (const std::string_view option : kEntryOptions)
        if (option != "--counterparty" && !a.has(option))
            return usageError(self, std::string(option) + " is missing");
    app::EntryForm form;
    if (const auto problem = applyEntryOptions(a, form)) return usageError(self, *problem);

    store::RecordStore store;
    if (const auto problem = openEntryFile(store, *dir)) return failure(self, *problem);

    // Notices wait in a buffer: they are the reason of a refusal and then belong on stderr.
    std::ostringstream notices;
    CliPrompter prompter(notices, std::cerr);
    app::EntryEditor editor(store, *dir, prompter);
    app::Lookups lookups;
    editor.openLookups(&lookups);
    // The window offers only the people of the party file.
    if (std::find(lookups.people.begin(), lookups.people.end(), form.person) == lookups.people.end())
        return failure(self, kUnknownPerson);
    const std::optional<app::EntryEditor::AddResult> added = editor.add(form);
    if (!added) {
        std::cerr << notices.str();
        return kExitFailure;
    }
    const bool allKept = added->added.notKept.empty();
    (allKept ? std::cout : std::cerr) << notices.str();
    std::cout << added->recordNumber << '\n' << rowLine(added->row) << '\n';
    return allKept ? kExitOk : kExitNotKept;
}

} // namespace

const Command& addCommand()
{
    static const Command command{"add",
                                 "[--data DIR] --date YYYY-MM-DD --person P --type 支出|收入 --amount A "
                                 "--category C [--counterparty X] --note N",
                                 "add an entry; prints its record number and its row", &runAdd};
    return command;
}

} // namespace lumo::cli
