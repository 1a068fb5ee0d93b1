// Several processes adding to one password-protected record file at the same time, each through
// its own RecordStore. The byte-range locks must keep every record whole, every id unique and the
// record count exact; a process that meets another's lock retries, as the program's callers do.

#include "common/TempDir.h"
#include "store/ErrorCode.h"
#include "store/RecordStore.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace lumo::store {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kChildren = 4;
constexpr int kPerChild = 500;
constexpr int kTotal = kChildren * kPerChild;
constexpr const char* kPassword = "shared-ledger";
// How long one operation may keep meeting other processes' locks before the child gives up.
constexpr auto kPatience = std::chrono::seconds(15);
// How long the parent waits for all children.
constexpr auto kChildrenDeadline = std::chrono::seconds(90);

// Field numbers of the test file.
constexpr int kWho = 1;
constexpr int kSeq = 2;
constexpr int kAmount = 3;
constexpr int kNote = 4;

// The values of record i of child c. Every field is derived from (c, i), so a record put
// together from two writes, or a torn one, no longer agrees with its own seq field.
std::string whoOf(int child)
{
    return "child-" + std::to_string(child);
}
std::int32_t seqOf(int child, int i)
{
    return child * 100000 + i;
}
double amountOf(int child, int i)
{
    return child * 1000.0 + i * 0.25 + 0.125; // exact in binary
}
std::string noteOf(int child, int i)
{
    // 0 to 200 bytes: the full width of the field leaves no terminator.
    const int length = (i * 37 + child * 11) % 201;
    std::string note;
    for (int k = 0; k < length; ++k)
        note += static_cast<char>('a' + (k + i + child) % 26);
    return note;
}

std::vector<Value> valuesOf(int child, int i)
{
    return {Value(whoOf(child)), Value(seqOf(child, i)), Value(amountOf(child, i)), Value(noteOf(child, i))};
}

// Checks a record against the (child, i) its seq field names. Empty when the record is whole.
std::string checkRecord(const RecordView& record, int* childOut, int* iOut)
{
    const Value seq = record.field(kSeq);
    const std::int32_t* s = seq.getIf<std::int32_t>();
    if (!s) return "seq is not an Int";
    const int child = *s / 100000;
    const int i = *s % 100000;
    if (*s < 0 || child >= kChildren || i >= kPerChild) return "seq out of range: " + std::to_string(*s);
    if (record.field(kWho) != Value(whoOf(child))) return "who differs for seq " + std::to_string(*s);
    if (record.field(kAmount) != Value(amountOf(child, i)))
        return "amount differs for seq " + std::to_string(*s);
    if (record.field(kNote) != Value(noteOf(child, i))) return "note differs for seq " + std::to_string(*s);
    *childOut = child;
    *iOut = i;
    return {};
}

// Repeats op while it fails because another process holds a lock, pausing a fraction of a
// millisecond between tries. op returns whether it succeeded; false with any other error ends the wait.
template <class Op> bool retryWhileLocked(RecordStore& store, std::minstd_rand& rng, Op op)
{
    const auto deadline = Clock::now() + kPatience;
    for (;;) {
        if (op()) return true;
        if (store.lastError() != err::LockViolation || Clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(100 + rng() % 500));
    }
}

// What a reader saw of the file: the count never goes down and never falls below what this
// child has already added; a scan shows only whole records with unique ids in 1..count, and of
// every child a gap-free run of its first records.
class ReaderChecks
{
public:
    explicit ReaderChecks(int child) : m_child(child) {}

    std::string afterCount(std::int32_t count, int added)
    {
        if (count < m_lastCount) return "count went down";
        if (count < added || count > kTotal)
            return "count " + std::to_string(count) + " after adding " + std::to_string(added);
        m_lastCount = count;
        return {};
    }

    std::string scan(RecordStore& store, std::minstd_rand& rng, int added)
    {
        std::string problem;
        std::int64_t visited = 0;
        std::set<std::int32_t> ids;
        std::map<int, std::set<int>> seen;
        const bool ok = retryWhileLocked(store, rng, [&] {
            problem.clear();
            visited = 0;
            ids.clear();
            seen.clear();
            return store.scan([&](const RecordView& record) {
                ++visited;
                int child = 0;
                int i = 0;
                problem = checkRecord(record, &child, &i);
                if (problem.empty() && !ids.insert(record.id()).second) problem = "id seen twice";
                if (problem.empty() && !seen[child].insert(i).second) problem = "record added twice";
                return problem.empty();
            });
        });
        if (!ok) return "scan failed: " + std::to_string(store.lastError());
        if (!problem.empty()) return problem;
        if (!ids.empty() && (*ids.begin() < 1 || *ids.rbegin() > visited)) return "id outside 1..count";
        for (const auto& [child, indexes] : seen)
            if (*indexes.rbegin() != static_cast<int>(indexes.size()) - 1)
                return "a child's records have a gap";
        if (static_cast<int>(seen[m_child].size()) != added) return "own records missing from a scan";
        return afterCount(static_cast<std::int32_t>(visited), added);
    }

private:
    int m_child;
    std::int32_t m_lastCount = 0;
};

