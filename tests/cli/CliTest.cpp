/*
 * Runs the built lumo-cli as a separate process through runCli, which returns its exit code and
 * captured stdout and stderr, and checks its commands: wrong command lines, init, dump as text and
 * JSON, and check. Most tests first make a run folder with `init`, whose data subfolder holds the
 * four store files, or build a file with RecordStore and then change its bytes with damage()
 * before running the command. Expected output is mostly found by substring, so extra lines do not
 * fail a test, while exit codes and empty streams are compared exactly. JsonSyntax confirms that
 * JSON output parses as one value.
 */
#include "CliRun.h"
#include "common/SampleFiles.h"

#include "data/DataFiles.h"
#include "store/ErrorCode.h"
#include "store/FaultPlan.h"
#include "store/FileNames.h"
#include "store/Journal.h"
#include "store/OleDate.h"
#include "store/PlatformFile.h"
#include "store/RecordStore.h"
#include "text/GbkCodec.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>

namespace lumo::test {
namespace {

namespace fs = std::filesystem;

// Init puts its files in a data folder under the run folder, and the CLI prints paths in exactly
// this form, so expected lines are built with it.
std::string dataFile(const TempDir& dir, const std::string& name)
{
    return dir.str() + "/data/" + name;
}

// Expected messages come from the store's own text for an error code, so the tests do not copy
// that wording.
std::string message(int code)
{
    return std::string(store::errorMessage(code));
}

// A strict reader of JSON syntax: true when the whole text is one JSON value.
class JsonSyntax
{
public:
    // Skips leading space, reads one value, skips trailing space, and then requires the whole text
    // to be used, so two values in a row fail.
    static bool valid(const std::string& s)
    {
        JsonSyntax p{s};
        p.space();
        if (!p.value()) return false;
        p.space();
        return p.m_pos == s.size();
    }

private:
    explicit JsonSyntax(const std::string& s) : m_s(s) {}
    bool at(char c) const { return m_pos < m_s.size() && m_s[m_pos] == c; }
    void space()
    {
        // JSON whitespace is only space, tab, CR and LF.
        while (m_pos < m_s.size() && std::string_view(" \t\r\n").find(m_s[m_pos]) != std::string_view::npos)
            ++m_pos;
    }
    bool word(std::string_view w)
    {
        // Matches a literal at the current position and moves past it; near the end of the text,
        // compare sees a shorter piece and fails.
        if (m_s.compare(m_pos, w.size(), w) != 0) return false;
        m_pos += w.size();
        return true;
    }
    bool string()
    {
        if (!at('"')) return false;
        // Starts after the opening quote; only a closing quote returns true, so reaching the end
        // of the text is a failure.
        for (++m_pos; m_pos < m_s.size(); ++m_pos) {
            const auto c = static_cast<unsigned char>(m_s[m_pos]);
            if (c == '"') return ++m_pos, true;
            if (c < 0x20) return false;
            if (c == '\\') {
                if (++m_pos >= m_s.size()) return false;
                if (m_s[m_pos] == 'u') {
                    for (int i = 0; i < 4; ++i)
                        if (++m_pos >= m_s.size() || !std::isxdigit(static_cast<unsigned char>(m_s[m_pos])))
                            return false;
                } else if (std::string_view("\"\\/bfnrt").find(m_s[m_pos]) == std::string_view::npos) {
                    return false;
                }
            }
        }
        return false;
    }
    bool number()
    {
        // Takes the longest run of digits, '.', e, E, + and -, after an optional minus, and
        // accepts it if it is not empty and ends in a digit: "12.5" and "1e+22" pass, while "-" or
        // "1." fail. A word such as "nul" fails because nothing is taken.
        const std::size_t start = m_pos;
        if (at('-')) ++m_pos;
        while (m_pos < m_s.size() &&
               std::string_view("0123456789.eE+-").find(m_s[m_pos]) != std::string_view::npos)
            ++m_pos;
        return m_pos > start && std::isdigit(static_cast<unsigned char>(m_s[m_pos - 1]));
    }
    template <class Item> bool list(char open, char close, Item item)
    {
        // An empty list closes at once; after a comma another item is required, so "[1,]" fails at
        // the item.
        if (!at(open)) return false;
        ++m_pos;
        space();
        if (at(close)) return ++m_pos, true;
        for (;;) {
            space();
            if (!item()) return false;
            space();
            if (at(close)) return ++m_pos, true;
            if (!at(',')) return false;
            ++m_pos;
        }
    }
    bool value()
    {
        if (at('{'))
            return list('{', '}', [this] {
                if (!string()) return false;
                space();
                if (!at(':')) return false;
                ++m_pos;
                space();
                return value();
            });
        if (at('[')) return list('[', ']', [this] { return value(); });
        if (at('"')) return string();
        if (word("true") || word("false") || word("null")) return true;
        // Anything else has to be a number.
        return number();
    }

