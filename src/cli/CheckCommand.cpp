#include "cli/Arguments.h"
#include "cli/Command.h"
#include "cli/ValueText.h"
#include "store/FileCheck.h"

#include <iostream>

namespace lumo::cli {
namespace {

// Validates a record file and its memo file without changing them: one finding a line, and exit
// code 1 when any finding is an error.
int runCheck(const Command& self, const std::vector<std::string>& args)
{
    Arguments a;
    if (!a.parse(args, {"--password"}, {})) return usageError(self, a.error());
    if (a.positionals().size() != 1)
        return usageError(self, a.positionals().empty() ? "FILE is missing" : "too many arguments");

    store::FileCheck check(a.positionals()[0], storeText(a.value("--password").value_or("")));
    const std::vector<store::FileCheck::Finding> findings = check.run();
    for (const auto& f : findings)
        std::cout << store::FileCheck::severityName(f.severity) << ": " << f.message << '\n';
    return store::FileCheck::hasErrors(findings) ? kExitFailure : kExitOk;
}

} // namespace

const Command& checkCommand()
{
    static const Command command{"check", "FILE [--password P]",
                                 "validate a record file and its memo file without changing them", &runCheck};
    return command;
}

} // namespace lumo::cli
