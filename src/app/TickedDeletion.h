#pragma once

#include "app/UndoHistory.h"
#include "data/Patience.h"
#include "data/Prompter.h"
#include "ledger/ListState.h"
#include "store/RecordStore.h"

namespace lumo::app {

// Deletes the entries whose rows are ticked in the entry list from the entry file, after one
// question. The records are found by the ids their rows carry, marked and purged as one change;
// afterwards the rows left in the list are renumbered to the positions their records moved up to.
// An entry another process deleted first is said to be gone, and the list is filled again. The
// entries deleted go to the history, when there is one, to be undone.
class TickedDeletion
{
public:
    TickedDeletion(store::RecordStore& store, data::Prompter& prompter, UndoHistory* history = nullptr)
        : m_store(store), m_prompter(prompter), m_history(history)
    {
    }

    struct Result
    {
        // Records left the entry file, and the state's status totals no longer count them.
        bool deleted = false;
        // The file could not be changed as asked (the message has been shown): the list no longer
        // tells what the file holds, and the caller fills it again from the file.
        bool refillNeeded = false;
    };

    Result run(ledger::ListState& state);

private:
    store::RecordStore& m_store;
    data::PatientStore m_patient{m_store}; // what the windows and lumo-cli ask of it, tried patiently
    data::Prompter& m_prompter;
    UndoHistory* m_history;
};

} // namespace lumo::app