    // Held by reference: valid() builds and uses the reader within its own call, while the
    // caller's string is alive.
    const std::string& m_s;
    std::size_t m_pos = 0;
};

// ---- usage -------------------------------------------------------------------------------------

TEST(Cli, WrongCommandLinesPrintUsageAndExit2)
{
    // Each command line is wrong in its count or its options: no command, an unknown command, init
    // without a folder or with two, dump without a file, an unknown flag, --password without a
    // value, --json with one, and check with two files.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate"},
        {"init"},
        {"init", "a", "b"},
        {"dump"},
        {"dump", "x.edb", "--bogus"},
        {"dump", "x.edb", "--password"},
        {"dump", "x.edb", "--json=yes"},
        {"check", "a.edb", "b.edb"},
    };
    for (const auto& args : cases) {
        const CliRun run = runCli(args);
        const std::string shown = args.empty() ? "(none)" : args[0] + " ...";
        // Exit code 2, the usage on stderr, and nothing at all on stdout.
        EXPECT_EQ(run.code, 2) << shown;
        EXPECT_NE(run.err.find("usage: lumo-cli"), std::string::npos) << shown << "\n" << run.err;
        EXPECT_EQ(run.out, "") << shown;
    }
    // Asking for help is not an error: code 0, with the usage on stdout.
    const CliRun help = runCli({"help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("dump FILE [--password P] [--json]"), std::string::npos) << help.out;
}

// ---- init --------------------------------------------------------------------------------------

TEST(Cli, InitCreatesTheFourFilesOnceAndThenNothing)
{
    TempDir dir;
    const std::vector<std::string> names = {"用户库.edb", "记录库.edb", "save1.edb", "save2.edb"};
    // The first run prints one "created" line per file, in this order, each with its full data
    // path.
    const CliRun first = runCli({"init", dir.str()});
    ASSERT_EQ(first.code, 0) << first.err;
    std::vector<std::string> expected;
    for (const auto& n : names)
        expected.push_back("created: " + dataFile(dir, n));
    EXPECT_EQ(linesOf(first.out), expected);

    // File names are compared as UTF-8, so the Chinese names match byte for byte.
    std::set<std::string> present;
    for (const auto& entry : fs::directory_iterator(fs::u8path(dir.str() + "/data"))) {
        const std::u8string name = entry.path().filename().u8string();
        present.emplace(name.begin(), name.end());
    }
    EXPECT_EQ(present, std::set<std::string>(names.begin(), names.end())); // no party file, no memo files

    // The bytes are kept to show that the second init does not rewrite files that are already
    // there.
    std::vector<Bytes> before;
    for (const auto& n : names)
        before.push_back(readBytes(dataFile(dir, n)));
    const CliRun second = runCli({"init", dir.str()});
    ASSERT_EQ(second.code, 0) << second.err;
    expected.clear();
    for (const auto& n : names)
        expected.push_back("already present: " + dataFile(dir, n));
    EXPECT_EQ(linesOf(second.out), expected);
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(readBytes(dataFile(dir, names[i])), before[i]) << names[i];
}

TEST(Cli, InitReportsWhatItCannotCreate)
{
    TempDir dir;
    // A folder where the entry file should be: the user file is made, the entry file fails.
    fs::create_directories(fs::u8path(dataFile(dir, "记录库.edb")));
    // With 记录库.edb a folder, init creates 用户库.edb, fails on the next file and stops: there is only
    // one created line, the exit code is 1, and the error names the path with the access-denied
    // message.
    CliRun run = runCli({"init", dir.str()});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(linesOf(run.out), std::vector<std::string>{"created: " + dataFile(dir, "用户库.edb")});
    EXPECT_NE(run.err.find(dataFile(dir, "记录库.edb") + ": " + message(store::err::AccessDenied)),
              std::string::npos)
        << run.err;

    // A run directory that is a file.
    writeBytes(dir.file("plain"), {'x'});
    // The run folder is a plain file, so the data folder under it cannot be made.
    run = runCli({"init", dir.file("plain")});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("cannot create the folder"), std::string::npos) << run.err;
}

TEST(Cli, InitReportsAFileItCannotOpenAsDamaged)
{
    TempDir dir;
    // The run folder is made complete first, so save1 is the only file that differs.
    ASSERT_EQ(runCli({"init", dir.str()}).code, 0);
    // A category file without the file password, as a first start cut short between making the
    // file and giving it its password used to leave.
    const std::string category = dataFile(dir, "save1.edb");
    fs::remove(fs::u8path(category));
    store::RecordStore s;
    // Created with the category schema but given no password.
    ASSERT_TRUE(s.create(category, data::schema(data::DataFile::Category)));
    const CliRun run = runCli({"init", dir.str()});
    EXPECT_EQ(run.code, 1);
    // Init opens the existing file, reports it as damaged with the wrong-password reason, and does
    // not count it as already present.
    EXPECT_NE(run.err.find("damaged: " + category + ": " + message(store::err::WrongPassword)),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.out.find("already present: " + category), std::string::npos) << run.out;
}

TEST(Cli, AnOpenThatRepairsAFileSaysSo)
{
    TempDir dir;
    ASSERT_EQ(runCli({"init", dir.str()}).code, 0);
    const std::string entry = dataFile(dir, "记录库.edb");
    // Seven zero bytes after the last record: list repairs the file on opening and reports it on
    // stderr, yet still exits 0.
    damage(entry, [](Bytes& b) { b.resize(b.size() + 7, 0); });
    CliRun run = runCli({"list", "--data", dir.str()});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_NE(
        run.err.find("lumo-cli: repaired " + store::fullPath(entry) +
                     ": the header counted 0 records; 0 whole ones were kept and 7 bytes cut off the end"),
        std::string::npos)
        << run.err;
    // The repair was written back, so the second run opens the file without repairing it.
    run = runCli({"list", "--data", dir.str()});
    EXPECT_EQ(run.err.find("repaired"), std::string::npos) << run.err;
}

// ---- dump --------------------------------------------------------------------------------------

class CliWithRunDir : public testing::Test
{
protected:
    // Every test of this fixture starts from a run folder made by init; a failing init ends the
    // test there.
    void SetUp() override { ASSERT_EQ(runCli({"init", m_dir.str()}).code, 0); }
    std::string user() const { return dataFile(m_dir, "用户库.edb"); }
    TempDir m_dir;
};

TEST_F(CliWithRunDir, DumpShowsTheFirstAccount)
{
    // With the password, dump shows the header, the fields and every record.
    const CliRun run = runCli({"dump", user(), "--password", "739158"});
    ASSERT_EQ(run.code, 0) << run.err;
    // Record size 44 is 密码's offset of 24 plus its 20 bytes; the fields start at offset 4, after
    // the record's first 4 bytes, and next id 2 follows the one record with id 1.
    for (const std::string& part : std::vector<std::string>{
             "file: " + user() + "\n", "magic: WCDB\n", "version: 0x10000\n", "record count: 1\n",
             "next id: 2\n", "record size: 44\n", "data start: 260\n", "field count: 2\n", "password: yes\n",
             "  1  账号  Text  offset 4  size 20  width 20\n",
             "  2  密码  Text  offset 24  size 20  width 20\n",
             "  record 1  id 1\n    账号: \"admin\"\n    密码: \"ormib\"\n"})
        EXPECT_NE(run.out.find(part), std::string::npos) << part << "\n" << run.out;
}

TEST_F(CliWithRunDir, DumpRefusesAMissingOrWrongPassword)
{
    // A missing password, one wrong digit, a 300-character password and --json without a password
    // all fail alike: exit 1, nothing on stdout, and the wrong-password message on stderr.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"dump", user()},
                                                 {"dump", user(), "--password", "739159"},
                                                 {"dump", user(), "--password", std::string(300, '7')},
                                                 {"dump", user(), "--json"}}) {
        const CliRun run = runCli(args);
        EXPECT_EQ(run.code, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(message(store::err::WrongPassword)), std::string::npos) << run.err;
    }
    // A file that does not exist gives the file-not-found message instead.
    const CliRun missing = runCli({"dump", m_dir.file("absent.edb")});
    EXPECT_EQ(missing.code, 1);
    EXPECT_NE(missing.err.find(message(store::err::FileNotFound)), std::string::npos) << missing.err;
}

