// The record files of the working state: made and read when the main window is prepared, closed
// at the end.

#include "AppFixture.h"

#include <filesystem>

using namespace lumo;
using data::DataFile;
using text::gbk;

namespace {

class MainFilesTest : public test::AppTest
{
protected:
    app::MainFiles files{store, run.str(), prompter};

    void fill(DataFile file, const std::vector<const char*>& names)
    {
        ASSERT_TRUE(data::createIfMissing(store, run.str(), file));
        ASSERT_TRUE(data::openDataFile(store, run.str(), file));
        for (const char* n : names)
            ASSERT_TRUE(store.addRecord({gbk(n)}));
        store.close();
    }
};

} // namespace

TEST_F(MainFilesTest, FirstPreparationMakesEveryFileButTheParty)
{
    addAccounts({});
    app::Lookups lookups;
    ASSERT_TRUE(files.prepare(&lookups));
    EXPECT_TRUE(prompter.messages.empty());
    for (DataFile f : {DataFile::Entry, DataFile::Category, DataFile::Counterparty})
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::u8path(path(f))));
    EXPECT_FALSE(files.partyFileExists());
    EXPECT_EQ(openNames(), std::vector<std::string>{"记录库"});
    EXPECT_EQ(currentName(), "记录库");
    EXPECT_TRUE(lookups.people.empty() && lookups.categories.empty() && lookups.counterparties.empty());
}

TEST_F(MainFilesTest, LookupsComeInRecordOrder)
{
    addAccounts({});
    fill(DataFile::Party, {"张三", "李四"});
    fill(DataFile::Category, {"餐饮", "工资", "交通"});
    fill(DataFile::Counterparty, {"超市"});
    app::Lookups lookups;
    ASSERT_TRUE(files.prepare(&lookups));
    EXPECT_EQ(lookups.people, (std::vector<std::string>{gbk("张三"), gbk("李四")}));
    EXPECT_EQ(lookups.categories, (std::vector<std::string>{gbk("餐饮"), gbk("工资"), gbk("交通")}));
    EXPECT_EQ(lookups.counterparties, (std::vector<std::string>{gbk("超市")}));
    EXPECT_TRUE(files.partyFileExists());
    EXPECT_EQ(openNames(), std::vector<std::string>{"记录库"});
}

TEST_F(MainFilesTest, ALookupFileThatDoesNotOpenLeavesItsListEmpty)
{
    addAccounts({});
    fill(DataFile::Category, {"餐饮"});
    ASSERT_TRUE(data::openDataFile(store, run.str(), DataFile::Category));
    ASSERT_TRUE(store.setPassword("other"));
    store.close();
    app::Lookups lookups;
    ASSERT_TRUE(files.prepare(&lookups));
    EXPECT_TRUE(lookups.categories.empty());
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_EQ(currentName(), "记录库");
}

TEST_F(MainFilesTest, ADeletedLookupFileComesBackEmpty)
{
    addAccounts({});
    fill(DataFile::Category, {"餐饮"});
    fill(DataFile::Counterparty, {"超市"});
    std::filesystem::remove(std::filesystem::u8path(path(DataFile::Category)));
    app::Lookups lookups;
    ASSERT_TRUE(files.prepare(&lookups));
    EXPECT_TRUE(lookups.categories.empty());
    EXPECT_EQ(lookups.counterparties, std::vector<std::string>{gbk("超市")});
    files.closeAll();
    EXPECT_TRUE(data::openDataFile(store, run.str(), DataFile::Category))
        << "made again with the file password";
}

TEST_F(MainFilesTest, AnEntryFileThatCannotBeMadeOrOpenedEndsTheProgram)
{
    app::Lookups lookups;
    EXPECT_FALSE(files.prepare(&lookups)); // no data folder
    EXPECT_EQ(prompter.take().text, "数据库创建失败");

    addAccounts({});
    ASSERT_TRUE(data::createIfMissing(store, run.str(), DataFile::Entry));
    ASSERT_TRUE(data::openDataFile(store, run.str(), DataFile::Entry));
    ASSERT_TRUE(store.setPassword("other"));
    store.close();
    EXPECT_FALSE(files.prepare(&lookups));
    EXPECT_EQ(prompter.take().text, "打开数据库失败");
}

TEST_F(MainFilesTest, CloseAllClosesEveryFile)
{
    enterWorkingState();
    for (DataFile f : {DataFile::User, DataFile::Party, DataFile::Category, DataFile::Counterparty}) {
        ASSERT_TRUE(data::createIfMissing(store, run.str(), f));
        ASSERT_TRUE(data::openDataFile(store, run.str(), f));
    }
    EXPECT_EQ(store.openFiles().size(), 5u);
    files.closeAll();
    EXPECT_TRUE(store.openFiles().empty());
    EXPECT_EQ(store.current(), nullptr);
}
