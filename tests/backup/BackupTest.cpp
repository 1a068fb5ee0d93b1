// Backing up the entry file to a dated file and restoring it: the paths, the messages, the checks
// that keep a bad restore from replacing the entry file, and that no other file is ever touched.

#include "backup/Backup.h"
#include "app/AppFixture.h"
#include "backup/BackupPaths.h"
#include "common/LockHolder.h"
#include "store/FileFormat.h"
#include "store/OleDate.h"
#include "store/PlatformFile.h"
#include "store/TemporaryFile.h"
#include "store/cipher/PageCipher.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <thread>

using namespace lumo;
using namespace lumo::test;
using backup::Backup;
using data::Answer;
using data::DataFile;
using data::MessageButtons;
using data::MessageIcon;
namespace fs = std::filesystem;

namespace {

// Every file under a folder with its bytes, by path relative to the folder.
std::map<std::string, std::vector<unsigned char>> filesUnder(const std::string& folder)
{
    std::map<std::string, std::vector<unsigned char>> files;
    if (!fs::exists(folder)) return files;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file())
            files[fs::relative(e.path(), folder).string()] = readBytes(e.path().string());
    return files;
}

bool startsWith(const std::string& text, const std::string& start)
{
    return text.compare(0, start.size(), start) == 0;
}

} // namespace

class BackupTest : public AppTest
{
protected:
    void SetUp() override
    {
        enterWorkingState();
        addEntry(300);
        addEntry(45.5);
        prompter.messages.clear();
    }

    void addEntry(double amount)
    {
        ASSERT_TRUE(store.select(entryName()));
        ASSERT_TRUE(store.addRecord({store::DateTime{store::ole::fromCivil(2014, 5, 3) + 0.5},
                                     text::gbk("张三"), text::gbk("支出"), amount, text::gbk("餐饮"),
                                     text::gbk("超市"), text::gbk("")}));
    }

    static std::string entryName() { return data::selectName(DataFile::Entry); }
    std::string entryPath() const { return path(DataFile::Entry); }
    std::string dataDir() const { return data::dataFolder(run.str()); }

    Backup backup() { return Backup(store, run.str(), prompter); }

    // The entry file is open and current, and holds this many records.
    void expectEntryFileOpen(std::int32_t records)
    {
        ASSERT_EQ(currentName(), entryName());
        const auto names = openNames();
        EXPECT_EQ(std::count(names.begin(), names.end(), entryName()), 1);
        EXPECT_EQ(store.recordCount(), records);
    }

    // Makes a backup of the entry file as it is now in a folder of its own; its path.
    std::string makeBackup(const std::string& folder)
    {
        EXPECT_EQ(backup().backUp(folder, "2014-5-3"), Backup::Outcome::Done);
        prompter.messages.clear();
        return folder + "/2014-5-3.edb";
    }

    // A new record file of the given fields and file password, with no records.
    std::string makeRecordFile(const std::string& name, const std::vector<store::FieldDef>& fields,
                               const std::string& password)
    {
        const std::string file = run.file(name);
        store::RecordStore other;
        EXPECT_TRUE(other.create(file, fields));
        EXPECT_TRUE(other.open(file));
        EXPECT_TRUE(other.setPassword(password));
        other.close();
        return file;
    }
};

TEST(BackupPathsTest, DatedNameDefaultFolderAndBackupFile)
{
    EXPECT_EQ(backup::datedName(store::ole::fromCivil(2014, 5, 3)), "2014-5-3");
    EXPECT_EQ(backup::datedName(store::ole::fromCivil(2014, 12, 31) + 0.9999), "2014-12-31");
    EXPECT_EQ(backup::defaultBackupFolder("/run", "2014-5-3"), "/run/back/2014-5-3");

    const std::pair<const char*, const char*> cases[] = {
        {"/d/bak", "/d/bak/2014-5-3.edb"},
        {"/d/bak/", "/d/bak/2014-5-3.edb"},
        {"/d/bak\\", "/d/bak/2014-5-3.edb"},
        {"\\d\\bak\\\\", "/d/bak/2014-5-3.edb"},
        {"/", "/2014-5-3.edb"},
    };
    for (const auto& [folder, file] : cases)
        EXPECT_EQ(backup::backupFilePath(folder, "2014-5-3"), file) << folder;
}

