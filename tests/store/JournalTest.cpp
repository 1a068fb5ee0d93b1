// The record store's trust in its own files: counts in the header are held to the records present,
// a change left unfinished by a process that died is rolled back by whoever comes next (also by a
// process that had the file open all along), and a new file is never found half-made.

#include "store/Journal.h"
#include "common/TempDir.h"
#include "store/CipheredFile.h"
#include "store/ErrorCode.h"
#include "store/FaultPlan.h"
#include "store/FileCheck.h"
#include "store/NewFile.h"
#include "store/RecordStore.h"
#include "store/cipher/PageCipher.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace lumo::store {
namespace {

using test::readBytes;
using test::TempDir;

std::vector<FieldDef> fields()
{
    return {{"name", static_cast<std::int32_t>(FieldType::Text), 20},
            {"amount", static_cast<std::int32_t>(FieldType::Double), 20}};
}

std::vector<Value> row(int i)
{
    return {Value("n" + std::to_string(i)), Value(i * 1.25)};
}

// Writes an int32 into the header behind the store's back, enciphered as the file is.
void pokeInt32(const std::string& path, std::uint64_t offset, std::int32_t value, const std::string& password)
{
    std::uint8_t b[4];
    std::memcpy(b, &value, 4);
    if (!password.empty()) PageCipher(password).apply(offset, b, 4);
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(offset));
    f.write(reinterpret_cast<const char*>(b), 4);
}

std::vector<std::string> names(RecordStore& s)
{
    std::vector<std::string> out;
    s.scan([&](const RecordView& r) {
        out.push_back(r.field(1).text());
        return true;
    });
    return out;
}

// ---- counts from the header --------------------------------------------------------------------

struct CountCase
{
    const char* name;
    std::int32_t count;
    bool added; // whether addRecord goes on
};

class HeaderCount : public ::testing::TestWithParam<std::tuple<CountCase, const char*>>
{
};

TEST_P(HeaderCount, IsHeldToTheRecordsPresent)
{
    const auto& [c, password] = GetParam();
    TempDir dir;
    const std::string path = dir.file("f.edb");
    RecordStore s;
    ASSERT_TRUE(s.create(path, fields()));
    ASSERT_TRUE(s.open(path));
    ASSERT_TRUE(s.setPassword(password));
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(s.addRecord(row(i)));
    const auto length = std::filesystem::file_size(path);

    // Behind the open handle, the header's count goes wrong.
    pokeInt32(path, 16, c.count, password);
    EXPECT_EQ(s.recordCount(), c.count < 0 ? 0 : std::min(c.count, 3));
    EXPECT_TRUE(s.goTo(1000));
    EXPECT_EQ(s.addRecord(row(4)), c.added) << s.lastError();
    if (c.added) {
        // One record more, never more than that.
        EXPECT_EQ(std::filesystem::file_size(path), length + 32);
        EXPECT_EQ(s.recordCount(), 4);
        EXPECT_EQ(names(s), (std::vector<std::string>{"n1", "n2", "n3", "n4"}));
    } else {
        EXPECT_EQ(s.lastError(), err::NotRecordFile);
        EXPECT_EQ(std::filesystem::file_size(path), length);
    }
    // A fresh open puts the count right (or refuses a negative one) and the check agrees.
    s.close();
    RecordStore next;
    EXPECT_EQ(next.open(path, password), c.count >= 0);
    if (c.count >= 0) {
        EXPECT_FALSE(FileCheck::hasErrors(FileCheck(path, password).run()));
        EXPECT_EQ(next.recordCount(), c.added ? 4 : 3);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HeaderCount,
                         ::testing::Combine(::testing::Values(CountCase{"Huge", 2000000000, true},
                                                              CountCase{"BeyondTheFile", 5, true},
                                                              CountCase{"Negative", -7, false}),
                                            ::testing::Values("", "739158")),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (*std::get<1>(info.param) ? "Enciphered" : "Plain");
                         });

TEST(CipherRange, IsAnErrorCodeNotAnException)
{
    // Far past the last page a 32-bit page number reaches.
    CipheredFile file;
    file.setPassword("739158");
    std::uint8_t bytes[8] = {};
    EXPECT_EQ(file.applyCipher(std::uint64_t{1} << 50, bytes, sizeof bytes), err::SeekFailed);
    EXPECT_EQ(file.applyCipher(0, bytes, sizeof bytes), 0);
}

