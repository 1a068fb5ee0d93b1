// Real processes killed at random moments while they change the data files. A child repeats the
// program's own operations on a data folder (adding, modifying and deleting entries, changing a
// file's password, making the data files of a first start) and tells the parent through a pipe
// which operation it begins and which it finished. The parent kills it with SIGKILL, then checks
// that every file is whole, that every finished change is there, that the one in flight either
// took effect whole or not at all, and that the next change works. The next child carries on with
// the same folder, so damage left by one kill would meet the next.

#include "common/TempDir.h"
#include "data/DataFiles.h"
#include "store/ErrorCode.h"
#include "store/FileCheck.h"
#include "store/Journal.h"
#include "store/NewFile.h"
#include "store/OleDate.h"
#include "store/RecordStore.h"
#include "text/GbkCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <poll.h>
#include <random>
#include <set>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace lumo::data {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using store::FileCheck;
using store::RecordStore;
using store::RecordView;
using store::Value;

// The run ends after this many kills or once this much time has passed, whichever comes first.
constexpr int kMaxKills = 300;
constexpr auto kTimeBudget = std::chrono::seconds(40);
// A child nobody killed stops by itself after this long.
constexpr auto kChildLifetime = std::chrono::seconds(30);
// Longer than any one operation takes: a child silent for this long is stuck.
constexpr int kSilenceMs = 20000;
// Entries the side file holds; its password goes back and forth between the two below.
constexpr int kSideEntries = 60;
const std::string kSidePasswords[2] = {std::string(kFilePassword), "side-key-2"};
// Above this many entries the children delete more than they add.
constexpr std::size_t kManyEntries = 120;

// Field numbers of the entry file.
constexpr int kDate = 1;
constexpr int kPerson = 2;
constexpr int kAmount = 4;
constexpr int kNote = 7;
constexpr int kEntryFields = 7;

