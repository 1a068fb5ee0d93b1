#include "CliRun.h"

#include "common/TempDir.h"
#include "data/DataFiles.h"
#include "store/OleDate.h"
#include "store/RecordStore.h"
#include "text/GbkCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace lumo::test {
namespace {

// A path as backups name their files: with forward slashes, also on Windows.
std::string shownPath(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// Entries of 2023, 2024 and 2021 in mixed order, in a run directory made by init. In 2024: one
// income in March, an income and an expense in May, and a March entry of a type that is neither.
class CliStatsBackup : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(runCli({"init", dir()}).code, 0);
        ASSERT_EQ(runCli({"people", "--data", dir(), "add", "李四"}).code, 0);
        store::RecordStore store;
        ASSERT_TRUE(data::openDataFile(store, dir(), data::DataFile::Entry));
        const auto add = [&](int year, int month, int day, const char* type, double amount) {
            ASSERT_TRUE(store.addRecord({store::DateTime{store::ole::fromCivil(year, month, day)},
                                         text::gbk("张三"), text::gbk(type), amount, text::gbk("杂项"),
                                         text::gbk("某处"), std::string()}));
        };
        add(2023, 7, 1, "收入", 50);
        add(2024, 3, 5, "收入", 1200);
        add(2021, 1, 1, "支出", 10);
        add(2024, 5, 10, "收入", 500);
        add(2024, 5, 20, "支出", 800);
        add(2024, 3, 6, "转账", 999);
        add(2021, 6, 1, "支出", 1);
        store.close();
    }

    std::string dir() const { return m_dir.str(); }
    std::string entryFile() const { return data::dataFilePath(dir(), data::DataFile::Entry); }

    CliRun run(const std::string& command, std::vector<std::string> more) const
    {
        more.insert(more.begin(), {command, "--data", dir()});
        return runCli(more);
    }

    TempDir m_dir;
};

TEST_F(CliStatsBackup, YearsComeInTheOrderTheyFirstOccur)
{
    const CliRun r = run("years", {});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "2023\n2024\n2021\n");
}

TEST_F(CliStatsBackup, StatsGiveTheMonthlySeriesAndTheAxis)
{
    struct Case
    {
        std::string year;
        std::string expected;
    };
    const std::vector<Case> cases = {
        // Balance -300 to income 1200 in steps of 200: eight divisions from -400.
        {"2024", "收入总数\t0\t0\t1200\t0\t500\t0\t0\t0\t0\t0\t0\t0\n"
                 "支出总数\t0\t0\t0\t0\t800\t0\t0\t0\t0\t0\t0\t0\n"
                 "余额总数\t0\t0\t1200\t0\t-300\t0\t0\t0\t0\t0\t0\t0\n"
                 "axis\t-400\t1200\t200\t8\n"},
        // Only expenses: the axis reaches down to the negative balance and up to the expense.
        {"2021", "收入总数\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\n"
                 "支出总数\t10\t0\t0\t0\t0\t1\t0\t0\t0\t0\t0\t0\n"
                 "余额总数\t-10\t0\t0\t0\t0\t-1\t0\t0\t0\t0\t0\t0\n"
                 "axis\t-10\t10\t2\t10\n"},
        // A year without entries keeps the axis the window starts with.
        {"2030", "收入总数\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\n"
                 "支出总数\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\n"
                 "余额总数\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\n"
                 "axis\t0\t6000\t600\t10\n"},
    };
    for (const Case& c : cases) {
        const CliRun r = run("stats", {"--year", c.year});
        ASSERT_EQ(r.code, 0) << c.year << "\n" << r.err;
        EXPECT_EQ(r.out, c.expected) << c.year;
    }

    // One person's year: nobody else has entries here, so a stranger's year is empty.
    EXPECT_EQ(run("stats", {"--year", "2024", "--person", "张三"}).out, cases[0].expected);
    EXPECT_EQ(run("stats", {"--year", "2024", "--person", "李四"}).out, cases[2].expected);

    const CliRun json = run("stats", {"--year", "2024", "--json"});
    ASSERT_EQ(json.code, 0) << json.err;
    for (const char* part : {"\"year\": 2024", "\"name\": \"余额总数\"", "-300", "\"min\": -400",
                             "\"max\": 1200", "\"step\": 200", "\"divisions\": 8"})
        EXPECT_NE(json.out.find(part), std::string::npos) << part << "\n" << json.out;

    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, {"--year", "twenty"}, {"--year", "-2024"}, {"--year", "2024", "x"}}) {
        const CliRun bad = run("stats", args);
        EXPECT_EQ(bad.code, 2) << (args.empty() ? "(none)" : args.back());
        EXPECT_NE(bad.err.find("usage: lumo-cli stats"), std::string::npos) << bad.err;
    }
}

