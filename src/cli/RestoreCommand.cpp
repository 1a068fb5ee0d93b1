#include "backup/Backup.h"
#include "cli/Arguments.h"
#include "cli/CliPrompter.h"
#include "cli/Command.h"
#include "cli/EntryOutput.h"
#include "data/DataFiles.h"
#include "store/RecordStore.h"

#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace lumo::cli {
namespace {

// Puts a backup file in the place of the entry file after the checks of the restore window; a
// refused file leaves the entry file as it was.
int runRestore(const Command& self, const std::vector<std::string>& args)
{
    Arguments a;
    if (!a.parse(args, {"--data"}, {})) return usageError(self, a.error());
    const std::optional<std::string> dir = runFolder(self, a);
    if (!dir) return kExitFailure;
    if (a.positionals().size() != 1)
        return usageError(self, a.positionals().empty() ? "FILE is missing"
                                                        : "unexpected argument " + a.positionals()[1]);
    if (!folderExists(data::dataFolder(*dir)))
        return failure(self, "no data folder: " + data::dataFolder(*dir) + " (see lumo-cli init)");

    // The window restores with the entry file open; a missing or unreadable one is replaced all the
    // same, so failing to open it here is no reason to stop.
    store::RecordStore store;
    data::openDataFile(store, *dir, data::DataFile::Entry);
    CliPrompter prompter(std::cout, std::cerr);
    return backup::Backup(store, *dir, prompter).restore(a.positionals()[0]) ? kExitOk : kExitFailure;
}

} // namespace

const Command& restoreCommand()
{
    static const Command command{"restore", "[--data DIR] FILE",
                                 "replace the entry file with a backup file after checking it", &runRestore};
    return command;
}

} // namespace lumo::cli