fs::path pathOf(const std::string& utf8)
{
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string utf8Name(const fs::path& path)
{
    const std::u8string s = path.filename().u8string();
    return std::string(s.begin(), s.end());
}

// ---- entries ------------------------------------------------------------------------------------
// The values of entry seq after its n-th modification. Every field follows from seq, the amount
// and the note from n as well, so a record put together from two states, or torn, no longer
// agrees with itself.

std::string fill(std::size_t length, int salt)
{
    std::string s;
    for (std::size_t k = 0; k < length; ++k)
        s += static_cast<char>('a' + (static_cast<int>(k) + salt) % 26);
    return s;
}

std::string personOf(int seq)
{
    return text::gbk("户主") + std::to_string(seq);
}

double amountOf(int seq, int n)
{
    return seq * 1.0e6 + n + 0.5;
}

std::string noteOf(int seq, int n)
{
    return fill(static_cast<std::size_t>((seq * 31 + n * 97) % 513), seq + n); // up to the full 512 bytes
}

std::vector<Value> entryOf(int seq, int n)
{
    return {store::DateTime{store::ole::fromCivil(2020, 1, 1) + seq % 1500 + 0.75},
            personOf(seq),
            text::gbk(seq % 3 == 0 ? "收入" : "支出"),
            amountOf(seq, n),
            text::gbk("餐饮") + fill(static_cast<std::size_t>((seq * 37) % 509), seq),
            text::gbk("超市") + fill(static_cast<std::size_t>((seq * 53 + 11) % 509), seq + 7),
            noteOf(seq, n)};
}

// What modifying entry seq for the n-th time writes: the amount and the note, nothing else.
std::vector<Value> modificationOf(int seq, int n)
{
    std::vector<Value> values(kEntryFields);
    values[kAmount - 1] = amountOf(seq, n);
    values[kNote - 1] = noteOf(seq, n);
    return values;
}

// Reads a record back as the (seq, n) it was made from. Empty when every field agrees.
std::string readEntry(const RecordView& record, int* seq, int* n)
{
    const std::string person = record.field(kPerson).text();
    const std::string prefix = text::gbk("户主");
    int s = 0;
    if (person.rfind(prefix, 0) != 0 ||
        std::from_chars(person.data() + prefix.size(), person.data() + person.size(), s).ec != std::errc() ||
        s <= 0)
        return "person '" + text::gbkToUtf8(person) + "' is none of the test's";
    const Value amountValue = record.field(kAmount);
    const double* amount = amountValue.getIf<double>();
    const double m = amount ? *amount - amountOf(s, 0) : -1;
    if (m < 0 || m >= 1e6 || m != std::floor(m))
        return "amount of entry " + std::to_string(s) + " is none of its";
    const std::vector<Value> expected = entryOf(s, static_cast<int>(m));
    for (int field = kDate; field <= kEntryFields; ++field)
        if (record.field(field) != expected[static_cast<std::size_t>(field - 1)])
            return "field " + std::to_string(field) + " of entry " + std::to_string(s) + " (modification " +
                   std::to_string(static_cast<int>(m)) + ") differs";
    *seq = s;
    *n = static_cast<int>(m);
    return {};
}

// ---- what the files must hold -------------------------------------------------------------------

// The entry file and the side file as the parent knows them. A child starts from a copy (it is
// forked) and follows its own changes.
struct Ledger
{
    std::map<int, int> live; // seq -> number of modifications
    std::set<int> marked;    // deleted but not yet purged: a kill between the two steps of a deletion
    int sidePassword = 0;    // index into kSidePasswords
    int nextSeq = 1;
    int nextFolder = 1; // number of the next first-start folder
};

struct Op
{
    char kind = 0; // 'A' add, 'M' modify, 'D' delete, 'P' side password, 'F' first start
    int a = 0;     // seq, password index or folder number
    int b = 0;     // the modification number of 'M'

    std::string text() const
    {
        std::string s(1, kind);
        s += " " + std::to_string(a);
        if (kind == 'M') s += " " + std::to_string(b);
        return s;
    }
    static std::optional<Op> parse(const std::string& line)
    {
        Op op;
        std::istringstream in(line);
        if (!(in >> op.kind >> op.a)) return std::nullopt;
        if (op.kind == 'M' && !(in >> op.b)) return std::nullopt;
        return op;
    }
};

// The ledger after op finished.
void apply(Ledger& ledger, const Op& op)
{
    switch (op.kind) {
    case 'A':
        ledger.live[op.a] = 0;
        ledger.nextSeq = op.a + 1;
        break;
    case 'M': ledger.live[op.a] = op.b; break;
    case 'D':
        ledger.live.erase(op.a);
        ledger.marked.clear(); // the purge takes every marked record
        break;
    case 'P': ledger.sidePassword = op.a; break;
    case 'F': ledger.nextFolder = op.a + 1; break;
    }
}

// Every state the files may be found in when op was in flight: untouched, finished, and for a
// deletion the state between its two steps.
std::vector<Ledger> outcomes(const Ledger& before, const std::optional<Op>& inFlight)
{
    std::vector<Ledger> all{before};
    if (!inFlight) return all;
    Ledger after = before;
    apply(after, *inFlight);
    all.push_back(after);
    if (inFlight->kind == 'D') {
        Ledger between = before;
        between.live.erase(inFlight->a);
        between.marked.insert(inFlight->a);
        all.push_back(between);
    }
    // A first start or an add that did not happen still uses up its number.
    for (Ledger& l : all) {
        l.nextSeq = after.nextSeq;
        l.nextFolder = after.nextFolder;
    }
    return all;
}

std::string describe(const std::map<int, int>& live, const std::set<int>& marked)
{
    std::string s = "live {";
    for (const auto& [seq, n] : live)
        s += " " + std::to_string(seq) + (n ? "/" + std::to_string(n) : "");
    s += " } marked {";
    for (const int seq : marked)
        s += " " + std::to_string(seq);
    return s + " }";
}

// ---- the child ----------------------------------------------------------------------------------

class Child
{
public:
    // first, when given, is the kind of the first operation; the rest are drawn at random.
    Child(std::string root, Ledger ledger, int report, unsigned seed, char first)
        : m_root(std::move(root)), m_ledger(std::move(ledger)), m_report(report), m_rng(seed), m_first(first),
          m_store([](const store::FatalError& e) {
              std::fprintf(stderr, "fatal error in the child: %s\n", e.message().c_str());
              _exit(90);
          })
    {
    }

    [[noreturn]] void run()
    {
        // Half the children write their changes in several steps, each after its journal was synced.
        store::Transaction::setStepBytes(m_rng() % 2 ? 8192 : 16u << 20);
        const auto deadline = Clock::now() + kChildLifetime;
        while (Clock::now() < deadline) {
            const Op op = next();
            send("begin " + op.text());
            if (!perform(op))
                stop("error " + op.text() + ": store error " + std::to_string(m_store.lastError()));
            apply(m_ledger, op);
            send("done " + op.text());
        }
        stop("error: nobody killed the child");
    }

private:
    Op next()
    {
        // Percentages: 5 first starts, 15 password changes, 25 adds, 25 modifications, 30 deletions;
        // adds give way to deletions while the file is large.
        static const std::map<char, unsigned> kFrom = {{'F', 0}, {'P', 5}, {'A', 20}, {'M', 45}, {'D', 70}};
        const unsigned r = m_first ? kFrom.at(m_first) : m_rng() % 100;
        m_first = 0;
        const std::size_t entries = m_ledger.live.size();
        if (r < 5) return {'F', m_ledger.nextFolder};
        if (r < 20) return {'P', 1 - m_ledger.sidePassword};
        if (entries == 0 || (r < 45 && entries < kManyEntries)) return {'A', m_ledger.nextSeq};
        auto it = m_ledger.live.begin();
        std::advance(it, static_cast<std::ptrdiff_t>(m_rng() % entries));
        if (r < 70) return {'M', it->first, it->second + 1};
        return {'D', it->first};
    }

    bool perform(const Op& op)
    {
        if (op.kind == 'F') {
            const std::string run = m_root + "/first-" + std::to_string(op.a);
            if (!makeDataFolder(run)) return false;
            for (const DataFile file : kAllDataFiles)
                if (!createIfMissing(m_store, run, file)) return false;
            return true;
        }
        bool ok = false;
        if (op.kind == 'P') {
            ok = m_store.open(dataFolder(m_root + "/run") + "/side.edb", kSidePasswords[1 - op.a]) &&
                 m_store.setPassword(kSidePasswords[op.a]);
        } else if (openDataFile(m_store, m_root + "/run", DataFile::Entry)) {
            // As the program does it: go to the entry's row, then change it.
            const std::int64_t row = op.kind == 'A' ? 0 : rowOf(op.a);
            if (op.kind == 'A') ok = m_store.addRecord(entryOf(op.a, 0));
            if (op.kind == 'M')
                ok = row > 0 && m_store.goTo(row) && m_store.modifyRecord(modificationOf(op.a, op.b));
            if (op.kind == 'D')
                ok = row > 0 && m_store.goTo(row) && m_store.deleteRecord() && m_store.purgeDeleted();
        }
        const int error = m_store.lastError();
        m_store.close();
        m_store.setLastError(error);
        return ok;
    }

    // The 1-based row of a live entry, 0 when there is none.
    std::int64_t rowOf(int seq)
    {
        std::int64_t row = 0;
        m_store.scan([&](const RecordView& record) {
            if (record.id() > 0 && record.field(kPerson).text() == personOf(seq)) row = record.index() + 1;
            return row == 0;
        });
        return row;
    }

    void send(const std::string& line)
    {
        const std::string s = line + "\n";
        if (write(m_report, s.data(), s.size()) != static_cast<ssize_t>(s.size())) _exit(5);
    }

    [[noreturn]] void stop(const std::string& message)
    {
        send(message);
        _exit(3);
    }

    std::string m_root;
    Ledger m_ledger;
    int m_report;
    std::minstd_rand m_rng;
    char m_first;
    RecordStore m_store;
};

// ---- the parent ---------------------------------------------------------------------------------

// What the child said: the operations it finished, in order, the one it had begun when it died,
// and an error when it stopped by itself.
struct Report
{
    std::vector<Op> done;
    std::optional<Op> inFlight;
    std::string error;
};

// Reads what the child wrote to the pipe into all: until the pipe is closed, or with untilDone
// until the child reported a finished operation (or went quiet for longer than any operation takes).
void readReport(int fd, std::string& all, bool untilDone)
{
    char buffer[4096];
    while (!untilDone || all.find("done ") == std::string::npos) {
        pollfd wait{fd, POLLIN, 0};
        if (untilDone && poll(&wait, 1, kSilenceMs) != 1) return;
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) return;
        all.append(buffer, static_cast<std::size_t>(n));
    }
}

