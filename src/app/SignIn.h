#pragma once

#include "app/Session.h"
#include "data/Patience.h"
#include "data/Prompter.h"
#include "store/RecordStore.h"

#include <optional>
#include <string>

namespace lumo::app {

// The first-run work and the checks of the sign-in window.
class SignIn
{
public:
    SignIn(store::RecordStore& store, std::string runDir, data::Prompter& prompter)
        : m_store(store), m_runDir(std::move(runDir)), m_prompter(prompter)
    {
    }

    // Makes the data folder and, on first run, the user file with its first account; then opens
    // the user file, which stays current while the sign-in window is used. False when the program
    // must end (the message has been shown). *firstAccount receives the account of record 1 when
    // the file holds any record.
    bool prepare(std::optional<std::string>* firstAccount);

    // Looks for a record whose account and password equal the typed texts exactly. On success the
    // user file is closed; otherwise "帐号或密码错误! " is shown and the file stays open.
    bool check(const Session& typed);

private:
    store::RecordStore& m_store;
    data::PatientStore m_patient{m_store}; // what the windows and lumo-cli ask of it, tried patiently
    std::string m_runDir;
    data::Prompter& m_prompter;
};

} // namespace lumo::app
