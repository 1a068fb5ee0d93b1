/*
 * Account changes made against the user file: creating an administrator, changing the signed-in
 * account's password, and a privilege sign-in checked against fixed texts. Each change opens the
 * user file in a UseFile scope and runs its checks in a fixed order. A refusal shows one message
 * through the prompter, and the user file is closed before returning on every path after it
 * opened. The privilege sign-in never touches the store.
 */
#include "app/Accounts.h"

#include "data/DataFiles.h"
#include "data/Schema.h"
#include "data/UseFile.h"
#include "store/ErrorCode.h"
#include "text/GbkCodec.h"

namespace lumo::app {

using data::DataFile;

namespace {

const std::string kSuperAccount = "vetra";
const std::string kSuperPassword = "vetra";

} // namespace

// Called on each return path that follows a successful open of the user file.
void Accounts::closeUserFile()
{
    m_store.close(data::selectName(DataFile::User));
}

bool Accounts::createAdministrator(const std::string& account, const std::string& password,
                                   const std::string& confirm)
{
    // Without the user file the checks below would read the entry file instead: stop here.
    const data::UseFile user(m_store, m_runDir, DataFile::User);
    if (!user) {
        m_prompter.error("打开用户数据库失败: " + std::string(store::errorMessage(m_store.lastError())),
                         "错误:");
        return false;
    }
    // Shows the text with an Ok button, closes the user file and yields false, so each check below
    // returns in one line; the icon is Error unless given.
    const auto refuse = [&](const std::string& text, data::MessageIcon icon = data::MessageIcon::Error) {
        m_prompter.show(text, "错误:", icon, data::MessageButtons::Ok);
        closeUserFile();
        return false;
    };
    if (account.empty()) return refuse("输入用户名!");
    // Record 1 of the user file holds the super administrator's account; a new account equal to it
    // is refused with an Information icon rather than an Error.
    m_patient.goTo(1);
    const std::string first = m_patient.readField(data::field::account()).text();
    if (first == account)
        return refuse("“" + text::gbkToUtf8(first) + "”为超级管理员帐号, 不可用此用户名注册!",
                      data::MessageIcon::Information);
    if (password.empty()) return refuse("输入密码!");
    if (confirm != password) return refuse("两次输入的密码不一致!");
    // Added only once every check has passed; the order of checks decides which message shows,
    // e.g. an empty password with a different confirm reports only the empty password.
    m_patient.addRecord({account, password});
    closeUserFile();
    m_prompter.inform("创建管理员帐号成功!", "提示:");
    return true;
}

Accounts::PasswordChange Accounts::changePassword(const Session& session, const std::string& oldPassword,
                                                  const std::string& newPassword, const std::string& confirm)
{
    // Checked before the user file is opened, so this outcome needs no close and lets the caller
    // move the focus to the old-password edit.
    if (oldPassword.empty()) {
        m_prompter.inform("没有输入原始密码! ", "提示");
        return PasswordChange::OldPasswordMissing;
    }
    const data::UseFile user(m_store, m_runDir, DataFile::User);
    if (!user) {
        m_prompter.plain("840959684609492893");
        return PasswordChange::Refused;
    }
    const auto refuse = [&](const std::string& text) {
        m_prompter.error(text, "错误");
        closeUserFile();
        return PasswordChange::Refused;
    };
    // The search starts at the first record, so the first record whose account equals the
    // session's is the one changed; no match refuses without any message.
    m_store.goFirst();
    if (!m_patient.find(
            [&] { return m_store.readField(data::field::account()).text() == session.account; })) {
        closeUserFile();
        return PasswordChange::Refused;
    }
    // Read from the record the search stopped on, which stays current for the modify below.
    if (m_patient.readField(data::field::password()).text() != oldPassword) return refuse("原始密码错误! ");
    if (newPassword.empty()) return refuse("密码不能为空! ");
    if (confirm != newPassword) return refuse("两次密码输入不一至! ");
    // An empty Value leaves the stored account as it is; only the password field is written.
    if (!m_patient.modifyRecord({store::Value(), newPassword})) {
        m_prompter.plain("失败!  未知原因!");
        closeUserFile();
        return PasswordChange::Refused;
    }
    m_prompter.inform("修改密码成功! ", "成功");
    closeUserFile();
    return PasswordChange::Changed;
}

bool Accounts::privilegeSignIn(const std::string& account, const std::string& password)
{
    // Both texts are compared byte for byte with no trimming; a mismatch shows one error and
    // yields false.
    if (account == kSuperAccount && password == kSuperPassword) return true;
    m_prompter.error("帐号或密码错误!", "错误:");
    return false;
}

} // namespace lumo::app