Report parseReport(const std::string& all)
{
    Report report;
    std::istringstream lines(all);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t space = line.find(' ');
        const std::string word = line.substr(0, space);
        const std::optional<Op> op =
            space == std::string::npos ? std::nullopt : Op::parse(line.substr(space + 1));
        if (word == "begin" && op && !report.inFlight) {
            report.inFlight = op;
        } else if (word == "done" && op && report.inFlight && report.inFlight->text() == op->text()) {
            report.done.push_back(*op);
            report.inFlight.reset();
        } else {
            report.error += line + "\n";
        }
    }
    return report;
}

// The errors among a file check's findings, one a line.
std::string errorsOf(const std::vector<FileCheck::Finding>& findings)
{
    std::string errors;
    for (const FileCheck::Finding& f : findings)
        if (f.severity == FileCheck::Severity::Error) errors += f.message + "\n";
    return errors;
}

bool anyJournal(const fs::path& root)
{
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = utf8Name(it->path());
        if (name.size() > 8 && name.compare(name.size() - 8, 8, "-journal") == 0) return true;
    }
    return false;
}

// The files of a folder, without journals that hold no change in flight: a journal stays beside
// its file between changes until the last process using the file closes it, and a killed child
// never closes.
std::set<std::string> namesIn(const std::string& folder)
{
    std::set<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(pathOf(folder), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = utf8Name(it->path());
        const std::u8string full = it->path().u8string();
        if (name.ends_with("-journal") && !store::journalInFlight(std::string(full.begin(), full.end())))
            continue;
        names.insert(name);
    }
    return names;
}

class KillTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(makeDataFolder(m_run));
        RecordStore store;
        for (const DataFile file : kAllDataFiles)
            ASSERT_TRUE(createIfMissing(store, m_run, file)) << store.lastError();
        std::vector<std::vector<Value>> side;
        for (int seq = 1; seq <= kSideEntries; ++seq)
            side.push_back(entryOf(seq, 0));
        ASSERT_EQ(store::makeNewFile(store, m_side, schema(DataFile::Entry), kSidePasswords[0], side), 0);
    }

    // Checks one of the five data files as a first start makes it: it opens with the file password,
    // checks clean and holds its first records only.
    void expectNewDataFile(const std::string& run, DataFile file)
    {
        SCOPED_TRACE(dataFilePath(run, file));
        RecordStore store;
        ASSERT_TRUE(openDataFile(store, run, file)) << store.lastError();
        EXPECT_EQ(errorsOf(FileCheck(dataFilePath(run, file), std::string(kFilePassword)).run()), "");
        ASSERT_EQ(store.current()->fields().size(), schema(file).size());
        for (std::size_t i = 0; i < schema(file).size(); ++i) {
            EXPECT_EQ(store.current()->fields()[i].name, schema(file)[i].name);
            EXPECT_EQ(static_cast<std::int32_t>(store.current()->fields()[i].type), schema(file)[i].type);
        }
        if (file == DataFile::User) {
            ASSERT_EQ(store.recordCount(), 1);
            ASSERT_TRUE(store.goTo(1));
            EXPECT_EQ(store.readField(1), Value(text::gbk("admin")));
            EXPECT_EQ(store.readField(2), Value(text::gbk("ormib")));
        } else {
            EXPECT_EQ(store.recordCount(), 0);
        }
    }

    // The entry file as it is found: every record whole and of the test, ids rising in file order.
    void readEntries(RecordStore& store, std::map<int, int>& live, std::set<int>& marked)
    {
        std::int64_t visited = 0;
        std::int32_t lastId = 0;
        ASSERT_TRUE(store.scan([&](const RecordView& record) {
            ++visited;
            const std::int32_t id = std::abs(record.id());
            EXPECT_GT(id, lastId) << "record " << record.index() << ": ids do not rise";
            lastId = id;
            int seq = 0;
            int n = 0;
            const std::string problem = readEntry(record, &seq, &n);
            EXPECT_EQ(problem, "") << "record " << record.index();
            if (!problem.empty()) return true;
            const bool unique = live.count(seq) == 0 && marked.count(seq) == 0;
            EXPECT_TRUE(unique) << "entry " << seq << " is in the file twice";
            if (record.id() > 0)
                live[seq] = n;
            else
                marked.insert(seq);
            return true;
        })) << store.lastError();
        EXPECT_EQ(store.recordCount(), visited);
    }

    // The side file: exactly one of its two passwords opens it, it checks clean and its entries
    // are those it was made with. Returns the index of the password.
    int checkSideFile()
    {
        int opened = -1;
        for (int k = 0; k < 2; ++k) {
            RecordStore store;
            if (!store.open(m_side, kSidePasswords[k])) {
                EXPECT_EQ(store.lastError(), store::err::WrongPassword) << "side file, password " << k;
                continue;
            }
            EXPECT_EQ(opened, -1) << "both passwords open the side file";
            opened = k;
            EXPECT_EQ(errorsOf(FileCheck(m_side, kSidePasswords[k]).run()), "") << "side file";
            int expected = 1;
            EXPECT_TRUE(store.scan([&](const RecordView& record) {
                int seq = 0;
                int n = 0;
                EXPECT_EQ(readEntry(record, &seq, &n), "") << "side file, record " << record.index();
                EXPECT_EQ(record.id(), expected);
                EXPECT_EQ(seq, expected);
                EXPECT_EQ(n, 0);
                ++expected;
                return true;
            }));
            EXPECT_EQ(expected, kSideEntries + 1) << "side file entries";
        }
        EXPECT_NE(opened, -1) << "no password opens the side file";
        return opened;
    }

    // The main data folder after a kill. Every file opens (which rolls back a journal left by the
    // kill) and checks clean, the entries and the side file are in one of the states the report
    // allows, and the next change works. Moves the ledger to the state found.
    void checkMainFolder(const Report& report)
    {
        Ledger before = m_ledger;
        for (const Op& op : report.done)
            apply(before, op);

        for (const DataFile file : kAllDataFiles)
            if (file != DataFile::Entry) expectNewDataFile(m_run, file);
        const int sidePassword = checkSideFile();

        RecordStore store;
        ASSERT_TRUE(openDataFile(store, m_run, DataFile::Entry)) << store.lastError();
        const std::string entryPath = dataFilePath(m_run, DataFile::Entry);
        EXPECT_EQ(errorsOf(FileCheck(entryPath, std::string(kFilePassword)).run()), "") << "entry file";
        std::map<int, int> live;
        std::set<int> marked;
        readEntries(store, live, marked);
        EXPECT_EQ(namesIn(dataFolder(m_run)),
                  (std::set<std::string>{"用户库.edb", "记录库.edb", "allname.edb", "save1.edb", "save2.edb",
                                         "side.edb"}))
            << "the data folder holds other files after every file was opened";

        const std::vector<Ledger> allowed = outcomes(before, report.inFlight);
        const auto found = std::find_if(allowed.begin(), allowed.end(), [&](const Ledger& l) {
            return l.live == live && l.marked == marked && l.sidePassword == sidePassword;
        });
        ASSERT_TRUE(found != allowed.end())
            << "found " << describe(live, marked) << ", side password " << sidePassword << "\nexpected "
            << describe(before.live, before.marked) << ", side password " << before.sidePassword
            << ", or the effect of " << (report.inFlight ? report.inFlight->text() : "nothing");
        m_ledger = *found;

        // The next change works.
        ASSERT_TRUE(store.addRecord(entryOf(m_ledger.nextSeq, 0))) << store.lastError();
        apply(m_ledger, {'A', m_ledger.nextSeq});
    }

    // The first-start folders of the round: one the child finished holds its five files made
    // whole; the one it was making holds each file whole or not at all. Then a first start in the
    // folder makes what is missing and clears away what the kill left, and the folder goes.
    void checkFirstStarts(const Report& report)
    {
        std::set<int> finished;
        for (const Op& op : report.done)
            if (op.kind == 'F') finished.insert(op.a);
        const int inFlight = report.inFlight && report.inFlight->kind == 'F' ? report.inFlight->a : 0;
        const std::set<std::string> fileNames = {"用户库.edb", "记录库.edb", "allname.edb", "save1.edb",
                                                 "save2.edb"};
        for (const std::string& name : namesIn(m_root.str())) {
            if (name.rfind("first-", 0) != 0) continue;
            const int number = std::atoi(name.c_str() + 6);
            const std::string run = m_root.file(name);
            SCOPED_TRACE(name);
            ASSERT_TRUE(finished.count(number) || number == inFlight) << "a first start nobody began";
            const std::set<std::string> names = namesIn(dataFolder(run));
            if (finished.count(number)) {
                EXPECT_EQ(names, fileNames);
            }
            for (const std::string& left : names) {
                const bool known =
                    fileNames.count(left) || (left[0] == '.' && left.find(".tmp-") != std::string::npos);
                EXPECT_TRUE(known) << left << " is neither a data file nor a temporary";
            }
            for (const DataFile file : kAllDataFiles)
                if (fs::exists(pathOf(dataFilePath(run, file)))) expectNewDataFile(run, file);

            ASSERT_TRUE(makeDataFolder(run));
            RecordStore store;
            for (const DataFile file : kAllDataFiles)
                EXPECT_TRUE(createIfMissing(store, run, file)) << store.lastError();
            EXPECT_EQ(namesIn(dataFolder(run)), fileNames);
            for (const DataFile file : kAllDataFiles)
                expectNewDataFile(run, file);
            fs::remove_all(pathOf(run));
        }
    }

    test::TempDir m_root;
    std::string m_run = m_root.file("run");
    std::string m_side = dataFolder(m_run) + "/side.edb";
    Ledger m_ledger;
};

