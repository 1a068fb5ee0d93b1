#pragma once

#include "data/Patience.h"
#include "data/Prompter.h"
#include "data/UseFile.h"
#include "store/RecordStore.h"

#include <optional>
#include <string>
#include <vector>

namespace lumo::app {

// The people whose money is recorded, in the party file. While the settings window is shown the
// party file is open and current; its current record is the person on show. Every call works on
// that file whichever file another window made current meanwhile, and leaves current the file it
// found. Names are GBK.
class People
{
public:
    People(store::RecordStore& store, std::string runDir, data::Prompter& prompter)
        : m_store(store), m_runDir(std::move(runDir)), m_prompter(prompter)
    {
    }

    // Makes the party file when it is missing and opens it; it becomes current. False (the message
    // shown) when it can be neither made nor opened.
    bool open();
    // Closes the party file, if this object opened it, and makes the file current before open
    // (the entry file, in the running program) current again.
    void close();
    bool isOpen() const { return m_party.has_value(); }

    // Every person's name, in record order.
    std::vector<std::string> names();
    // Opens the party file, reads every name and closes it again: for a window's selector. Nothing
    // when the file can be neither made nor opened (the message shown).
    std::vector<std::string> namesOnce();
    // Puts the person on show: the first record with that name becomes the current record. Gives
    // the person's gender, or nothing when no record has the name.
    std::optional<std::string> show(const std::string& name);

    // Adds a person after the checks: a name that is empty as typed is refused, every blank is
    // removed from it, and a name already present is refused. Gives the stored name when added.
    std::optional<std::string> add(const std::string& typedName, const std::string& gender);
    // Deletes the person on show after the question; false when the user declined or nothing was
    // deleted. With no person on show (the last show found nobody) nothing is deleted, rather than
    // whichever record the search left current.
    bool removeShown();

private:
    store::RecordStore& m_store;

    data::PatientStore m_patient{m_store}; // what the windows and lumo-cli ask of it, tried patiently
    std::string m_runDir;
    data::Prompter& m_prompter;
    // While the file is open: it was opened by this object, and the file current before comes
    // back when it is closed.
    std::optional<data::UseFile> m_party;
    // Whether the last show found its person: only then is the current record that person's.
    bool m_shown = false;
};

} // namespace lumo::app
