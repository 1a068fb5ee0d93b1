#include "backup/Backup.h"
#include "backup/BackupPaths.h"
#include "cli/Arguments.h"
#include "cli/CliPrompter.h"
#include "cli/Command.h"
#include "cli/EntryOutput.h"
#include "data/Clock.h"
#include "data/DataFiles.h"
#include "store/RecordStore.h"

#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace lumo::cli {
namespace {

bool fileExists(const std::string& utf8Path)
{
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::path(std::u8string(utf8Path.begin(), utf8Path.end())),
                                   ec);
}

// Copies the entry file to the dated backup file, in the folder given or in the default folder of
// the day, as the backup window does. The command line asks no one, so an existing backup file is
// replaced only when --yes says so. The messages of the backup go to stderr; stdout gets only the
// path of the backup file written.
int runBackup(const Command& self, const std::vector<std::string>& args)
{
    Arguments a;
    if (!a.parse(args, {"--data", "--to", "--today"}, {"--yes"})) return usageError(self, a.error());
    if (!a.positionals().empty()) return usageError(self, "unexpected argument " + a.positionals()[0]);
    const std::optional<std::string> dir = runFolder(self, a);
    if (!dir) return kExitFailure;

    std::unique_ptr<data::Clock> clock = std::make_unique<data::SystemClock>();
    if (const auto todayText = a.value("--today")) {
        const std::optional<double> day = parseDay(*todayText);
        if (!day)
            return usageError(self, "--today needs a real date as YYYY-MM-DD, not \"" + *todayText + "\"");
        clock = std::make_unique<data::FixedClock>(*day);
    }
    if (!folderExists(data::dataFolder(*dir)))
        return failure(self, "no data folder: " + data::dataFolder(*dir) + " (see lumo-cli init)");

    const std::string dated = backup::datedName(clock->now());
    const std::string folder = a.value("--to").value_or(backup::defaultBackupFolder(*dir, dated));
    const std::string target = backup::backupFilePath(backup::normalizedPath(folder), dated);
    if (!a.has("--yes") && !backup::normalizedPath(folder).empty() && fileExists(target))
        return failure(self, "the backup file " + target + " exists and was kept (--yes replaces it)");

    store::RecordStore store;
    CliPrompter prompter(std::cerr, std::cerr);
    switch (backup::Backup(store, *dir, prompter).backUp(folder, dated)) {
    case backup::Backup::Outcome::Done: std::cout << target << '\n'; return kExitOk;
    case backup::Backup::Outcome::Declined:
        return failure(self, "the backup file " + target + " exists and was kept");
    case backup::Backup::Outcome::Failed: break;
    }
    return kExitFailure;
}

} // namespace

const Command& backupCommand()
{
    static const Command command{"backup", "[--data DIR] [--to FOLDER] [--today DATE] [--yes]",
                                 "copy the entry file to a dated backup file and print its path", &runBackup};
    return command;
}

} // namespace lumo::cli
