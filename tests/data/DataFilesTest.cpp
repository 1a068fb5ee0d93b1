// The five data files: where they live, their fields, and how they come to exist.

#include "data/DataFiles.h"
#include "common/TempDir.h"
#include "data/Schema.h"
#include "store/ErrorCode.h"
#include "text/GbkCodec.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace lumo;
using namespace lumo::data;
using store::FieldType;
using text::gbk;

namespace {

// One row of the table below: the file's name under the data folder, the name select takes, its
// fields in order as name, type and stored width, and the record size the file must report.
struct Expected
{
    DataFile file;
    const char* fileName;
    const char* selectName;
    std::vector<std::tuple<const char*, FieldType, int>> fields; // name, type, stored width
    // Each size is 4 more than the sum of the text widths, and the entry file adds 16 more for its
    // date and amount: 4 + 20 + 20 + 512 * 3 + 16 = 1596, and for save1 4 + 20 = 24.
    std::int32_t recordSize;
};

// Built once on first call; names are UTF-8 literals here and are turned into GBK before being
// compared with what the store reports.
const std::vector<Expected>& expectations()
{
    static const std::vector<Expected> all = {
        {DataFile::User,
         "用户库.edb",
         "用户库",
         {{"账号", FieldType::Text, 20}, {"密码", FieldType::Text, 20}},
         44},
        {DataFile::Entry,
         "记录库.edb",
         "记录库",
         {{"发生时间", FieldType::DateTime, 0},
          {"姓名", FieldType::Text, 20},
          {"类别", FieldType::Text, 20},
          {"金额", FieldType::Double, 0},
          {"事项分类", FieldType::Text, 512},
          {"收支对象", FieldType::Text, 512},
          {"备注", FieldType::Text, 512}},
         1596},
        {DataFile::Party,
         "allname.edb",
         "allname",
         {{"当事人", FieldType::Text, 20}, {"性别", FieldType::Text, 20}},
         44},
        {DataFile::Category, "save1.edb", "save1", {{"事项分类", FieldType::Text, 20}}, 24},
        {DataFile::Counterparty, "save2.edb", "save2", {{"收支对象", FieldType::Text, 20}}, 24},
    };
    return all;
}

} // namespace

// For each of the five files, in table order, one store creates the file, proves it needs the
// password, reopens it and compares fields and record size before closing it for the next file.
TEST(DataFiles, EachFileIsCreatedWithItsFieldsAndThePassword)
{
    test::TempDir run;
    ASSERT_TRUE(makeDataFolder(run.str()));
    store::RecordStore store;
    for (const Expected& e : expectations()) {
        const std::string path = dataFilePath(run.str(), e.file);
        EXPECT_EQ(path, run.str() + "/data/" + e.fileName);
        EXPECT_EQ(selectName(e.file), e.selectName);
        ASSERT_TRUE(createIfMissing(store, run.str(), e.file)) << e.fileName;
        EXPECT_TRUE(store.openFiles().empty()) << "a created file is closed again";

        // A plain open fails with WrongPassword, so createIfMissing must have set the file
        // password; openDataFile supplies it.
        EXPECT_FALSE(store.open(path)) << e.fileName;
        EXPECT_EQ(store.lastError(), store::err::WrongPassword);
        ASSERT_TRUE(openDataFile(store, run.str(), e.file)) << e.fileName;
        ASSERT_TRUE(store.select(e.selectName));
        const auto& fields = store.current()->fields();
        ASSERT_EQ(fields.size(), e.fields.size());
        for (std::size_t i = 0; i < fields.size(); ++i) {
            // Field names come back as GBK bytes, so the expected UTF-8 literal is converted with
            // gbk before comparing.
            EXPECT_EQ(fields[i].name, gbk(std::get<0>(e.fields[i])));
            EXPECT_EQ(fields[i].type, std::get<1>(e.fields[i]));
            EXPECT_EQ(fields[i].width, std::get<2>(e.fields[i]));
        }
        EXPECT_EQ(store.current()->recordSize(), e.recordSize);
        // Only the user file is seeded with a record; every other file starts empty.
        EXPECT_EQ(store.recordCount(), e.file == DataFile::User ? 1 : 0);
        store.close();
    }
}

TEST(DataFiles, TheFirstAccountIsAdmin)
{
    test::TempDir run;
    ASSERT_TRUE(makeDataFolder(run.str()));
    store::RecordStore store;
    ASSERT_TRUE(createIfMissing(store, run.str(), DataFile::User));
    ASSERT_TRUE(openDataFile(store, run.str(), DataFile::User));
    // Row 1 is the seeded record, the only one in a new user file.
    ASSERT_TRUE(store.goTo(1));
    EXPECT_EQ(store.readField(field::account()).text(), "admin");
    EXPECT_EQ(store.readField(field::password()).text(), "ormib");
}

