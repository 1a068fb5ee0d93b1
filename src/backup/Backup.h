#pragma once

#include "data/Prompter.h"
#include "store/RecordStore.h"

#include <string>

namespace lumo::backup {

// Backing up the entry file to a dated file and putting such a copy back in its place. Both are
// plain copies of the whole file, made under the entry file's lock so that no change of another
// process runs meanwhile, and both are checked in full (every record whole, every id once) before
// they count. The backup file is written under a temporary name in its own folder and renamed
// into place; a restore puts the copy's records into the entry file as one change. Paths are
// UTF-8; messages go through the prompter.
class Backup
{
public:
    Backup(store::RecordStore& store, std::string runDir, data::Prompter& prompter)
        : m_store(store), m_runDir(std::move(runDir)), m_prompter(prompter)
    {
    }

    enum class Outcome
    {
        Done,     // "备份完毕! " has been shown
        Declined, // the existing backup file was kept; no message
        Failed,   // the reason has been shown
    };

    // Copies the entry file to the folder (every level created) as the dated name + ".edb",
    // asking first when that file exists. The data folder itself is refused.
    Outcome backUp(const std::string& folder, const std::string& dated);

    // Replaces the entry file with the backup file after checking that it opens with the file
    // password and holds the entry file's fields; the entry file itself is refused. The old entry
    // file is kept until the new one has opened and is put back if it does not. Whatever the
    // outcome, the entry file is open and current afterwards. True when "还原完毕! " was shown.
    bool restore(const std::string& file);

private:
    Outcome backupFailed(const std::string& reason);
    bool restoreFailed(const std::string& reason);
    // Opens the entry file when it is not open, and makes it the current file; false (with the
    // store's last error telling why) when it cannot.
    bool reopenEntryFile();
    // Why the file cannot stand in for the entry file; empty when it can.
    std::string restoreProblem(const std::string& file);
    // The first error a full check of the file finds (a torn record, an id used twice, ...);
    // empty when it is sound.
    static std::string checkProblem(const std::string& file);

    store::RecordStore& m_store;
    std::string m_runDir;
    data::Prompter& m_prompter;
};

} // namespace lumo::backup