TEST_F(CliWithRunDir, DumpJsonIsOneValidObject)
{
    // The password may also be given as --password=VALUE.
    const CliRun run = runCli({"dump", user(), "--password=739158", "--json"});
    ASSERT_EQ(run.code, 0) << run.err;
    // The whole output must parse as one JSON value before single fields are looked for in it.
    EXPECT_TRUE(JsonSyntax::valid(run.out)) << run.out;
    // JSON gives the version as decimal 65536, where the text dump prints 0x10000.
    for (const char* part :
         {"\"magic\": \"WCDB\"", "\"version\": 65536", "\"recordCount\": 1", "\"nextId\": 2",
          "\"fieldCount\": 2", "\"password\": true", "\"name\": \"账号\"", "\"type\": \"Text\"",
          "\"deleted\": false", "\"账号\": \"admin\"", "\"密码\": \"ormib\""})
        EXPECT_NE(run.out.find(part), std::string::npos) << part << "\n" << run.out;
}

// The header as the file holds it, with values a new file would not have: an older version the store
// still reads, a creation time of its own and a next id past the records.
TEST(Cli, DumpShowsTheHeaderTheFileHolds)
{
    TempDir dir;
    const std::string path = makeSmallFile(dir);
    // Overwrites the header in place: the version at byte 4, the creation time as a double at byte
    // 8 and the next id at byte 20.
    damage(path, [](Bytes& b) {
        setInt32(b, 4, 0xFFFF);
        const double created = 36892.75; // 2001-01-01 18:00
        std::memcpy(b.data() + 8, &created, 8);
        setInt32(b, 20, 9);
    });
    const CliRun run = runCli({"dump", path});
    ASSERT_EQ(run.code, 0) << run.err;
    // Version 0xFFFF and next id 9, beyond the 3 records, must be shown as stored, not corrected;
    // the creation time appears both as a date and as its day count.
    EXPECT_NE(run.out.find("magic: WEDB\nversion: 0xFFFF\ncreated: 2001-01-01 18:00:00 (36892.75)\n"
                           "record count: 3\nnext id: 9\nrecord size: 20\ndata start: 260\nfield count: 2\n"
                           "password: no\n"),
              std::string::npos)
        << run.out;

    const CliRun json = runCli({"dump", path, "--json"});
    ASSERT_EQ(json.code, 0) << json.err;
    // JSON gives 0xFFFF as 65535 and the day count as a separate createdDays number.
    for (const char* part : {"\"version\": 65535", "\"created\": \"2001-01-01 18:00:00\"",
                             "\"createdDays\": 36892.75", "\"nextId\": 9", "\"dataStart\": 260"})
        EXPECT_NE(json.out.find(part), std::string::npos) << part << "\n" << json.out;
}

