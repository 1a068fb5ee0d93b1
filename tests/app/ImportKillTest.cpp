// Real processes killed with SIGKILL at random moments while they import a bill. Each round a
// child reads a bill of a few hundred new rows (and a few rows to skip or known already), plans it
// against the entry file and adds the new rows in one change; the parent kills it, then checks
// that every data file is whole, that the entry file holds none or all of that round's entries,
// each with the values planned, and that importing the same bill again works and leaves exactly
// one copy of each. The next round carries on with the same folder.

#include "app/BillImport.h"
#include "app/ImportRules.h"
#include "bills/BillPreset.h"
#include "common/SampleBills.h"
#include "common/TempDir.h"
#include "data/DataFiles.h"
#include "store/FileCheck.h"
#include "store/Journal.h"
#include "store/OleDate.h"
#include "store/RecordStore.h"
#include "text/GbkCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <poll.h>
#include <random>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace lumo::test {
namespace {

using app::BillImport;
using Clock = std::chrono::steady_clock;
using store::Value;

constexpr int kKills = 40;
// The run ends early once this much time has passed.
constexpr auto kTimeBudget = std::chrono::seconds(30);
// Rows each bill adds.
constexpr int kNewRows = 300;
// A child nobody killed stops by itself after this long; a child silent this long is stuck.
constexpr auto kChildLifetime = std::chrono::seconds(20);
constexpr int kSilenceMs = 20000;

const std::string kPerson = "张三";

std::string numberOf(int round, int row)
{
    return std::to_string(4200000000LL + round * 1000LL + row);
}

std::string amountText(int round, int row)
{
    // Quarters, so that the text and the number written agree exactly.
    const int quarters = round * 1000 + row * 7 + 1;
    char text[32];
    std::snprintf(text, sizeof text, "%d.%02d", quarters / 4, quarters % 4 * 25);
    return text;
}

// The bill of a round: kNewRows new transactions, two rows to skip (a refund, a neutral one) and
// two rows of the round before, known by their transaction numbers.
std::vector<BillLine> billOf(int round)
{
    std::vector<BillLine> lines;
    const auto line = [](int r, int i) {
        char time[32];
        std::snprintf(time, sizeof time, "2024-%02d-%02d %02d:%02d:00", 1 + r % 12, 1 + i % 28, i % 24,
                      r % 60);
        return BillLine{time,
                        "商户" + std::to_string(i % 37),
                        "商品" + std::to_string(r) + "-" + std::to_string(i),
                        i % 5 == 0 ? "收入" : "支出",
                        amountText(r, i),
                        "支付成功",
                        numberOf(r, i),
                        ""};
    };
    for (int i = 0; i < kNewRows; ++i)
        lines.push_back(line(round, i));
    BillLine refund = line(round, kNewRows);
    refund.status = "已全额退款";
    BillLine neutral = line(round, kNewRows + 1);
    neutral.direction = "/";
    lines.push_back(refund);
    lines.push_back(neutral);
    if (round > 0) {
        lines.push_back(line(round - 1, 0));
        lines.push_back(line(round - 1, 1));
    }
    return lines;
}

// The values the entry of a bill line must have, by its transaction number.
std::map<std::string, std::vector<Value>> expectedEntries(const std::vector<BillLine>& lines)
{
    std::map<std::string, std::vector<Value>> out;
    for (const BillLine& l : lines) {
        if (l.status != "支付成功" || l.direction == "/") continue;
        const double day = store::ole::fromCivil(
            std::stoi(l.time.substr(0, 4)), std::stoi(l.time.substr(5, 2)), std::stoi(l.time.substr(8, 2)));
        out[l.number] = {store::DateTime{day},
                         text::gbk(kPerson),
                         text::gbk(l.direction),
                         std::stod(l.amount),
                         text::gbk("未分类"),
                         text::gbk(l.counterparty),
                         text::gbk(l.goods + " 单号:" + l.number)};
    }
    return out;
}

// Reads, plans and imports a bill as lumo-cli does; the rows new by default, beforeRun called
// just before they are added. Nothing when the entry file could not be read.
std::optional<BillImport::Outcome> importBill(
    store::RecordStore& store, const std::string& run, const std::string& billText,
    const std::function<void()>& beforeRun = [] {})
{
    const bills::BillTable table = bills::csvRows(bills::billText(billText));
    const auto layout = bills::detectLayout(table);
    if (!layout || !data::openDataFile(store, run, data::DataFile::Entry)) return std::nullopt;
    BillImport import(store, run);
    const auto known = import.knownEntries();
    if (!known) return std::nullopt;
    const std::vector<bills::PlannedRow> plan = bills::planImport(
        import.fitted(bills::billEntries(table, *layout)), *known, app::loadImportRules(run));
    beforeRun();
    return import.run(plan, BillImport::newRows(plan), text::gbk(kPerson));
}

void send(int fd, const std::string& line)
{
    const std::string s = line + "\n";
    if (write(fd, s.data(), s.size()) != static_cast<ssize_t>(s.size())) _exit(5);
}

// The child: says "ready" once it starts, "begin T" just before the import's change and "done N T"
// after it (N rows added, T microseconds since ready), then waits to be killed.
[[noreturn]] void child(const std::string& run, const std::string& billText, int report, unsigned seed)
{
    // Half the children write their change in several steps, each after its journal was synced.
    store::Transaction::setStepBytes(seed % 2 ? 8192 : 16u << 20);
    store::RecordStore store([](const store::FatalError& e) {
        std::fprintf(stderr, "fatal error in the child: %s\n", e.message().c_str());
        _exit(90);
    });
    const auto start = Clock::now();
    send(report, "ready");
    const auto us = [&] {
        return std::to_string(
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count());
    };
    const auto outcome = importBill(store, run, billText, [&] { send(report, "begin " + us()); });
    if (!outcome || !outcome->written) {
        send(report, "error " + (outcome ? outcome->error : std::to_string(store.lastError())));
        _exit(3);
    }
    send(report, "done " + std::to_string(outcome->added) + " " + us());
    const auto deadline = Clock::now() + kChildLifetime;
    while (Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    send(report, "error: nobody killed the child");
    _exit(3);
}

// Reads from the pipe until `word` was said (or the child went quiet), or with an empty word
// until the pipe is closed.
void readUntil(int fd, std::string& said, const std::string& word)
{
    char buffer[4096];
    while (word.empty() || said.find(word) == std::string::npos) {
        pollfd wait{fd, POLLIN, 0};
        if (!word.empty() && poll(&wait, 1, kSilenceMs) != 1) return;
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) return;
        said.append(buffer, static_cast<std::size_t>(n));
    }
}

std::string errorsOf(const std::vector<store::FileCheck::Finding>& findings)
{
    std::string errors;
    for (const auto& f : findings)
        if (f.severity == store::FileCheck::Severity::Error) errors += f.message + "\n";
    return errors;
}

class ImportKillTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(data::makeDataFolder(m_run));
        store::RecordStore store;
        for (const data::DataFile file : data::kAllDataFiles)
            ASSERT_TRUE(data::createIfMissing(store, m_run, file)) << store.lastError();
    }

    bool journalInFlight() const
    {
        for (const data::DataFile file : data::kAllDataFiles)
            if (store::journalInFlight(store::journalPath(data::dataFilePath(m_run, file)))) return true;
        return false;
    }

    // The entry file after a kill: every data file whole, every entry one of a bill's with the
    // values planned and there once, ids rising. Returns how many entries of each round were found.
    std::map<int, int> checkFiles()
    {
        std::map<int, int> perRound;
        store::RecordStore store;
        if (!data::openDataFile(store, m_run, data::DataFile::Entry)) {
            ADD_FAILURE() << "the entry file does not open: " << store.lastError();
            return perRound;
        }
        for (const data::DataFile file : data::kAllDataFiles)
            EXPECT_EQ(
                errorsOf(store::FileCheck(data::dataFilePath(m_run, file), std::string(data::kFilePassword))
                             .run()),
                "")
                << data::dataFilePath(m_run, file);
        std::set<std::string> seen;
        std::int32_t lastId = 0;
        std::int64_t visited = 0;
        EXPECT_TRUE(store.scan([&](const store::RecordView& r) {
            ++visited;
            EXPECT_GT(r.id(), lastId) << "record " << r.index() << ": ids do not rise or one is deleted";
            lastId = r.id();
            const std::optional<std::string> number = bills::numberInNote(text::gbkToUtf8(r.field(7).text()));
            const auto expected = number ? m_expected.find(*number) : m_expected.end();
            if (expected == m_expected.end()) {
                ADD_FAILURE() << "record " << r.index() << " is none of the bills'";
                return true;
            }
            for (int f = 1; f <= 7; ++f)
                EXPECT_EQ(r.field(f), expected->second[static_cast<std::size_t>(f - 1)])
                    << "field " << f << " of transaction " << *number;
            EXPECT_TRUE(seen.insert(*number).second) << "transaction " << *number << " is there twice";
            ++perRound[static_cast<int>((std::stoll(*number) - 4200000000LL) / 1000)];
            return true;
        })) << store.lastError();
        EXPECT_EQ(store.recordCount(), visited);
        return perRound;
    }

    test::TempDir m_root;
    std::string m_run = m_root.file("run");
    std::map<std::string, std::vector<Value>> m_expected;
};

