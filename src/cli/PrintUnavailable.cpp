#include "cli/Command.h"

namespace lumo::cli {
namespace {

// A build without Qt has no painter to lay out pages with.
int runPrint(const Command& self, const std::vector<std::string>&)
{
    return failure(self, "not available in this build (printing needs Qt)");
}

} // namespace

const Command& printCommand()
{
    static const Command command{"print", "--data DIR --pdf FILE [--view V] [--today DATE] [query options]",
                                 "not available in this build", &runPrint};
    return command;
}

} // namespace lumo::cli