// One record holding a value of every field type, and a second record marked deleted.
std::string makeEveryTypeFile(const TempDir& dir)
{
    using store::FieldType;
    const std::string path = dir.file("types.edb");
    store::RecordStore s;
    // Offsets follow from the sizes after the record's first 4 bytes: 4 + 1 + 2 + 4 + 8 + 4 + 8 +
    // 1 = 32 for "when"; its 8 bytes and sub's 4 then bring txt to 44, as the dump test expects.
    EXPECT_TRUE(s.create(path, {fieldOf("b", FieldType::Byte), fieldOf("s", FieldType::Short),
                                fieldOf("i", FieldType::Int), fieldOf("l", FieldType::Long),
                                fieldOf("f", FieldType::Float), fieldOf("d", FieldType::Double),
                                fieldOf("flag", FieldType::Bool), fieldOf("when", FieldType::DateTime),
                                fieldOf("sub", FieldType::SubPointer), fieldOf("txt", FieldType::Text, 30),
                                fieldOf("raw", FieldType::Bytes), fieldOf("memo", FieldType::Memo)}));
    EXPECT_TRUE(s.open(path));
    // Values go in field order; the text holds a quote, a newline, the control byte 1 and a
    // Chinese character in GBK, so that escaping and conversion are both exercised.
    EXPECT_TRUE(s.addRecord({std::uint8_t{200}, std::int16_t{-3}, 123456, std::int64_t{1234567890123}, 0.1f,
                             0.1, true, store::DateTime{store::ole::fromCivil(2024, 5, 1) + 0.5},
                             store::SubPointer{77}, text::gbk("say \"hi\"\n\x01中"),
                             store::ByteString{std::string("\0\xff\x10", 3)}, text::gbk("备注")}));
    // The second record sets only the first field; deleteRecord then removes it, and the dump
    // shows it as id -2, marked deleted.
    EXPECT_TRUE(s.addRecord({std::uint8_t{1}}));
    EXPECT_TRUE(s.deleteRecord());
    // Closed before returning, so that the CLI opens a finished file.
    s.close();
    return path;
}