// ---- readers and writers ------------------------------------------------------------------------

TEST(Locks, ReadersShareTheFileAndKeepWritersOut)
{
    // Two stores stand for two processes: each has its own handle of the file.
    TempDir dir;
    const std::string path = dir.file("f.edb");
    RecordStore a, b;
    ASSERT_TRUE(a.create(path, fields()));
    ASSERT_TRUE(a.open(path));
    ASSERT_TRUE(a.addRecord(row(1)));
    ASSERT_TRUE(b.open(path));
    bool inside = false;
    ASSERT_TRUE(a.scan([&](const RecordView&) {
        inside = true;
        EXPECT_EQ(b.recordCount(), 1);
        EXPECT_EQ(names(b), std::vector<std::string>{"n1"});
        EXPECT_FALSE(b.addRecord(row(2)));
        EXPECT_EQ(b.lastError(), err::LockViolation);
        return true;
    }));
    EXPECT_TRUE(inside);
    EXPECT_TRUE(b.addRecord(row(2)));
    EXPECT_EQ(a.recordCount(), 2);
}

// ---- records named by their ids ----------------------------------------------------------------

TEST(RecordIds, AModifyOrDeleteFindsItsRecordAfterAnotherProcessMovedItAndNeverWritesAnother)
{
    TempDir dir;
    const std::string path = dir.file("f.edb");
    RecordStore a, b;
    ASSERT_TRUE(a.create(path, fields()));
    ASSERT_TRUE(a.open(path));
    for (int i = 1; i <= 5; ++i)
        ASSERT_TRUE(a.addRecord(row(i)));
    ASSERT_TRUE(a.goTo(4)); // the row a list showed for id 4
    EXPECT_EQ(a.recordId(), 4);

    // Another process deletes the second record: the fourth moves up to where the third was.
    ASSERT_TRUE(b.open(path));
    ASSERT_TRUE(b.goTo(2) && b.deleteRecord() && b.purgeDeleted());

    EXPECT_TRUE(a.modifyRecordWithId(4, {Value(std::string("four"))}));
    EXPECT_EQ(names(a), (std::vector<std::string>{"n1", "n3", "four", "n5"}));
    EXPECT_EQ(a.current()->currentRecord(), 2);

    // A record that is gone: nothing is written, and the caller is told.
    const auto before = readBytes(path);
    ASSERT_TRUE(a.goTo(2));
    EXPECT_FALSE(a.modifyRecordWithId(2, {Value(std::string("two"))}));
    EXPECT_EQ(a.lastError(), err::NoCurrentRecord);
    EXPECT_EQ(readBytes(path), before);

    std::vector<std::int32_t> gone;
    EXPECT_TRUE(a.deleteRecordsWithIds({5, 2, 1}, &gone));
    EXPECT_EQ(gone, std::vector<std::int32_t>{2});
    EXPECT_EQ(names(a), (std::vector<std::string>{"n3", "four"}));
    EXPECT_FALSE(FileCheck::hasErrors(FileCheck(path, "").run()));
}

// ---- a journal left by a process that died -----------------------------------------------------

