#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumo::cli {

class Arguments;

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1; // the command could not do its work
inline constexpr int kExitUsage = 2;   // the command line was wrong
inline constexpr int kExitNotKept = 3; // the entry was written, but a new category or counterparty
                                       // could not be kept in its lookup file (said on stderr)

// One subcommand of lumo-cli. Each command lives in its own file and hands out its entry through a
// function declared below; main keeps the table.
struct Command
{
    std::string_view name;
    std::string_view arguments; // what follows the name, e.g. "FILE [--password P]"
    std::string_view summary;   // one line
    int (*run)(const Command& self, const std::vector<std::string>& args);
};

// Writes the problem and the command's usage line to stderr; returns kExitUsage.
int usageError(const Command& command, std::string_view problem);
// Writes "lumo-cli NAME: message" to stderr; returns kExitFailure.
int failure(const Command& command, std::string_view message);
// The run folder a command works on: its --data DIR as given, else the one the windows would use
// (beside lumo-cli when it can write there or finds a data folder it can write, else the user's
// own). Nothing, once the reason is on stderr, when no folder can be used.
std::optional<std::string> runFolder(const Command& command, const Arguments& arguments);

const Command& initCommand();
const Command& dumpCommand();
const Command& checkCommand();
const Command& listCommand();
const Command& peopleCommand();
const Command& addCommand();
const Command& modifyCommand();
const Command& deleteCommand();
const Command& queryCommand();
const Command& yearsCommand();
const Command& statsCommand();
const Command& reportCommand();
const Command& backupCommand();
const Command& restoreCommand();
const Command& exportCommand();
const Command& printCommand();
const Command& importCommand();

} // namespace lumo::cli