TEST(Cli, DumpShowsEveryFieldType)
{
    TempDir dir;
    const std::string path = makeEveryTypeFile(dir);
    // A DateTime prints the whole days of its serial followed by ".5", the half day that
    // makeEveryTypeFile adds for noon.
    const std::string days = std::to_string(static_cast<long>(store::ole::fromCivil(2024, 5, 1))) + ".5";

    const CliRun run = runCli({"dump", path});
    ASSERT_EQ(run.code, 0) << run.err;
    // Text is shown escaped with its GBK bytes turned into UTF-8, Bytes as hex in angle brackets,
    // and the deleted record with its negative id.
    for (const std::string& part : std::vector<std::string>{
             "password: no\n", "  8  when  DateTime  offset 32  size 8\n",
             "  10  txt  Text  offset 44  size 30  width 30\n", "  record 1  id 1\n", "    b: 200\n",
             "    s: -3\n", "    i: 123456\n", "    l: 1234567890123\n", "    f: 0.1\n", "    d: 0.1\n",
             "    flag: true\n", "    when: 2024-05-01 12:00:00 (" + days + ")\n", "    sub: 77\n",
             "    txt: \"say \\\"hi\\\"\\n\\u0001中\"\n", "    raw: <00ff10>\n", "    memo: \"备注\"\n",
             "  record 2  id -2 (deleted)\n    b: 1\n"})
        EXPECT_NE(run.out.find(part), std::string::npos) << part << "\n" << run.out;

    // --json may come before the file.
    const CliRun json = runCli({"dump", "--json", path});
    ASSERT_EQ(json.code, 0) << json.err;
    EXPECT_TRUE(JsonSyntax::valid(json.out)) << json.out;
    // In JSON a DateTime becomes an object holding iso and days, and Bytes a plain hex string.
    for (const std::string& part : std::vector<std::string>{
             "\"password\": false", "\"type\": \"SubPointer\"", "\"b\": 200", "\"l\": 1234567890123",
             "\"f\": 0.1", "\"flag\": true", "\"when\": {\n", "\"iso\": \"2024-05-01 12:00:00\"",
             "\"days\": " + days, "\"txt\": \"say \\\"hi\\\"\\n\\u0001中\"", "\"raw\": \"00ff10\"",
             "\"memo\": \"备注\"", "\"id\": -2", "\"deleted\": true"})
        EXPECT_NE(json.out.find(part), std::string::npos) << part << "\n" << json.out;
}

TEST(Cli, DumpMarksValuesItCannotReadAndFails)
{
    TempDir dir;
    const std::string path = makeMemoFile(dir);
    damage(store::memoFileName(path),
           [](Bytes& m) { setInt32(m, 3 * 512 + 4, 1); }); // record 1's chain loops
    // Both formats must show record 1's unreadable note in place as an error, still show record 2,
    // exit 1, and count the failures on stderr; the JSON must stay valid with the error inside it.
    for (const bool asJson : {false, true}) {
        const CliRun run = asJson ? runCli({"dump", path, "--json"}) : runCli({"dump", path});
        EXPECT_EQ(run.code, 1);
        const std::string shown =
            asJson ? "\"note\": {\n          \"error\": \"" + message(store::err::MemoDamaged)
                   : "    note: <error: " + message(store::err::MemoDamaged) + ">\n";
        EXPECT_NE(run.out.find(shown), std::string::npos) << run.out;
        EXPECT_NE(run.out.find(asJson ? "\"note\": \"memo\"" : "    note: \"memo\""), std::string::npos)
            << "record 2 is still shown\n"
            << run.out;
        EXPECT_NE(run.err.find("1 field value(s) could not be read"), std::string::npos) << run.err;
        if (asJson) {
            EXPECT_TRUE(JsonSyntax::valid(run.out)) << run.out;
        }
    }
}

