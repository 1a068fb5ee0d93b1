#include "cli/Arguments.h"
#include "cli/Command.h"
#include "data/DataFiles.h"
#include "store/ErrorCode.h"
#include "store/PlatformFile.h"

#include <iostream>

namespace lumo::cli {
namespace {

// Prepares a run directory as the program does on its first start: the data folder, then the user
// file (with its first account), the entry file, the category file and the counterparty file, each
// only when missing. The party file is left out: the program makes it when its settings window
// first opens.
int runInit(const Command& self, const std::vector<std::string>& args)
{
    Arguments a;
    if (!a.parse(args, {}, {})) return usageError(self, a.error());
    if (a.positionals().size() != 1)
        return usageError(self, a.positionals().empty() ? "DIR is missing" : "too many arguments");
    const std::string& dir = a.positionals()[0];

    if (!data::makeDataFolder(dir)) return failure(self, "cannot create the folder " + data::dataFolder(dir));
    store::RecordStore store;
    for (const data::DataFile file : {data::DataFile::User, data::DataFile::Entry, data::DataFile::Category,
                                      data::DataFile::Counterparty}) {
        const std::string path = data::dataFilePath(dir, file);
        const bool existed = store::fileExists(path);
        if (!data::createIfMissing(store, dir, file))
            return failure(self, path + ": " + std::string(store::errorMessage(store.lastError())));
        // A file that is there must also open with the file password; one that does not is
        // damaged, not "present".
        if (existed) {
            if (!data::openDataFile(store, dir, file))
                return failure(self, "damaged: " + path + ": " +
                                         std::string(store::errorMessage(store.lastError())));
            store.close();
        }
        std::cout << (existed ? "already present: " : "created: ") << path << '\n';
    }
    return kExitOk;
}

} // namespace

const Command& initCommand()
{
    static const Command command{"init", "DIR", "create the data folder of DIR and the data files it lacks",
                                 &runInit};
    return command;
}

} // namespace lumo::cli
