#include "cli/Command.h"

#include "cli/Arguments.h"
#include "data/RunFolder.h"

#include <iostream>

namespace lumo::cli {

int usageError(const Command& command, std::string_view problem)
{
    std::cout.flush();
    std::cerr << "lumo-cli " << command.name << ": " << problem << "\n"
              << "usage: lumo-cli " << command.name << " " << command.arguments << "\n";
    return kExitUsage;
}

int failure(const Command& command, std::string_view message)
{
    std::cout.flush();
    std::cerr << "lumo-cli " << command.name << ": " << message << "\n";
    return kExitFailure;
}

std::optional<std::string> runFolder(const Command& command, const Arguments& arguments)
{
    if (std::optional<std::string> dir = arguments.value("--data")) return dir;
    const data::RunFolder chosen = data::defaultRunFolder(data::programFolder());
    if (!chosen.ok()) {
        failure(command, chosen.error);
        return std::nullopt;
    }
    return chosen.dir;
}

} // namespace lumo::cli