// The dying process is a forked child: POSIX systems only.
#ifndef _WIN32
TEST(LeftOverJournal, IsRolledBackByAProcessThatHadTheFileOpen)
{
    TempDir dir;
    const std::string path = dir.file("f.edb");
    RecordStore s;
    ASSERT_TRUE(s.create(path, fields()));
    ASSERT_TRUE(s.open(path));
    ASSERT_TRUE(s.setPassword("739158"));
    for (int i = 1; i <= 200; ++i)
        ASSERT_TRUE(s.addRecord(row(i)));
    for (int i : {5, 50, 150}) {
        ASSERT_TRUE(s.goTo(i));
        ASSERT_TRUE(s.deleteRecord());
    }
    const std::vector<unsigned char> before = readBytes(path);

    // Another process purges and dies in the middle: its journal is synced, a page is half written.
    Transaction::setStepBytes(4096);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        RecordStore other;
        if (!other.open(path, "739158")) _exit(2);
        FaultPlan plan{7, FaultPlan::Effect::Crash};
        setFaultPlan(&plan);
        other.purgeDeleted();
        _exit(plan.crashed ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    Transaction::setStepBytes(16u << 20);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ASSERT_TRUE(std::filesystem::exists(journalPath(fullPath(path))));
    EXPECT_NE(readBytes(path), before) << "the dead process changed nothing; the test proves nothing";

    // The first thing this process reads rolls the change back.
    EXPECT_EQ(s.recordCount(), 200);
    EXPECT_FALSE(std::filesystem::exists(journalPath(fullPath(path))));
    EXPECT_EQ(readBytes(path), before);
    EXPECT_TRUE(s.purgeDeleted());
    EXPECT_EQ(s.recordCount(), 197);
    EXPECT_FALSE(FileCheck::hasErrors(FileCheck(path, "739158").run()));
}
#endif

TEST(LeftOverJournal, WhoseHeaderIsNotWholeChangesNothingAndGoesAtClose)
{
    TempDir dir;
    const std::string path = dir.file("f.edb");
    const std::string journal = journalPath(fullPath(path));
    {
        RecordStore s;
        ASSERT_TRUE(s.create(path, fields()));
        ASSERT_TRUE(s.open(path));
        ASSERT_TRUE(s.addRecord(row(1)));
        const std::vector<unsigned char> before = readBytes(path);
        // Half a header: the process died while writing the journal, before anything else.
        test::writeBytes(journal, {'L', 'U', 'M', 'O', 'J'});
        EXPECT_FALSE(journalInFlight(journal));
        EXPECT_EQ(s.recordCount(), 1);
        EXPECT_EQ(readBytes(path), before);
        // The next change uses the file again.
        EXPECT_TRUE(s.addRecord(row(2)));
        EXPECT_TRUE(std::filesystem::exists(journal));
        EXPECT_FALSE(journalInFlight(journal));
    }
    // Closing the file removes the journal kept between changes.
    EXPECT_FALSE(std::filesystem::exists(journal));
}

// ---- making a new file -------------------------------------------------------------------------

TEST(MakeNewFile, CutShortAtAnyChangeLeavesNoHalfMadeFile)
{
    const auto make = [](RecordStore& s, const std::string& path) {
        return makeNewFile(s, path, fields(), "739158", {row(1), row(2)});
    };
    int changes = 0;
    {
        TempDir dir;
        RecordStore s;
        FaultPlan counter;
        setFaultPlan(&counter);
        ASSERT_EQ(make(s, dir.file("f.edb")), 0);
        setFaultPlan(nullptr);
        changes = counter.changes;
    }
    ASSERT_GT(changes, 10);
    for (const auto effect : {FaultPlan::Effect::Fail, FaultPlan::Effect::Crash}) {
        for (int n = 1; n <= changes; ++n) {
            SCOPED_TRACE("change " + std::to_string(n) +
                         (effect == FaultPlan::Effect::Crash ? ", crash" : ""));
            TempDir dir;
            const std::string path = dir.file("f.edb");
            {
                RecordStore s;
                FaultPlan plan{n, effect, err::DiskFull};
                setFaultPlan(&plan);
                const int rc = make(s, path);
                setFaultPlan(nullptr);
                if (effect == FaultPlan::Effect::Fail) {
                    EXPECT_EQ(rc == 0, std::filesystem::exists(path));
                }
            }
            // Either there is no file, or a whole one.
            RecordStore s;
            if (std::filesystem::exists(path)) {
                ASSERT_TRUE(s.open(path, "739158")) << s.lastError();
                EXPECT_EQ(names(s), (std::vector<std::string>{"n1", "n2"}));
                s.close();
            }
            // The next attempt makes it and clears away what the first one left.
            EXPECT_EQ(make(s, path), 0);
            EXPECT_TRUE(s.open(path, "739158"));
            EXPECT_EQ(names(s), (std::vector<std::string>{"n1", "n2"}));
            std::vector<std::string> left;
            for (const auto& e : std::filesystem::directory_iterator(dir.str()))
                left.push_back(e.path().filename().string());
            EXPECT_EQ(left, std::vector<std::string>{"f.edb"});
        }
    }
}

} // namespace
} // namespace lumo::store
