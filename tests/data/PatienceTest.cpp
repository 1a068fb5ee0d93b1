// Callers of the store wait their turn: an operation that meets another process's lock is tried
// again for about two seconds before its failure counts.

#include "data/Patience.h"
#include "common/LockHolder.h"
#include "common/TempDir.h"
#include "store/ErrorCode.h"
#include "store/FileFormat.h"
#include "store/PlatformFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace lumo::data {
namespace {

using Clock = std::chrono::steady_clock;

using test::holdWholeFile;

// Before each test, creates a store file with one text field in a temporary folder and opens it;
// the test and every PatientStore built over it share this one store object.
class PatienceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(store.create(path, {{"name", static_cast<std::int32_t>(store::FieldType::Text), 20}}));
        ASSERT_TRUE(store.open(path));
    }
    test::TempDir dir;
    std::string path = dir.file("f.edb");
    store::RecordStore store;
};

TEST_F(PatienceTest, AWriterWaitsForALockThatIsSoonReleased)
{
    // Another thread holds the whole file for 300 ms, and the 50 ms sleep lets it take the lock
    // before the store is touched.
    std::thread holder(holdWholeFile, path, std::chrono::milliseconds(300));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The store tries once...
    EXPECT_FALSE(store.addRecord({store::Value(std::string("a"))}));
    EXPECT_EQ(store.lastError(), store::err::LockViolation);
    // ...its callers wait.
    const auto start = Clock::now();
    // The add starts about 50 ms into the 300 ms hold, so it can succeed only after waiting about
    // 250 ms; 150 ms is asked for to leave slack.
    EXPECT_TRUE(PatientStore(store).addRecord({store::Value(std::string("b"))})) << store.lastError();
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(150));
    holder.join();
    // Only "b" was stored, because the unwrapped add failed.
    EXPECT_EQ(PatientStore(store).recordCount(), 1);
}

TEST_F(PatienceTest, AFailureCountsOnlyAfterAboutTwoSeconds)
{
    std::thread holder(holdWholeFile, path, std::chrono::milliseconds(3000));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto start = Clock::now();
    // The 3 s hold outlasts kPatience, so the scan has to give up, and it is expected to have
    // waited at least kPatience first.
    EXPECT_FALSE(PatientStore(store).scan([](const store::RecordView&) { return true; }));
    const auto waited = Clock::now() - start;
    EXPECT_EQ(store.lastError(), store::err::LockViolation);
    EXPECT_GE(waited, kPatience);
    holder.join();
}

TEST_F(PatienceTest, OtherFailuresAreNotWaitedFor)
{
    const auto start = Clock::now();
    // The new store has no record, so the failure is not a lock, and the time check shows it came
    // back without the full wait.
    EXPECT_FALSE(PatientStore(store).goTo(1) &&
                 PatientStore(store).modifyRecord({store::Value(std::string("x"))}));
    EXPECT_EQ(store.lastError(), store::err::NoCurrentRecord);
    EXPECT_LT(Clock::now() - start, kPatience);
}

} // namespace
} // namespace lumo::data