TEST_F(KillTest, KilledChangesLeaveWholeFilesAndKeepEveryFinishedOne)
{
    const unsigned seed = std::random_device{}();
    std::printf("kill test seed %u\n", seed);
    std::mt19937 rng(seed);
    std::map<char, int> finished;        // operations finished, by kind
    std::map<char, int> killedIn;        // kills that landed in an operation, by kind
    std::map<char, int> killedInJournal; // ... while a journal existed
    int kills = 0;
    int journalKills = 0;
    const auto end = Clock::now() + kTimeBudget;
    while (kills < kMaxKills && Clock::now() < end && !HasFailure()) {
        int pipeEnds[2];
        ASSERT_EQ(pipe(pipeEnds), 0);
        const unsigned childSeed = static_cast<unsigned>(rng());
        std::fflush(nullptr);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0) << "fork failed";
        // Every fourth child begins with a given kind of operation and the clock starts once it
        // finished, so that each kind is seen finished however slow the machine is (a first start
        // makes five files and may outlast most delays).
        const char first = kills % 4 == 0 ? "FPAMD"[(kills / 4) % 5] : 0;
        if (pid == 0) {
            close(pipeEnds[0]);
            Child(m_root.str(), m_ledger, pipeEnds[1], childSeed, first).run();
        }
        close(pipeEnds[1]);
        std::string said;
        if (first) readReport(pipeEnds[0], said, true);
        // Most kills land anywhere in a few tens of milliseconds; some within the first two, while
        // the child is opening files and rolling back what the last kill left.
        const int delayUs = static_cast<int>(rng() % 5 == 0 ? rng() % 2000 : 2000 + rng() % 38000);
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
        kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        readReport(pipeEnds[0], said, false);
        close(pipeEnds[0]);
        const Report report = parseReport(said);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the child ended by itself, status " << status << ": " << report.error;
        ASSERT_EQ(report.error, "") << "the child wrote what it should not";

        ++kills;
        const bool journal = anyJournal(m_root.str());
        journalKills += journal;
        for (const Op& op : report.done)
            ++finished[op.kind];
        if (report.inFlight) {
            ++killedIn[report.inFlight->kind];
            killedInJournal[report.inFlight->kind] += journal;
        }
        SCOPED_TRACE("kill " + std::to_string(kills) + " after " + std::to_string(delayUs) + " us, " +
                     std::to_string(report.done.size()) + " operations finished, in flight: " +
                     (report.inFlight ? report.inFlight->text() : "nothing") +
                     (journal ? ", journal left" : ""));
        checkMainFolder(report);
        checkFirstStarts(report);
    }

    std::printf("%d kills, %d of them with a journal left\n", kills, journalKills);
    for (const char kind : {'A', 'M', 'D', 'P', 'F'})
        std::printf("  %c: %d finished, %d killed in flight, %d of those with a journal left\n", kind,
                    finished[kind], killedIn[kind], killedInJournal[kind]);
}

} // namespace
} // namespace lumo::data