// Proves createIfMissing neither switches the current file when it makes another file nor rebuilds
// a file that already exists.
TEST(DataFiles, ExistingFilesAreLeftAlone)
{
    test::TempDir run;
    ASSERT_TRUE(makeDataFolder(run.str()));
    ASSERT_TRUE(makeDataFolder(run.str())); // an existing folder is fine
    store::RecordStore store;
    ASSERT_TRUE(createIfMissing(store, run.str(), DataFile::Category));
    ASSERT_TRUE(openDataFile(store, run.str(), DataFile::Category));
    ASSERT_TRUE(store.addRecord({gbk("餐饮")}));
    store::RecordFile* category = store.current();

    // The current file stays current while another file is created beside it.
    ASSERT_TRUE(createIfMissing(store, run.str(), DataFile::Counterparty));
    // The same pointer means creating the counterparty file did not close or replace the open
    // category file.
    EXPECT_EQ(store.current(), category);
    ASSERT_TRUE(createIfMissing(store, run.str(), DataFile::Category));
    // Still one record holding the added value, so the second createIfMissing kept the existing
    // category file.
    EXPECT_EQ(store.recordCount(), 1);
    EXPECT_EQ(store.readField(field::category()).text(), gbk("餐饮"));
}

// After removal the file is built from scratch, so the count of 1 is the seeded admin record alone
// and the added second account is gone.
TEST(DataFiles, ADeletedFileIsCreatedAgainEmpty)
{
    test::TempDir run;
    ASSERT_TRUE(makeDataFolder(run.str()));
    store::RecordStore store;
    ASSERT_TRUE(createIfMissing(store, run.str(), DataFile::User));
    ASSERT_TRUE(openDataFile(store, run.str(), DataFile::User));
    ASSERT_TRUE(store.addRecord({gbk("second"), gbk("pw")}));
    store.close();
    // The path holds Chinese characters in UTF-8, hence u8path.
    std::filesystem::remove(std::filesystem::u8path(dataFilePath(run.str(), DataFile::User)));
    ASSERT_TRUE(createIfMissing(store, run.str(), DataFile::User));
    ASSERT_TRUE(openDataFile(store, run.str(), DataFile::User));
    EXPECT_EQ(store.recordCount(), 1);
}

TEST(DataFiles, FailuresAreReported)
{
    test::TempDir run;
    store::RecordStore store;
    // No data folder: the file cannot be created.
    EXPECT_FALSE(createIfMissing(store, run.str(), DataFile::Entry));
    // With no data folder the create fails and the store reports FileNotFound.
    EXPECT_EQ(store.lastError(), store::err::FileNotFound);
    // A data folder that is a file.
    test::writeBytes(run.file("data"), {'x'});
    EXPECT_FALSE(makeDataFolder(run.str()));

    // A file with another password does not open.
    test::TempDir other;
    ASSERT_TRUE(makeDataFolder(other.str()));
    // store.create and setPassword give the entry file a password other than the file password, so
    // openDataFile must refuse it with WrongPassword.
    ASSERT_TRUE(store.create(dataFilePath(other.str(), DataFile::Entry), schema(DataFile::Entry)));
    ASSERT_TRUE(store.open(dataFilePath(other.str(), DataFile::Entry)));
    ASSERT_TRUE(store.setPassword("123456"));
    store.close();
    EXPECT_FALSE(openDataFile(store, other.str(), DataFile::Entry));
    EXPECT_EQ(store.lastError(), store::err::WrongPassword);
}

TEST(DataFiles, LinksOutOfTheDataFolderAreRefused)
{
#ifdef _WIN32
    // Skipped on Windows because the test needs symbolic links.
    GTEST_SKIP() << "MinGW's library makes no symbolic links, and Windows grants them only to administrators";
#endif
    test::TempDir run, elsewhere;
    ASSERT_TRUE(makeDataFolder(run.str()));
    store::RecordStore store;
    // A category file elsewhere, whole and with the file password, reached through a link.
    ASSERT_TRUE(makeDataFolder(elsewhere.str()));
    ASSERT_TRUE(createIfMissing(store, elsewhere.str(), DataFile::Category));
    const auto path = [](const std::string& utf8) { return std::filesystem::u8path(utf8); };
    // The run folder's category name becomes a link to a valid category file in another folder.
    std::filesystem::create_symlink(path(dataFilePath(elsewhere.str(), DataFile::Category)),
                                    path(dataFilePath(run.str(), DataFile::Category)));
    EXPECT_FALSE(insideDataFolder(run.str(), DataFile::Category));
    EXPECT_FALSE(openDataFile(store, run.str(), DataFile::Category));
    // The target is whole and opens with the file password, so AccessDenied comes from where the
    // file lies, not from its contents.
    EXPECT_EQ(store.lastError(), store::err::AccessDenied);

    // A link that leads nowhere: making the file there would put it outside the folder.
    std::filesystem::create_symlink(path(elsewhere.file("none.edb")),
                                    path(dataFilePath(run.str(), DataFile::Counterparty)));
    EXPECT_FALSE(createIfMissing(store, run.str(), DataFile::Counterparty));
    // createIfMissing must fail without writing through the dangling link, so nothing appears at
    // its target.
    EXPECT_FALSE(std::filesystem::exists(path(elsewhere.file("none.edb"))));

    // Files inside the folder open as ever.
    ASSERT_TRUE(createIfMissing(store, run.str(), DataFile::Entry));
    // Plain files in the same folder still create and open after the refusals above.
    EXPECT_TRUE(openDataFile(store, run.str(), DataFile::Entry));
}
