// Using one data file for a while and giving the current file back, and reading a named file.

#include "data/UseFile.h"
#include "common/TempDir.h"
#include "data/Schema.h"
#include "store/ErrorCode.h"
#include "text/GbkCodec.h"

#include <gtest/gtest.h>

using namespace lumo;
using namespace lumo::data;
using text::gbk;

namespace {

// The working state in small: the category file open beside the entry file, which is current.
class UseFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(makeDataFolder(run.str()));
        for (DataFile f : {DataFile::Category, DataFile::Entry}) {
            ASSERT_TRUE(createIfMissing(store, run.str(), f));
            ASSERT_TRUE(openDataFile(store, run.str(), f));
        }
        entry = store.current();
        ASSERT_TRUE(store.select(selectName(DataFile::Category)));
        category = store.current();
        ASSERT_TRUE(store.addRecord({gbk("餐饮")}));
        ASSERT_TRUE(store.addRecord({gbk("交通")}));
        ASSERT_TRUE(store.select(selectName(DataFile::Entry)));
    }

    test::TempDir run;
    store::RecordStore store;
    store::RecordFile* entry = nullptr;
    store::RecordFile* category = nullptr;
};

} // namespace

TEST_F(UseFileTest, SelectsTheFileForItsLifeAndGivesTheEarlierOneBack)
{
    {
        const UseFile use(store, DataFile::Category);
        EXPECT_TRUE(use.ok());
        EXPECT_EQ(store.current(), category);
        {
            const UseFile inner(store, DataFile::Entry);
            EXPECT_EQ(store.current(), entry);
        }
        EXPECT_EQ(store.current(), category);
    }
    EXPECT_EQ(store.current(), entry);

    // A file that is not open is refused, and the current file stays.
    {
        const UseFile use(store, DataFile::Party);
        EXPECT_FALSE(use);
        EXPECT_EQ(store.lastError(), store::err::NotOpenByName);
        EXPECT_EQ(store.current(), entry);
    }
    EXPECT_EQ(store.current(), entry);
}

TEST_F(UseFileTest, TheWorksLastErrorOutlivesTheGuard)
{
    {
        const UseFile use(store, DataFile::Category);
        EXPECT_FALSE(store.select("no such file"));
    }
    EXPECT_EQ(store.current(), entry);
    EXPECT_EQ(store.lastError(), store::err::NotOpenByName);
}

TEST_F(UseFileTest, OpeningLeavesTheFileOpenAndTheEarlierFileCurrent)
{
    {
        const UseFile use(store, run.str(), DataFile::Counterparty);
        EXPECT_FALSE(use); // never made
        EXPECT_EQ(store.lastError(), store::err::FileNotFound);
    }
    EXPECT_EQ(store.lastError(), store::err::FileNotFound);
    EXPECT_EQ(store.current(), entry);

    ASSERT_TRUE(createIfMissing(store, run.str(), DataFile::Party));
    {
        const UseFile use(store, run.str(), DataFile::Party);
        ASSERT_TRUE(use);
        EXPECT_EQ(store.current()->baseName(), "allname");
    }
    EXPECT_EQ(store.current(), entry);
    EXPECT_EQ(store.openFiles().size(), 3u);
}

// The earlier file is brought back as the very file, though a file opened meanwhile answers to the
// same name.
TEST_F(UseFileTest, TheEarlierFileComesBackItselfNotByName)
{
    ASSERT_TRUE(store.select(selectName(DataFile::Category)));
    test::TempDir otherRun;
    ASSERT_TRUE(makeDataFolder(otherRun.str()));
    ASSERT_TRUE(createIfMissing(store, otherRun.str(), DataFile::Category));
    {
        const UseFile other(store, otherRun.str(), DataFile::Category);
        ASSERT_TRUE(other);
        EXPECT_NE(store.current(), category);
    }
    EXPECT_EQ(store.current(), category);
}

TEST_F(UseFileTest, WithoutAnEarlierFileTheFileStaysCurrent)
{
    // Nothing was current.
    store.close();
    {
        const UseFile use(store, DataFile::Category);
        ASSERT_TRUE(use);
    }
    EXPECT_EQ(store.current(), category);

    // The earlier file was closed meanwhile.
    ASSERT_TRUE(openDataFile(store, run.str(), DataFile::Entry));
    {
        const UseFile use(store, DataFile::Category);
        store.close(selectName(DataFile::Entry));
    }
    EXPECT_EQ(store.current(), category);
}

TEST_F(UseFileTest, TextColumnReadsTheNamedFileWhicheverIsCurrent)
{
    EXPECT_EQ(textColumn(store, DataFile::Category, field::category()),
              (std::vector<std::string>{gbk("餐饮"), gbk("交通")}));
    EXPECT_EQ(store.current(), entry);
    EXPECT_TRUE(textColumn(store, DataFile::Category, field::note()).empty());   // no such field
    EXPECT_TRUE(textColumn(store, DataFile::Party, field::partyName()).empty()); // not open
    EXPECT_EQ(store.current(), entry);
}