TEST_F(CliStatsBackup, BackupThenRestorePutsTheEntriesBack)
{
    TempDir backups;
    const std::string folder = backups.str() + "/nested/folder";
    const std::string file = folder + "/2024-5-3.edb";
    const CliRun backedUp = run("backup", {"--to", folder, "--today", "2024-05-03"});
    ASSERT_EQ(backedUp.code, 0) << backedUp.err;
    EXPECT_EQ(backedUp.out, shownPath(file) + "\n");
    EXPECT_EQ(readBytes(file), readBytes(entryFile()));

    // An existing backup is kept unless --yes replaces it.
    const std::vector<unsigned char> before = readBytes(file);
    ASSERT_EQ(run("add", {"--date", "2019-02-02", "--person", "李四", "--type", "支出", "--amount", "5",
                          "--category", "餐饮", "--note", "x"})
                  .code,
              0);
    const CliRun kept = run("backup", {"--to", folder, "--today", "2024-05-03"});
    EXPECT_EQ(kept.code, 1);
    EXPECT_EQ(kept.out, "");
    EXPECT_NE(kept.err.find("exists"), std::string::npos) << kept.err;
    EXPECT_EQ(readBytes(file), before);
    const CliRun replaced = run("backup", {"--to", folder, "--today", "2024-05-03", "--yes"});
    ASSERT_EQ(replaced.code, 0) << replaced.err;
    EXPECT_EQ(readBytes(file), readBytes(entryFile()));
    EXPECT_EQ(run("years", {}).out, "2023\n2024\n2021\n2019\n");

    // Restoring the first backup drops the entry of 2019 again.
    const std::string first = backups.file("first.edb");
    writeBytes(first, before);
    const CliRun restored = run("restore", {first});
    ASSERT_EQ(restored.code, 0) << restored.err;
    EXPECT_EQ(readBytes(entryFile()), before);
    EXPECT_EQ(run("years", {}).out, "2023\n2024\n2021\n");
}

TEST_F(CliStatsBackup, BackupWithoutAFolderUsesTheDatedDefault)
{
    const CliRun r = run("backup", {"--today", "2024-11-09"});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string file = dir() + "/back/2024-11-9/2024-11-9.edb";
    EXPECT_EQ(r.out, shownPath(file) + "\n");
    EXPECT_EQ(readBytes(file), readBytes(entryFile()));
}

TEST_F(CliStatsBackup, RefusedRestoreLeavesTheDataIntact)
{
    const std::vector<unsigned char> before = readBytes(entryFile());
    TempDir other;
    const std::string junk = other.file("junk.edb");
    writeBytes(junk, std::vector<unsigned char>(4096, 0x5a));
    for (const std::string& file : {junk, other.file("missing.edb"), entryFile()}) {
        const CliRun r = run("restore", {file});
        EXPECT_EQ(r.code, 1) << file;
        EXPECT_NE(r.err.find("还原失败"), std::string::npos) << file << "\n" << r.err;
        EXPECT_EQ(readBytes(entryFile()), before) << file;
    }
    EXPECT_EQ(run("years", {}).out, "2023\n2024\n2021\n");
    EXPECT_EQ(run("restore", {}).code, 2);
}

} // namespace
} // namespace lumo::test