// ---- check -------------------------------------------------------------------------------------

TEST_F(CliWithRunDir, CheckFindsFreshFilesClean)
{
    // Every file made by init passes check, with the same password given to all four, and each
    // output line must start with "ok: ".
    for (const char* name : {"用户库.edb", "记录库.edb", "save1.edb", "save2.edb"}) {
        const CliRun run = runCli({"check", dataFile(m_dir, name), "--password", "739158"});
        EXPECT_EQ(run.code, 0) << name << "\n" << run.out;
        ASSERT_FALSE(run.out.empty()) << name;
        for (const std::string& line : linesOf(run.out))
            EXPECT_EQ(line.rfind("ok: ", 0), 0u) << name << ": " << line;
    }
}

TEST_F(CliWithRunDir, CheckSeparatesWarningsFromErrors)
{
    // A change cut short by a crash after its journal reached the disk: the check says the next
    // open rolls it back, finds the file sound as it will be then, and changes nothing.
    // Changes 1 to 4 make and sync the journal; the 5th writes the changed page, cut in half.
    store::FaultPlan plan{5, store::FaultPlan::Effect::Crash};
    {
        store::RecordStore s;
        ASSERT_TRUE(s.open(user(), "739158"));
        // The plan is set after opening, so the open does not count among the changes it cuts
        // short.
        store::setFaultPlan(&plan);
        EXPECT_FALSE(s.addRecord({text::gbk("li"), text::gbk("pw")}));
    } // the "dead" process does nothing more, not even on closing
    // Reset here, so that the later open in this process runs normally.
    store::setFaultPlan(nullptr);
    const std::string journal = store::journalPath(store::fullPath(user()));
    ASSERT_TRUE(std::filesystem::exists(std::filesystem::u8path(journal)));
    // The bytes are kept to show that check neither rolls the change back nor touches the file.
    const Bytes before = readBytes(user());
    CliRun run = runCli({"check", user(), "--password", "739158"});
    // An unfinished change is a warning, not an error: the exit code is 0, and the record count is
    // that of the rolled-back file, one record.
    EXPECT_EQ(run.code, 0) << run.out;
    EXPECT_NE(run.out.find("warning: a change that never finished left its journal"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("record ids: 1 record"), std::string::npos) << run.out;
    EXPECT_EQ(readBytes(user()), before);
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::u8path(journal)));

    // The next open rolls the change back; a torn record is an error.
    {
        store::RecordStore s;
        // Opening through the store rolls the journal back and removes it.
        ASSERT_TRUE(s.open(user(), "739158"));
    }
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::u8path(journal)));
    // Five extra zero bytes, fewer than a whole record, make a torn record, which check reports as
    // an error with exit code 1.
    damage(user(), [](Bytes& b) { b.resize(b.size() + 5, 0); });
    run = runCli({"check", user(), "--password", "739158"});
    EXPECT_EQ(run.code, 1) << run.out;
    EXPECT_NE(run.out.find("\nerror: a torn record of 5 bytes follows the last record"), std::string::npos)
        << run.out;

    // A wrong password gives one error line with the store's message, and exit code 1.
    run = runCli({"check", user(), "--password", "123"});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.out, "error: wrong password (" + message(store::err::WrongPassword) + ")\n");
}

TEST(Cli, CheckFindsAMemoChainLoop)
{
    TempDir dir;
    const std::string path = makeMemoFile(dir);
    // Same damage as in the dump test; check names the record, the field's number and name, and
    // the block the chain returns to.
    damage(store::memoFileName(path), [](Bytes& m) { setInt32(m, 3 * 512 + 4, 1); });
    const CliRun run = runCli({"check", path});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.out.find("error: record 1, field 2 \"note\": the chain loops back to block 1\n"),
              std::string::npos)
        << run.out;
}

} // namespace
} // namespace lumo::test