// The body of a child process; the result is its exit code. Messages go to stderr.
int runChild(const std::string& path, int child, bool withReads, int startSignal)
{
    RecordStore store([](const FatalError& e) {
        std::fprintf(stderr, "fatal error in a child: %s\n", e.message().c_str());
        _exit(90);
    });
    std::minstd_rand rng(static_cast<unsigned>(getpid()));
    const auto report = [child](const std::string& what) {
        std::fprintf(stderr, "child %d: %s\n", child, what.c_str());
        return 1;
    };

    // All children start together, so that their adds overlap.
    char go = 0;
    if (read(startSignal, &go, 1) != 0) return report("no start signal");
    if (!retryWhileLocked(store, rng, [&] { return store.open(path, kPassword); }))
        return report("open failed: " + std::to_string(store.lastError()));
    ReaderChecks reader(child);
    for (int i = 0; i < kPerChild; ++i) {
        const std::vector<Value> values = valuesOf(child, i);
        if (!retryWhileLocked(store, rng, [&] { return store.addRecord(values); }))
            return report("add " + std::to_string(i) + " failed: " + std::to_string(store.lastError()));
        // A short pause after each add keeps all children running at once for the whole test.
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 200));
        if (!withReads) continue;
        if (i % 7 == 0) {
            std::int32_t count = 0;
            if (!retryWhileLocked(store, rng, [&] {
                    count = store.recordCount();
                    return store.lastError() == 0;
                }))
                return report("recordCount failed: " + std::to_string(store.lastError()));
            if (const std::string problem = reader.afterCount(count, i + 1); !problem.empty())
                return report(problem);
        }
        if (i % 50 == 49)
            if (const std::string problem = reader.scan(store, rng, i + 1); !problem.empty())
                return report(problem);
    }
    return 0;
}

class MultiProcessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RecordStore store;
        ASSERT_TRUE(store.create(m_path, {{"who", 10, 20}, {"seq", 3}, {"amount", 6}, {"note", 10, 200}}));
        ASSERT_TRUE(store.open(m_path));
        ASSERT_TRUE(store.setPassword(kPassword));
        // The store is destroyed here: a child must not share this process's open file, or its
        // locks would not exclude the others.
    }

    // Forks the children, waits for them and expects each to finish cleanly.
    void runChildren(bool withReads)
    {
        std::fflush(nullptr);
        // The children wait on a pipe that the parent closes once all of them exist.
        int startPipe[2];
        ASSERT_EQ(pipe(startPipe), 0);
        std::vector<pid_t> pids;
        for (int child = 0; child < kChildren; ++child) {
            const pid_t pid = fork();
            if (pid < 0) {
                ADD_FAILURE() << "fork failed";
                break;
            }
            if (pid == 0) {
                close(startPipe[1]);
                int code = 2;
                try {
                    code = runChild(m_path, child, withReads, startPipe[0]);
                } catch (...) {
                    std::fprintf(stderr, "child %d: exception\n", child);
                }
                std::fflush(nullptr);
                _exit(code);
            }
            pids.push_back(pid);
        }
        close(startPipe[0]);
        close(startPipe[1]);
        const auto deadline = Clock::now() + kChildrenDeadline;
        while (!pids.empty()) {
            int status = 0;
            const pid_t done = waitpid(-1, &status, WNOHANG);
            if (done == 0) {
                if (Clock::now() > deadline) {
                    for (const pid_t pid : pids) {
                        kill(pid, SIGKILL);
                        waitpid(pid, nullptr, 0);
                    }
                    FAIL() << pids.size() << " children still running after the deadline";
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            }
            ASSERT_GT(done, 0) << "waitpid failed";
            std::erase(pids, done);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                << "child " << done << " ended with status " << status << " (see its message above)";
        }
    }

    // The file as a whole after all children ended: every (child, i) exactly once, whole, and the
    // ids exactly 1..kTotal.
    void expectEveryRecordOnce()
    {
        RecordStore store;
        ASSERT_TRUE(store.open(m_path, kPassword)) << store.lastError();
        EXPECT_EQ(store.recordCount(), kTotal);
        std::vector<int> idSeen(kTotal + 1, 0);
        std::vector<int> recordSeen(kTotal, 0);
        std::int64_t visited = 0;
        ASSERT_TRUE(store.scan([&](const RecordView& record) {
            ++visited;
            const std::int32_t id = record.id();
            if (id >= 1 && id <= kTotal)
                ++idSeen[static_cast<std::size_t>(id)];
            else
                ADD_FAILURE() << "id " << id << " at index " << record.index();
            int child = 0;
            int i = 0;
            if (const std::string problem = checkRecord(record, &child, &i); problem.empty())
                ++recordSeen[static_cast<std::size_t>(child * kPerChild + i)];
            else
                ADD_FAILURE() << "record " << record.index() << ": " << problem;
            return true;
        }));
        EXPECT_EQ(visited, kTotal);
        const auto firstNotOnce = [](const std::vector<int>& seen, std::size_t from) {
            for (std::size_t k = from; k < seen.size(); ++k)
                if (seen[k] != 1) return static_cast<int>(k);
            return -1;
        };
        EXPECT_EQ(firstNotOnce(idSeen, 1), -1) << "an id not seen exactly once";
        const int record = firstNotOnce(recordSeen, 0);
        EXPECT_EQ(record, -1) << "record " << record % kPerChild << " of child " << record / kPerChild
                              << " not seen exactly once";
    }

    test::TempDir m_dir;
    std::string m_path = m_dir.file("shared.edb");
};

TEST_F(MultiProcessTest, ConcurrentAddsKeepEveryRecordWholeAndIdsUnique)
{
    runChildren(false);
    expectEveryRecordOnce();
}

TEST_F(MultiProcessTest, ReadersAmongWritersSeeOnlyWholeRecordsAndGrowingCounts)
{
    runChildren(true);
    expectEveryRecordOnce();
}

} // namespace
} // namespace lumo::store
