#pragma once

#include "app/Session.h"
#include "data/Patience.h"
#include "data/Prompter.h"
#include "store/RecordStore.h"

#include <string>

namespace lumo::app {

// Changes to the accounts of the user file after sign-in, and the privilege sign-in that unlocks
// restoring. Texts are GBK, exactly as typed: nothing is trimmed, and the store cuts texts longer
// than the 20-byte fields. The user file is opened and closed again by each change; the file
// current before (the entry file, in the running program) is current again afterwards.
class Accounts
{
public:
    Accounts(store::RecordStore& store, std::string runDir, data::Prompter& prompter)
        : m_store(store), m_runDir(std::move(runDir)), m_prompter(prompter)
    {
    }

    // Adds an administrator account. True when it was added (the window then closes). The user
    // file is closed again on every outcome.
    bool createAdministrator(const std::string& account, const std::string& password,
                             const std::string& confirm);

    enum class PasswordChange
    {
        Changed,            // the window closes
        OldPasswordMissing, // the focus goes to the old-password edit
        Refused,            // the message has been shown; the window stays
    };

    // Changes the password of the first record whose account is the signed-in account.
    PasswordChange changePassword(const Session& session, const std::string& oldPassword,
                                  const std::string& newPassword, const std::string& confirm);

    // The fixed super account that unlocks restoring; the user file is not consulted.
    bool privilegeSignIn(const std::string& account, const std::string& password);

private:
    void closeUserFile();

    store::RecordStore& m_store;

    data::PatientStore m_patient{m_store}; // what the windows and lumo-cli ask of it, tried patiently
    std::string m_runDir;
    data::Prompter& m_prompter;
};

} // namespace lumo::app
