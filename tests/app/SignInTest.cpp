// The first-run work of the sign-in window and the sign-in check.

#include "app/SignIn.h"
#include "AppFixture.h"

#include <filesystem>

using namespace lumo;
using data::DataFile;
using data::MessageButtons;
using data::MessageIcon;
using text::gbk;

namespace {

class SignInTest : public test::AppTest
{
protected:
    app::SignIn signIn{store, run.str(), prompter};
};

} // namespace

TEST_F(SignInTest, FirstRunMakesTheUserFileWithAdmin)
{
    std::optional<std::string> first;
    ASSERT_TRUE(signIn.prepare(&first));
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_EQ(first, "admin");
    EXPECT_EQ(currentName(), "用户库");
    EXPECT_EQ(store.recordCount(), 1);
    ASSERT_TRUE(store.goTo(1));
    EXPECT_EQ(store.readField(data::field::password()).text(), "ormib");
    // The file carries the file password.
    store.close();
    EXPECT_FALSE(store.open(path(DataFile::User)));
    EXPECT_EQ(store.lastError(), store::err::WrongPassword);
}

TEST_F(SignInTest, LaterRunsShowTheFirstRecordsAccount)
{
    addAccounts({{"zhang", "1"}});
    // Record 1 changed by hand: the prefilled account follows it, nothing is recreated.
    ASSERT_TRUE(data::openDataFile(store, run.str(), DataFile::User));
    ASSERT_TRUE(store.goTo(1));
    ASSERT_TRUE(store.modifyRecord({gbk("王五")}));
    store.close();
    std::optional<std::string> first;
    ASSERT_TRUE(signIn.prepare(&first));
    EXPECT_EQ(first, gbk("王五"));
    EXPECT_EQ(store.recordCount(), 2);
}

TEST_F(SignInTest, AnEmptyUserFilePrefillsNothingAndRefusesEveryone)
{
    data::makeDataFolder(run.str());
    ASSERT_TRUE(store.create(path(DataFile::User), data::schema(DataFile::User)));
    ASSERT_TRUE(store.open(path(DataFile::User)));
    ASSERT_TRUE(store.setPassword(data::kFilePassword));
    store.close();
    std::optional<std::string> first = "x";
    ASSERT_TRUE(signIn.prepare(&first));
    EXPECT_FALSE(first);
    EXPECT_FALSE(signIn.check({"", ""}));
    EXPECT_EQ(prompter.take(), (test::RecordingPrompter::Message{
                                   "帐号或密码错误! ", "错误:", MessageIcon::Error, MessageButtons::Ok}));
}

TEST_F(SignInTest, TheCheckComparesExactly)
{
    addAccounts({{"bob", "one"}, {"bob", "two"}, {"李四", "密码"}});
    std::optional<std::string> first;
    ASSERT_TRUE(signIn.prepare(&first));
    struct Case
    {
        const char* account;
        const char* password;
        bool accepted;
    };
    const Case cases[] = {
        {"admin", "ormib", true},   {"bob", "one", true},      {"bob", "two", true},
        {"李四", "密码", true},     {"Admin", "ormib", false}, {"admin ", "ormib", false},
        {"admin", " ormib", false}, {"bob", "three", false},   {"", "", false},
        {"admin", "", false},
    };
    for (const Case& c : cases) {
        const bool accepted = signIn.check({gbk(c.account), gbk(c.password)});
        EXPECT_EQ(accepted, c.accepted) << c.account << "/" << c.password;
        if (accepted) {
            EXPECT_TRUE(store.openFiles().empty()) << "the user file is closed at sign-in";
            ASSERT_TRUE(data::openDataFile(store, run.str(), DataFile::User));
        } else {
            EXPECT_EQ(prompter.take().text, "帐号或密码错误! ");
            EXPECT_EQ(currentName(), "用户库") << "the user file stays open for another try";
        }
    }
    EXPECT_TRUE(fatals.empty());
}

TEST_F(SignInTest, FilesThatCannotBeMadeOrOpenedEndTheProgram)
{
    // A data "folder" that is a file: the user file cannot be created.
    test::writeBytes(run.file("data"), {'x'});
    std::optional<std::string> first;
    EXPECT_FALSE(signIn.prepare(&first));
    EXPECT_EQ(prompter.take(), (test::RecordingPrompter::Message{"数据库创建失败!", "错误",
                                                                 MessageIcon::Error, MessageButtons::Ok}));
    std::filesystem::remove(run.file("data"));

    // A user file with another password.
    data::makeDataFolder(run.str());
    ASSERT_TRUE(store.create(path(DataFile::User), data::schema(DataFile::User)));
    ASSERT_TRUE(store.open(path(DataFile::User)));
    ASSERT_TRUE(store.setPassword("other"));
    store.close();
    EXPECT_FALSE(signIn.prepare(&first));
    EXPECT_EQ(prompter.take().text, "连接数据库失败! ");
    EXPECT_TRUE(store.openFiles().empty());
}
