#include "cli/Command.h"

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

} // namespace lumo::cli
