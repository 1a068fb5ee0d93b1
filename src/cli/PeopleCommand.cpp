/*
 * Checks the arguments and converts any name to GBK before anything opens, and requires the data
 * folder to exist. app::People then opens the party file, one action runs on it, and the file is
 * closed. Names and genders are converted back to UTF-8 for output.
 */
#include "app/People.h"
#include "cli/Arguments.h"
#include "cli/CliPrompter.h"
#include "cli/Command.h"
#include "cli/EntryOutput.h"
#include "data/DataFiles.h"
#include "store/ErrorCode.h"
#include "text/GbkCodec.h"

#include <iostream>
#include <optional>

namespace lumo::cli {
namespace {

// Lists, adds and deletes the people of the party file through the settings window's core, which
// makes the party file when it is missing. The core's messages go through a CliPrompter.
int runPeople(const Command& self, const std::vector<std::string>& args)
{
    Arguments a;
    if (!a.parse(args, {"--data", "--gender"}, {})) return usageError(self, a.error());
    const std::optional<std::string> dir = runFolder(self, a);
    if (!dir) return kExitFailure;
    const std::vector<std::string>& p = a.positionals();
    if (p.empty()) return usageError(self, "the action (list, add or delete) is missing");
    const std::string& action = p[0];
    // wanted counts the positionals: list takes the action alone, while add and delete also take a
    // NAME, e.g. "add X" gives 2.
    const std::size_t wanted = action == "list" ? 1 : 2;
    if (action != "list" && action != "add" && action != "delete")
        return usageError(self, "unknown action \"" + action + "\"");
    if (p.size() < wanted) return usageError(self, "NAME is missing");
    if (p.size() > wanted) return usageError(self, "too many arguments");
    if (a.has("--gender") && action != "add") return usageError(self, "--gender belongs to add");

    std::string name;
    if (wanted == 2) {
        // A NAME that does not convert is refused before any file is touched.
        const std::optional<std::string> gbk = text::utf8ToGbk(p[1]);
        if (!gbk) return usageError(self, "NAME is not valid UTF-8");
        name = *gbk;
    }
    // The settings window offers these two, the first preselected.
    const std::string genderText = a.value("--gender").value_or("男");
    if (genderText != "男" && genderText != "女") return usageError(self, "--gender takes 男 or 女");

    // The core would only say that it could not make the file; name the real problem first.
    if (!folderExists(data::dataFolder(*dir)))
        return failure(self, "no data folder: " + data::dataFolder(*dir) + " (see lumo-cli init)");

    store::RecordStore store;
    CliPrompter prompter(std::cout, std::cerr);
    app::People people(store, *dir, prompter);
    // A failed open ends the command without a message of its own here.
    if (!people.open()) return kExitFailure;

    int code = kExitOk;
    if (action == "list") {
        // One line per person: the name, a tab, then the gender show gives, or nothing when it
        // gives none.
        for (const std::string& person : people.names())
            std::cout << text::gbkToUtf8(person) << '\t' << text::gbkToUtf8(people.show(person).value_or(""))
                      << '\n';
    } else if (action == "add") {
        // The name as add stored it is printed; an empty result means the add did not happen.
        if (const auto stored = people.add(name, text::gbk(genderText)))
            std::cout << text::gbkToUtf8(*stored) << '\n';
        else
            code = kExitFailure;
    } else if (const auto gender = people.show(name); !gender) {
        code = failure(self, "no person is named \"" + p[1] + "\"");
    } else if (!people.removeShown()) {
        code = failure(self, "\"" + p[1] + "\" could not be deleted: " +
                                 std::string(store::errorMessage(store.lastError())));
    } else {
        // The NAME is echoed as given, in UTF-8, with the gender read before the delete.
        std::cout << p[1] << '\t' << text::gbkToUtf8(*gender) << '\n';
    }
    // Reached after every action once open has succeeded.
    people.close();
    return code;
}

} // namespace

const Command& peopleCommand()
{
    static const Command command{"people", "[--data DIR] list|add NAME [--gender G]|delete NAME",
                                 "list, add or delete the people of the party file", &runPeople};
    return command;
}

} // namespace lumo::cli
