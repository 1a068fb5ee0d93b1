// Every write path of the record store, failed or cut short at each of its changes to the disk in
// turn: afterwards the files hold exactly their bytes from before the operation or exactly their
// bytes from after it, never anything else; the file checks clean and takes the next change.

#include "common/TempDir.h"
#include "store/ErrorCode.h"
#include "store/FaultPlan.h"
#include "store/FileCheck.h"
#include "store/Journal.h"
#include "store/RecordStore.h"
#include "store/cipher/PageCipher.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace lumo::store {
namespace {

using test::readBytes;
using test::TempDir;
using test::writeBytes;
using Bytes = std::vector<unsigned char>;

constexpr const char* kPassword = "739158";
constexpr const char* kNewPassword = "new-password";

std::vector<FieldDef> fields()
{
    return {{"name", static_cast<std::int32_t>(FieldType::Text), 20},
            {"amount", static_cast<std::int32_t>(FieldType::Double), 20},
            {"note", static_cast<std::int32_t>(FieldType::Memo), 20}};
}

std::string noteOf(int i)
{
    // 0 to about 1,300 bytes: empty values, one block and chains of up to three.
    return std::string(static_cast<std::size_t>((i * 397) % 1300), static_cast<char>('a' + i % 26));
}

// The folder's files as bytes: the data file, the memo file and whether a journal is left.
struct Snapshot
{
    Bytes data, memo;
    bool operator==(const Snapshot&) const = default;
};

// A password-protected file of 60 records with memo chains, a few of them marked deleted.
class CrashSafety : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Transaction::setStepBytes(8192); // several steps even for these small files
        RecordStore s;
        ASSERT_TRUE(s.create(pristine.file("f.edb"), fields()));
        ASSERT_TRUE(s.open(pristine.file("f.edb")));
        ASSERT_TRUE(s.setPassword(kPassword));
        for (int i = 1; i <= 60; ++i)
            ASSERT_TRUE(
                s.addRecord({Value(std::string("n") + std::to_string(i)), Value(i * 1.5), Value(noteOf(i))}));
        for (int i : {7, 8, 31, 59}) {
            ASSERT_TRUE(s.goTo(i));
            ASSERT_TRUE(s.deleteRecord());
        }
    }
    void TearDown() override
    {
        setFaultPlan(nullptr);
        Transaction::setStepBytes(16u << 20);
    }

    Snapshot snapshot(const TempDir& dir)
    {
        return {readBytes(dir.file("f.edb")), readBytes(dir.file("f.EDT"))};
    }
    void restorePristine(const TempDir& dir)
    {
        writeBytes(dir.file("f.edb"), readBytes(pristine.file("f.edb")));
        writeBytes(dir.file("f.EDT"), readBytes(pristine.file("f.EDT")));
        std::filesystem::remove(journalPath(dir.file("f.edb")));
    }

    using Operation = std::function<bool(RecordStore&, const std::string& path)>;

    // Runs op on a fresh copy without faults and returns the changes it made to the disk.
    int countChanges(const Operation& op, Snapshot& after)
    {
        TempDir dir;
        restorePristine(dir);
        RecordStore s;
        if (m_openFirst) {
            EXPECT_TRUE(s.open(dir.file("f.edb"), kPassword));
        }
        FaultPlan counter;
        setFaultPlan(&counter);
        EXPECT_TRUE(op(s, dir.file("f.edb"))) << s.lastError();
        setFaultPlan(nullptr);
        after = snapshot(dir);
        return counter.changes;
    }

    // The matrix: every change of op failed with EIO, with ENOSPC, and cut short by a crash.
    void runMatrix(const Operation& op)
    {
        Snapshot after;
        const int changes = countChanges(op, after);
        ASSERT_GT(changes, 3);
        const Snapshot before{readBytes(pristine.file("f.edb")), readBytes(pristine.file("f.EDT"))};
        ASSERT_FALSE(before == after);

        struct Mode
        {
            FaultPlan::Effect effect;
            int error;
        };
        for (const Mode mode :
             {Mode{FaultPlan::Effect::Fail, err::HardwareFault}, Mode{FaultPlan::Effect::Fail, err::DiskFull},
              Mode{FaultPlan::Effect::Crash, err::HardwareFault}}) {
            for (int n = 1; n <= changes; ++n) {
                SCOPED_TRACE("change " + std::to_string(n) + " of " + std::to_string(changes) +
                             (mode.effect == FaultPlan::Effect::Crash ? ", crash" : ", failure ") +
                             std::to_string(mode.error));
                TempDir dir;
                restorePristine(dir);
                FaultPlan plan{n, mode.effect, mode.error};
                bool reported = false;
                {
                    RecordStore s;
                    if (m_openFirst) {
                        ASSERT_TRUE(s.open(dir.file("f.edb"), kPassword));
                    }
                    setFaultPlan(&plan);
                    reported = op(s, dir.file("f.edb"));
                    // A failure is undone at once: the files are as they were.
                    if (mode.effect == FaultPlan::Effect::Fail) {
                        EXPECT_TRUE(snapshot(dir) == (reported ? after : before));
                    }
                } // after a crash the store does nothing more, not even on closing
                setFaultPlan(nullptr);
                // Whoever opens the files next finds them whole: before or after, nothing else
                // (a password change that took effect opens with the new password).
                RecordStore next;
                std::string password = kPassword;
                if (!next.open(dir.file("f.edb"), password)) {
                    ASSERT_EQ(next.lastError(), err::WrongPassword);
                    password = kNewPassword;
                    ASSERT_TRUE(next.open(dir.file("f.edb"), password)) << next.lastError();
                }
                const Snapshot seen = snapshot(dir);
                EXPECT_TRUE(seen == before || seen == after);
                if (reported) {
                    EXPECT_TRUE(seen == after);
                }
                EXPECT_FALSE(journalInFlight(journalPath(dir.file("f.edb"))));
                EXPECT_FALSE(FileCheck::hasErrors(FileCheck(dir.file("f.edb"), password).run()));
                // And the next change works.
                EXPECT_TRUE(next.addRecord({Value(std::string("next")), Value(1.0), Value(noteOf(3))}));
            }
        }
    }

    TempDir pristine;
    bool m_openFirst = true;
};

