#include "cli/Arguments.h"
#include "cli/Command.h"
#include "cli/EntryOutput.h"
#include "data/DataFiles.h"
#include "stats/YearlyStats.h"
#include "store/ErrorCode.h"
#include "store/RecordStore.h"

#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace lumo::cli {
namespace {

// The years the chart window offers: those of the entry file's dates, in first-occurrence order.
int runYears(const Command& self, const std::vector<std::string>& args)
{
    Arguments a;
    if (!a.parse(args, {"--data"}, {})) return usageError(self, a.error());
    if (!a.positionals().empty()) return usageError(self, "unexpected argument " + a.positionals()[0]);
    const std::optional<std::string> dir = runFolder(self, a);
    if (!dir) return kExitFailure;

    store::RecordStore store;
    if (const auto problem = openEntryFile(store, *dir)) return failure(self, *problem);
    const std::vector<int> years = stats::entryYears(store, data::DataFile::Entry);
    if (store.lastError() != 0)
        return failure(self, data::dataFilePath(*dir, data::DataFile::Entry) + ": " +
                                 std::string(store::errorMessage(store.lastError())));
    for (const int year : years)
        std::cout << year << '\n';
    return kExitOk;
}

} // namespace

const Command& yearsCommand()
{
    static const Command command{"years", "[--data DIR]",
                                 "print the years of the entry file in the order they first occur",
                                 &runYears};
    return command;
}

} // namespace lumo::cli
