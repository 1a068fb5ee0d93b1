#pragma once

#include "data/Prompter.h"
#include "store/RecordStore.h"

#include <string>
#include <vector>

namespace lumo::app {

// The names the query panel's lookup lists start with (GBK), in record order.
struct Lookups
{
    std::vector<std::string> people;
    std::vector<std::string> categories;
    std::vector<std::string> counterparties;
};

// The record files of the working state: the entry file open for the whole run, the lookup
// files read when the main window is prepared, and everything closed at the end.
class MainFiles
{
public:
    MainFiles(store::RecordStore& store, std::string runDir, data::Prompter& prompter)
        : m_store(store), m_runDir(std::move(runDir)), m_prompter(prompter)
    {
    }

    // Creates the entry file when missing and opens it for the run; reads the people (when the
    // party file exists), creates the category and counterparty files when missing and reads
    // them; leaves the entry file current. False when the program must end (the message has been
    // shown).
    bool prepare(Lookups* lookups);

    // Whether the party file exists (the main window asks for people while it does not).
    bool partyFileExists() const;

    // Closes every record file, in the order the program has always closed them.
    void closeAll();

private:
    store::RecordStore& m_store;
    std::string m_runDir;
    data::Prompter& m_prompter;
};

} // namespace lumo::app