TEST_F(BackupTest, BackUpCreatesEveryLevelAndCopiesTheWholeFile)
{
    const std::string folder = run.str() + "/back/2014-5-3";
    EXPECT_EQ(backup().backUp(folder, "2014-5-3"), Backup::Outcome::Done);
    EXPECT_EQ(prompter.take(), (RecordingPrompter::Message{"备份完毕! ", "提示:", MessageIcon::Information,
                                                           MessageButtons::Ok}));
    const auto files = filesUnder(folder);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files.begin()->first, "2014-5-3.edb");
    EXPECT_EQ(files.begin()->second, readBytes(entryPath()));
    expectEntryFileOpen(2);
}

TEST_F(BackupTest, TrailingSeparatorNamesTheSameFile)
{
    int n = 0;
    for (const char* end : {"/", "\\", "//"}) {
        const std::string folder = run.str() + "/bak" + std::to_string(++n);
        ASSERT_EQ(backup().backUp(folder + end, "2014-5-3"), Backup::Outcome::Done) << end;
        EXPECT_TRUE(fs::exists(folder + "/2014-5-3.edb")) << end;
        EXPECT_EQ(filesUnder(folder).size(), 1u) << end;
    }
}

TEST_F(BackupTest, ExistingBackupIsReplacedOnlyOnYes)
{
    const std::string file = makeBackup(run.str() + "/bak");
    const auto first = readBytes(file);
    addEntry(12);

    prompter.answers = {Answer::No};
    EXPECT_EQ(backup().backUp(run.str() + "/bak", "2014-5-3"), Backup::Outcome::Declined);
    EXPECT_EQ(prompter.take(), (RecordingPrompter::Message{"已经存在一个备份文件, 是否替换该文件? ", "询问",
                                                           MessageIcon::Question, MessageButtons::YesNo}));
    EXPECT_EQ(readBytes(file), first);

    prompter.answers = {Answer::Yes};
    EXPECT_EQ(backup().backUp(run.str() + "/bak", "2014-5-3"), Backup::Outcome::Done);
    ASSERT_EQ(prompter.messages.size(), 2u);
    EXPECT_EQ(prompter.messages[1].text, "备份完毕! ");
    EXPECT_EQ(readBytes(file), readBytes(entryPath()));
    EXPECT_NE(readBytes(file), first);
    EXPECT_EQ(filesUnder(run.str() + "/bak").size(), 1u);
}

TEST_F(BackupTest, RefusedOrFailedBackupSaysWhyAndChangesNothing)
{
    writeBytes(run.file("plain"), {'x'});
    const auto before = filesUnder(run.str());
    // The data folder however written, and a folder that cannot be made because a file has its name.
    for (const std::string& folder : {dataDir(), dataDir() + "/", run.str() + "\\data", run.str() + "/./data",
                                      run.file("plain") + "/sub"}) {
        EXPECT_EQ(backup().backUp(folder, "2014-5-3"), Backup::Outcome::Failed) << folder;
        const auto m = prompter.take();
        EXPECT_TRUE(startsWith(m.text, "备份失败! ") && m.text.size() > std::string("备份失败! ").size())
            << folder << ": " << m.text;
        EXPECT_EQ(m.icon, MessageIcon::Error);
        EXPECT_EQ(filesUnder(run.str()), before) << folder;
        expectEntryFileOpen(2);
    }
    // The system's reason is said in Chinese.
    const std::string blocked = run.file("plain") + "/sub";
    backup().backUp(blocked, "2014-5-3");
    EXPECT_EQ(prompter.take().text,
              "备份失败! 无法创建文件夹 “" + backup::normalizedPath(blocked) + "”: 不是目录");
}