TEST_F(ImportKillTest, AKilledImportLeavesNoneOrAllOfItsEntries)
{
    const unsigned seed = std::random_device{}();
    std::printf("import kill test seed %u\n", seed);
    std::mt19937 rng(seed);
    // When the child's change begins and when it is done, from the child's start, as the children
    // tell it; most kills are aimed between the two, the others anywhere.
    long long beginUs = 10000, doneUs = 20000;
    std::int64_t entries = 0;
    int kills = 0, beforeRun = 0, inRun = 0, inRunWithJournal = 0, afterRun = 0, foundNone = 0, foundAll = 0;
    const auto end = Clock::now() + kTimeBudget;
    for (int round = 0; kills < kKills && Clock::now() < end && !HasFailure(); ++round) {
        const std::vector<BillLine> lines = billOf(round);
        const auto planned = expectedEntries(lines);
        m_expected.insert(planned.begin(), planned.end());
        const std::string bill = firstAppBill(lines);

        int pipeEnds[2];
        ASSERT_EQ(pipe(pipeEnds), 0);
        std::fflush(nullptr);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0) << "fork failed";
        if (pid == 0) {
            close(pipeEnds[0]);
            child(m_run, bill, pipeEnds[1], static_cast<unsigned>(rng()));
        }
        close(pipeEnds[1]);
        std::string said;
        readUntil(pipeEnds[0], said, "ready");
        doneUs = std::max(doneUs, beginUs + 1);
        const long long from = rng() % 4 == 0 ? 0 : beginUs;
        const long long delayUs =
            from + static_cast<long long>(rng() % static_cast<unsigned>(doneUs - from + 1));
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
        kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        readUntil(pipeEnds[0], said, "");
        close(pipeEnds[0]);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the child ended by itself, status " << status << ": " << said;
        ASSERT_EQ(said.find("error"), std::string::npos) << said;
        ++kills;
        const bool journal = journalInFlight();
        const std::size_t begin = said.find("begin ");
        const std::size_t done = said.find("done ");
        if (begin != std::string::npos) std::sscanf(said.c_str() + begin, "begin %lld", &beginUs);
        if (done != std::string::npos) {
            ++afterRun;
            int added = 0;
            std::sscanf(said.c_str() + done, "done %d %lld", &added, &doneUs);
            EXPECT_EQ(added, kNewRows);
        } else if (begin != std::string::npos || journal) {
            ++inRun;
            inRunWithJournal += journal;
            doneUs = std::max(doneUs, delayUs + 1);
        } else {
            ++beforeRun;
            beginUs = std::max(beginUs, delayUs * 3 / 2);
            doneUs = std::max(doneUs, beginUs * 2);
        }
        SCOPED_TRACE("round " + std::to_string(round) + ", killed after " + std::to_string(delayUs) + " us" +
                     (journal ? ", journal left" : ""));

        const std::map<int, int> found = checkFiles();
        const int ofRound = found.count(round) ? found.at(round) : 0;
        EXPECT_TRUE(ofRound == 0 || ofRound == kNewRows) << ofRound << " of the round's entries are there";
        std::int64_t entriesAfter = 0;
        for (const auto& [r, count] : found)
            entriesAfter += count;
        EXPECT_EQ(entriesAfter, entries + ofRound);
        if (done != std::string::npos) {
            EXPECT_EQ(ofRound, kNewRows) << "a finished import is kept";
        }
        ++(ofRound == 0 ? foundNone : foundAll);

        // The same bill again: it adds what the kill took away, and knows the rest.
        store::RecordStore store;
        const auto again = importBill(store, m_run, bill);
        ASSERT_TRUE(again && again->written) << (again ? again->error : std::to_string(store.lastError()));
        EXPECT_EQ(again->added, ofRound == 0 ? static_cast<std::size_t>(kNewRows) : 0u);
        EXPECT_EQ(again->duplicates, (round > 0 ? 2u : 0u) + (ofRound == 0 ? 0u : kNewRows));
        store.close();
        const std::map<int, int> after = checkFiles();
        EXPECT_EQ(after.count(round) ? after.at(round) : 0, kNewRows);
        entries = 0;
        for (const auto& [r, count] : after)
            entries += count;
    }

    std::printf(
        "%d kills: %d before the import's change, %d inside it (%d with a journal in flight), %d after "
        "it; the file held none of the round's entries %d times, all of them %d times (change from %lld to "
        "%lld us)\n",
        kills, beforeRun, inRun, inRunWithJournal, afterRun, foundNone, foundAll, beginUs, doneUs);
}

} // namespace
} // namespace lumo::test
