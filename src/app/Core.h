#pragma once

#include "app/Accounts.h"
#include "app/BillImport.h"
#include "app/EntryEditor.h"
#include "app/MainFiles.h"
#include "app/People.h"
#include "app/Session.h"
#include "app/SignIn.h"
#include "app/TickedDeletion.h"
#include "app/UndoHistory.h"
#include "backup/Backup.h"
#include "data/Clock.h"
#include "data/Prompter.h"
#include "store/RecordStore.h"

#include <string>

namespace lumo::app {

// The program's working core, held once for the whole run: the record store, the run folder
// beside the program, the clock and the message prompter, the sign-in texts and the record files
// of the working state. The services a window needs are made from these here, so that every one
// of them works on the same store and folder and speaks through the same prompter.
class Core
{
public:
    // Without a clock the system clock tells the time.
    Core(std::string runDir, data::Prompter& prompter, const data::Clock* clock = nullptr);
    Core(const Core&) = delete;
    Core& operator=(const Core&) = delete;

    store::RecordStore& store() { return m_store; }
    const std::string& runDir() const { return m_runDir; }
    data::Prompter& prompter() { return m_prompter; }
    Session& session() { return m_session; }
    MainFiles& files() { return m_files; }
    // The changes of the entry file made in this run, to undo and redo.
    UndoHistory& history() { return m_history; }
    // Today's date and time, as a day count.
    double today() const { return m_clock.now(); }

    Accounts accounts() { return Accounts(m_store, m_runDir, m_prompter); }
    SignIn signIn() { return SignIn(m_store, m_runDir, m_prompter); }
    People people() { return People(m_store, m_runDir, m_prompter); }
    EntryEditor entryEditor() { return EntryEditor(m_store, m_runDir, m_prompter, &m_history); }
    BillImport billImport() { return BillImport(m_store, m_runDir, &m_history); }
    TickedDeletion tickedDeletion() { return TickedDeletion(m_store, m_prompter, &m_history); }
    backup::Backup backup() { return backup::Backup(m_store, m_runDir, m_prompter); }

private:
    std::string m_runDir;
    data::Prompter& m_prompter;
    data::SystemClock m_systemClock;
    const data::Clock& m_clock;
    store::RecordStore m_store;
    Session m_session;
    MainFiles m_files;
    UndoHistory m_history{m_store, m_prompter};
};

} // namespace lumo::app