TEST_F(BackupTest, OtherFilesInTheChosenFoldersAreLeftAlone)
{
    // An old data folder chosen as the backup folder: its own entry file and its neighbours stay.
    const std::string folder = run.str() + "/old";
    fs::create_directories(folder);
    writeBytes(folder + "/记录库.edb", {'o', 'l', 'd'});
    writeBytes(folder + "/note.txt", {'n'});
    const std::string file = makeBackup(folder);
    auto others = filesUnder(folder);
    others.erase("2014-5-3.edb");
    EXPECT_EQ(others, (std::map<std::string, std::vector<unsigned char>>{{"记录库.edb", {'o', 'l', 'd'}},
                                                                         {"note.txt", {'n'}}}));

    const auto folderBefore = filesUnder(folder);
    auto dataBefore = filesUnder(dataDir());
    addEntry(7);
    ASSERT_TRUE(backup().restore(file));
    EXPECT_EQ(filesUnder(folder), folderBefore);
    // Only the entry file of the data folder changed, and no temporary file was left there (the
    // entry file's journal, kept between changes while the file is open, comes and goes with it).
    auto dataAfter = filesUnder(dataDir());
    EXPECT_EQ(dataAfter.at("记录库.edb"), readBytes(file));
    for (const char* name : {"记录库.edb", "记录库.edb-journal"}) {
        dataAfter.erase(name);
        dataBefore.erase(name);
    }
    EXPECT_EQ(dataAfter, dataBefore);
}

TEST_F(BackupTest, TemporariesOfAKilledRunAreClearedAwayButNotThoseOfARunningOne)
{
    const std::string folder = run.str() + "/bak";
    fs::create_directories(folder);
    // What killed runs left beside the backup and beside the entry file, and one a running
    // process is still writing.
    writeBytes(folder + "/.2014-5-3.tmp-123.edb", {'x'});
    writeBytes(dataDir() + "/.记录库.tmp-456.edb", {'y'});
    writeBytes(dataDir() + "/.记录库.tmp-456.edb-journal", {'z'});
    store::TemporaryFile running;
    ASSERT_EQ(running.create(entryPath()), 0);

    const std::string file = makeBackup(folder);
    EXPECT_EQ(filesUnder(folder).size(), 1u);
    ASSERT_TRUE(backup().restore(file));
    const auto left = filesUnder(dataDir());
    EXPECT_FALSE(left.contains(".记录库.tmp-456.edb"));
    EXPECT_FALSE(left.contains(".记录库.tmp-456.edb-journal"));
    EXPECT_TRUE(fs::exists(fs::u8path(running.path())));
}

TEST_F(BackupTest, BackupWaitsForAWriterAndRestoreReachesEveryProcess)
{
    // Another process in the middle of a change holds the entry file for a moment: the backup
    // waits for it instead of copying a half-changed file.
    std::thread writer(holdWholeFile, entryPath(), std::chrono::milliseconds(300));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::string file = makeBackup(run.str() + "/bak");
    writer.join();
    EXPECT_EQ(readBytes(file), readBytes(entryPath()));

    // A process that has the entry file open sees the restored records through its own handle;
    // the restore, too, waits for a change in flight.
    store::RecordStore other;
    ASSERT_TRUE(data::openDataFile(other, run.str(), DataFile::Entry));
    addEntry(7);
    EXPECT_EQ(other.recordCount(), 3);
    std::thread second(holdWholeFile, entryPath(), std::chrono::milliseconds(300));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(backup().restore(file));
    second.join();
    EXPECT_EQ(other.recordCount(), 2);
    EXPECT_EQ(store.recordCount(), 2);
    EXPECT_EQ(readBytes(entryPath()), readBytes(file));
}

TEST_F(BackupTest, RestorePutsTheBackupBackAndLeavesItInPlace)
{
    const std::string file = makeBackup(run.str() + "/bak");
    const auto saved = readBytes(file);
    addEntry(99);
    ASSERT_TRUE(data::openDataFile(store, run.str(), DataFile::Category)); // another file is current

    EXPECT_TRUE(backup().restore(file));
    EXPECT_EQ(prompter.take(), (RecordingPrompter::Message{"还原完毕! ", "提示:", MessageIcon::Information,
                                                           MessageButtons::Ok}));
    expectEntryFileOpen(2);
    EXPECT_EQ(readBytes(entryPath()), saved);
    EXPECT_EQ(readBytes(file), saved);
    // The restored file is fully usable.
    addEntry(1);
    EXPECT_EQ(store.recordCount(), 3);
}

