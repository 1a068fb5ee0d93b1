// Creating administrators, changing the password and the privilege sign-in.

#include "app/Accounts.h"
#include "AppFixture.h"
#include "app/SignIn.h"

using namespace lumo;
using app::Accounts;
using data::DataFile;
using data::MessageButtons;
using data::MessageIcon;
using Message = test::RecordingPrompter::Message;
using text::gbk;

namespace {

class AccountsTest : public test::AppTest
{
protected:
    void SetUp() override { enterWorkingState(); }

    std::vector<std::pair<std::string, std::string>> accounts()
    {
        std::vector<std::pair<std::string, std::string>> all;
        EXPECT_TRUE(data::openDataFile(store, run.str(), DataFile::User));
        store.scan([&](const store::RecordView& r) {
            all.emplace_back(r.field(1).text(), r.field(2).text());
            return true;
        });
        store.close(data::selectName(DataFile::User));
        store.select("记录库");
        return all;
    }

    // After every account operation only the entry file is open, and it is current again.
    void expectUserFileClosed()
    {
        EXPECT_EQ(openNames(), std::vector<std::string>{"记录库"});
        EXPECT_EQ(currentName(), "记录库");
    }

    Accounts::PasswordChange change(const char* signedIn, const char* old, const char* fresh,
                                    const char* repeat)
    {
        return accounts_.changePassword({gbk(signedIn), ""}, gbk(old), gbk(fresh), gbk(repeat));
    }

    Accounts accounts_{store, run.str(), prompter};
};

} // namespace

TEST_F(AccountsTest, CreateAdministratorChecksInOrder)
{
    struct Case
    {
        const char* account;
        const char* password;
        const char* repeat;
        Message message;
    };
    const Case refused[] = {
        {"", "", "", {"输入用户名!", "错误:", MessageIcon::Error, MessageButtons::Ok}},
        {"", "pw", "pw", {"输入用户名!", "错误:", MessageIcon::Error, MessageButtons::Ok}},
        {"admin",
         "",
         "x",
         {"“admin”为超级管理员帐号, 不可用此用户名注册!", "错误:", MessageIcon::Information,
          MessageButtons::Ok}},
        {"new", "", "", {"输入密码!", "错误:", MessageIcon::Error, MessageButtons::Ok}},
        {"new", "a", "b", {"两次输入的密码不一致!", "错误:", MessageIcon::Error, MessageButtons::Ok}},
        {"new", "a", "a ", {"两次输入的密码不一致!", "错误:", MessageIcon::Error, MessageButtons::Ok}},
    };
    for (const Case& c : refused) {
        EXPECT_FALSE(accounts_.createAdministrator(gbk(c.account), gbk(c.password), gbk(c.repeat)))
            << c.account;
        EXPECT_EQ(prompter.take(), c.message) << c.account;
        expectUserFileClosed();
    }
    EXPECT_EQ(accounts().size(), 1u);

    // Letter case matters, and an existing name other than record 1's is added again.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(
            accounts_.createAdministrator("Admin", "pw" + std::to_string(i), "pw" + std::to_string(i)));
        EXPECT_EQ(prompter.take(),
                  (Message{"创建管理员帐号成功!", "提示:", MessageIcon::Information, MessageButtons::Ok}));
        expectUserFileClosed();
    }
    const auto all = accounts();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[1], (std::pair<std::string, std::string>{"Admin", "pw0"}));
    EXPECT_EQ(all[2], (std::pair<std::string, std::string>{"Admin", "pw1"}));
    EXPECT_TRUE(fatals.empty());
}

TEST_F(AccountsTest, TheSuperAdministratorIsWhoeverRecordOneIs)
{
    ASSERT_TRUE(data::openDataFile(store, run.str(), DataFile::User));
    ASSERT_TRUE(store.goTo(1));
    ASSERT_TRUE(store.modifyRecord({gbk("主人")}));
    store.close(data::selectName(DataFile::User));
    store.select("记录库");
    EXPECT_FALSE(accounts_.createAdministrator(gbk("主人"), "x", "x"));
    EXPECT_EQ(prompter.take().text, "“主人”为超级管理员帐号, 不可用此用户名注册!");
    EXPECT_TRUE(accounts_.createAdministrator("admin", "x", "x"));
}

TEST_F(AccountsTest, LongTextsAreStoredCutTo20Bytes)
{
    const std::string account = "abcdefghijklmnopqrstuvwxy"; // 25 bytes
    const std::string password = "0123456789012345678901234";
    ASSERT_TRUE(accounts_.createAdministrator(account, password, password));
    const auto all = accounts();
    EXPECT_EQ(all.back(),
              (std::pair<std::string, std::string>{account.substr(0, 20), password.substr(0, 20)}));

    app::SignIn signIn(store, run.str(), prompter);
    ASSERT_TRUE(data::openDataFile(store, run.str(), DataFile::User));
    EXPECT_FALSE(signIn.check({account, password}));
    EXPECT_TRUE(signIn.check({account.substr(0, 20), password.substr(0, 20)}));
}