TEST_F(CrashSafety, AddRecord)
{
    runMatrix([](RecordStore& s, const std::string&) {
        return s.addRecord({Value(std::string("new")), Value(2.5), Value(noteOf(11))});
    });
}

TEST_F(CrashSafety, ModifyRecordWithALongerMemo)
{
    runMatrix([](RecordStore& s, const std::string&) {
        return s.goTo(20) && s.modifyRecord({Value(), Value(99.0), Value(std::string(2600, 'z'))});
    });
}

TEST_F(CrashSafety, ModifyRecordFreeingMemoBlocks)
{
    runMatrix([](RecordStore& s, const std::string&) {
        return s.goTo(3) && s.modifyRecord({Value(std::string("x")), Value(), Value(std::string())});
    });
}

TEST_F(CrashSafety, DeleteRecord)
{
    runMatrix([](RecordStore& s, const std::string&) { return s.goTo(40) && s.deleteRecord(); });
}

TEST_F(CrashSafety, PurgeDeleted)
{
    runMatrix([](RecordStore& s, const std::string&) { return s.purgeDeleted(); });
}

TEST_F(CrashSafety, SetPassword)
{
    runMatrix([](RecordStore& s, const std::string&) { return s.setPassword(kNewPassword); });
}

TEST_F(CrashSafety, SizeRepairOnOpen)
{
    // A torn record at the end: the open that cuts it is a change like any other.
    Bytes data = readBytes(pristine.file("f.edb"));
    data.insert(data.end(), 17, 0x5A);
    writeBytes(pristine.file("f.edb"), data);
    m_openFirst = false;
    runMatrix([](RecordStore& s, const std::string& path) { return s.open(path, kPassword); });
}

} // namespace
} // namespace lumo::store