TEST_F(BackupTest, RestoreRefusesFilesThatAreNotABackupOfTheEntryFile)
{
    const std::string good = makeBackup(run.str() + "/bak");
    auto cut = readBytes(good);
    cut.resize(cut.size() - 10); // the last record cut short
    writeBytes(run.file("cut.edb"), cut);
    writeBytes(run.file("text.edb"), {'h', 'e', 'l', 'l', 'o'});
    // The second record takes the first one's id, enciphered as the file is.
    auto twice = readBytes(good);
    const std::uint64_t second = store::format::dataStart(7) + 1596;
    std::uint8_t id[4] = {1, 0, 0, 0};
    store::PageCipher("739158").apply(second, id, 4);
    std::copy(id, id + 4, twice.begin() + static_cast<std::ptrdiff_t>(second));
    writeBytes(run.file("twice.edb"), twice);

    struct Case
    {
        const char* what;
        std::string file;
        const char* reason; // a part of the message that names the reason
    };
    const Case cases[] = {
        {"not a record file", run.file("text.edb"), "不是本系统的记录文件"},
        {"another password", makeRecordFile("other.edb", data::schema(DataFile::Entry), "123456"), "密码"},
        {"no password", makeRecordFile("open.edb", data::schema(DataFile::Entry), ""), "密码"},
        {"user file fields", makeRecordFile("users.edb", data::schema(DataFile::User), "739158"), "没有字段"},
        {"damaged", run.file("cut.edb"), "无法打开"},
        {"an id used twice", run.file("twice.edb"), "所选文件已损坏: id 1 is used by 2 live records"},
        {"the entry file", entryPath(), "正在使用的数据文件"},
        {"the entry file by another path", run.str() + "\\data\\..\\data\\记录库.edb", "正在使用的数据文件"},
        {"missing", run.file("none.edb"), "找不到备份文件"},
        {"nothing chosen", "", "没有选择备份文件"},
    };
    addEntry(5);
    const auto entryBefore = readBytes(entryPath());
    const auto dataBefore = filesUnder(dataDir());
    for (const auto& [what, file, reason] : cases) {
        EXPECT_FALSE(backup().restore(file)) << what;
        const auto m = prompter.take();
        EXPECT_TRUE(startsWith(m.text, "还原失败! ") && m.text.find(reason) != std::string::npos)
            << what << ": " << m.text;
        EXPECT_EQ(m.title, "错误") << what;
        EXPECT_EQ(m.icon, MessageIcon::Error) << what;
        EXPECT_EQ(readBytes(entryPath()), entryBefore) << what;
        EXPECT_EQ(filesUnder(dataDir()), dataBefore) << what;
        expectEntryFileOpen(3);
    }
}

TEST_F(BackupTest, RestoreIntoAReadOnlyDataFolderFailsWithTheEntryFileIntact)
{
    const std::string file = makeBackup(run.str() + "/bak");
    addEntry(5);
    const auto entryBefore = readBytes(entryPath());
    fs::permissions(dataDir(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    writeBytes(dataDir() + "/probe", {'p'});
    const bool writable = fs::exists(dataDir() + "/probe");
    fs::remove(dataDir() + "/probe");
    if (writable) {
        fs::permissions(dataDir(), fs::perms::owner_write, fs::perm_options::add);
        GTEST_SKIP() << "this user may write into read-only folders";
    }

    EXPECT_FALSE(backup().restore(file));
    fs::permissions(dataDir(), fs::perms::owner_write, fs::perm_options::add);
    EXPECT_TRUE(startsWith(prompter.take().text, "还原失败! "));
    EXPECT_EQ(readBytes(entryPath()), entryBefore);
    expectEntryFileOpen(3);
}
