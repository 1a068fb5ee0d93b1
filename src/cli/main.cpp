#include "cli/Command.h"
#include "cli/CommandLine.h"
#include "store/OpenRepair.h"

#include <algorithm>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

namespace {

using lumo::cli::Command;

// The subcommands, in the order the usage lists them.
std::vector<const Command*> commands()
{
    return {&lumo::cli::initCommand(),   &lumo::cli::dumpCommand(),    &lumo::cli::checkCommand(),
            &lumo::cli::listCommand(),   &lumo::cli::peopleCommand(),  &lumo::cli::addCommand(),
            &lumo::cli::modifyCommand(), &lumo::cli::deleteCommand(),  &lumo::cli::queryCommand(),
            &lumo::cli::yearsCommand(),  &lumo::cli::statsCommand(),   &lumo::cli::reportCommand(),
            &lumo::cli::backupCommand(), &lumo::cli::restoreCommand(), &lumo::cli::exportCommand(),
            &lumo::cli::printCommand(),  &lumo::cli::importCommand()};
}

void printUsage(std::ostream& out)
{
    // Short usage lines get their summary beside them, long ones on the next line.
    constexpr std::size_t kColumn = 40;
    out << "usage: lumo-cli COMMAND [ARGUMENTS]\n       lumo-cli --help | --version\n\ncommands:\n";
    for (const Command* c : commands()) {
        const std::string head = std::string(c->name) + " " + std::string(c->arguments);
        if (head.size() < kColumn)
            out << "  " << head << std::string(kColumn - head.size(), ' ') << c->summary << '\n';
        else
            out << "  " << head << "\n  " << std::string(kColumn, ' ') << c->summary << '\n';
    }
    out << "\nWithout --data DIR a command works on the data folder beside lumo-cli when it can write\n"
           "there, else on the user's own (~/.local/share/lumo/data, or $XDG_DATA_HOME/lumo/data).\n";
}

} // namespace

int main(int argc, char** argv)
{
    // Everything is written through the C++ streams: unsynced with C's, they buffer a long listing
    // instead of handing every piece to stdio.
    std::ios::sync_with_stdio(false);
    lumo::cli::useUtf8Output();
    const std::vector<std::string> args = lumo::cli::commandLineArguments(argc, argv);
    if (args.empty()) {
        printUsage(std::cerr);
        return lumo::cli::kExitUsage;
    }
    if (args[0] == "help" || args[0] == "--help" || args[0] == "-h") {
        printUsage(std::cout);
        return lumo::cli::kExitOk;
    }
    if (args[0] == "--version") {
        std::cout << "lumo-cli " << LUMO_VERSION << '\n';
        return lumo::cli::kExitOk;
    }
    // A file put right on opening is said so, on stderr, so that scripts see it too.
    lumo::store::setRepairListener([](const std::string& path, const lumo::store::OpenRepair& repair) {
        std::cerr << "lumo-cli: repaired " << path << ": " << repair.describe() << '\n';
    });
    for (const Command* c : commands()) {
        if (c->name != args[0]) continue;
        try {
            return c->run(*c, std::vector<std::string>(args.begin() + 1, args.end()));
        } catch (const std::exception& e) {
            return lumo::cli::failure(*c, e.what());
        }
    }
    std::cerr << "lumo-cli: unknown command \"" << args[0] << "\"\n";
    printUsage(std::cerr);
    return lumo::cli::kExitUsage;
}