TEST_F(AccountsTest, AMissingUserFileStopsCreationWithAClearMessage)
{
    std::filesystem::remove(std::filesystem::u8path(path(DataFile::User)));
    EXPECT_FALSE(accounts_.createAdministrator("new", "a", "a"));
    const Message m = prompter.take();
    EXPECT_EQ(m.text.rfind("打开用户数据库失败", 0), 0u) << m.text;
    EXPECT_EQ(m.icon, MessageIcon::Error);
    EXPECT_TRUE(fatals.empty()) << "nothing was read from the entry file";
    EXPECT_EQ(openNames(), std::vector<std::string>{"记录库"});
}

TEST_F(AccountsTest, ChangePasswordChecksInOrder)
{
    EXPECT_EQ(change("admin", "", "", ""), Accounts::PasswordChange::OldPasswordMissing);
    EXPECT_EQ(prompter.take(),
              (Message{"没有输入原始密码! ", "提示", MessageIcon::Information, MessageButtons::Ok}));
    expectUserFileClosed();

    struct Case
    {
        const char* old;
        const char* fresh;
        const char* repeat;
        const char* message;
    };
    const Case refused[] = {
        {"wrong", "n", "n", "原始密码错误! "},
        {"ORMIB", "n", "n", "原始密码错误! "},
        {"ormib", "", "", "密码不能为空! "},
        {"ormib", "n", "m", "两次密码输入不一至! "},
    };
    for (const Case& c : refused) {
        EXPECT_EQ(change("admin", c.old, c.fresh, c.repeat), Accounts::PasswordChange::Refused);
        EXPECT_EQ(prompter.take(), (Message{c.message, "错误", MessageIcon::Error, MessageButtons::Ok}));
        expectUserFileClosed();
    }

    // An account that is not in the file: nothing happens, silently.
    EXPECT_EQ(change("nobody", "x", "y", "y"), Accounts::PasswordChange::Refused);
    EXPECT_TRUE(prompter.messages.empty());
    expectUserFileClosed();

    EXPECT_EQ(change("admin", "ormib", "ormib", "ormib"),
              Accounts::PasswordChange::Changed); // same as before
    EXPECT_EQ(prompter.take(),
              (Message{"修改密码成功! ", "成功", MessageIcon::Information, MessageButtons::Ok}));
    EXPECT_EQ(change("admin", "ormib", "新密码", "新密码"), Accounts::PasswordChange::Changed);
    prompter.take();
    expectUserFileClosed();
    EXPECT_EQ(accounts().front(), (std::pair<std::string, std::string>{"admin", gbk("新密码")}));
}

TEST_F(AccountsTest, ChangePasswordTakesTheFirstRecordOfTheAccount)
{
    ASSERT_TRUE(accounts_.createAdministrator("twice", "first", "first"));
    ASSERT_TRUE(accounts_.createAdministrator("twice", "second", "second"));
    prompter.messages.clear();
    EXPECT_EQ(change("twice", "second", "x", "x"), Accounts::PasswordChange::Refused);
    EXPECT_EQ(prompter.take().text, "原始密码错误! ");
    EXPECT_EQ(change("twice", "first", "x", "x"), Accounts::PasswordChange::Changed);
    const auto all = accounts();
    EXPECT_EQ(all[1].second, "x");
    EXPECT_EQ(all[2].second, "second");
}

TEST_F(AccountsTest, AMissingUserFileStopsThePasswordChange)
{
    std::filesystem::remove(std::filesystem::u8path(path(DataFile::User)));
    EXPECT_EQ(change("admin", "ormib", "n", "n"), Accounts::PasswordChange::Refused);
    EXPECT_EQ(prompter.take(), (Message{"840959684609492893", "", MessageIcon::None, MessageButtons::Ok}));
    EXPECT_TRUE(fatals.empty());
}

TEST_F(AccountsTest, OnlyTheSuperAccountUnlocksRestoring)
{
    EXPECT_TRUE(accounts_.privilegeSignIn("vetra", "vetra"));
    EXPECT_TRUE(prompter.messages.empty());
    for (const auto& [account, password] : std::vector<std::pair<const char*, const char*>>{
             {"admin", "ormib"}, {"Vetra", "vetra"}, {"vetra", "vetra "}, {"", ""}}) {
        EXPECT_FALSE(accounts_.privilegeSignIn(account, password));
        EXPECT_EQ(prompter.take(),
                  (Message{"帐号或密码错误!", "错误:", MessageIcon::Error, MessageButtons::Ok}));
    }
}
