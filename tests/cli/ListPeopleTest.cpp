#include "CliRun.h"

#include "common/EntryFile.h"
#include "data/DataFiles.h"
#include "store/ErrorCode.h"
#include "text/GbkCodec.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

namespace lumo::test {
namespace {

// The row data (last tab-separated field) of every row line, the lines before the first empty one.
std::vector<int> rowDataOf(const std::string& out)
{
    std::vector<int> data;
    for (const std::string& line : linesOf(out)) {
        if (line.empty()) break;
        data.push_back(std::stoi(line.substr(line.rfind('\t') + 1)));
    }
    return data;
}

// The lines after the rows: caption, three totals, an empty line, five status texts.
std::vector<std::string> summaryOf(const std::string& out)
{
    const std::vector<std::string> all = linesOf(out);
    std::size_t first = 0;
    while (first < all.size() && !all[first].empty())
        ++first;
    return {all.begin() + static_cast<std::ptrdiff_t>(std::min(first + 1, all.size())), all.end()};
}

// ---- list --------------------------------------------------------------------------------------

TEST(CliList, EmptyDataFolderShowsZeroTotals)
{
    TempDir dir;
    ASSERT_EQ(runCli({"init", dir.str()}).code, 0);
    const CliRun run = runCli({"list", "--data", dir.str(), "--today", "2024-01-15"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(linesOf(run.out), (std::vector<std::string>{"", "当月统计", "收 入:\t0", "支 出:\t0",
                                                          "剩 余:\t0", "", "登录用户:", "总计条数:0",
                                                          "收入总额:0", "支出总额:0", "剩余总额:0"}));
}

TEST(CliList, MissingEntryFileIsTheStoresMessage)
{
    TempDir dir;
    const CliRun run = runCli({"list", "--data", dir.str()});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(std::string(store::errorMessage(store::err::FileNotFound))), std::string::npos)
        << run.err;
}

// Seven entries around a year end; seen from 15 January 2024.
class CliListFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        m_file.add(2024, 1, 10, "收入", 1000);                                      // 1
        m_file.add(2024, 1, 10, "支出", 50.5);                                      // 2
        m_file.add(2024, 1, 10, "支出", 200, "李四", "交通", "公交", "月票");       // 3
        m_file.add(2024, 1, 10, "收入", 3.25);                                      // 4
        m_file.add(2023, 10, 31, "支出", 7);                                        // 5: before three months
        m_file.add(2023, 11, 1, "收入", 10000, "张三", "工资", "公司", "年终\t奖"); // 6: first day of them
        m_file.add(2024, 3, 1, "支出", 1);                                          // 7: after today
        m_file.store.close();
    }

    CliRun list(std::vector<std::string> more) const
    {
        std::vector<std::string> args = {"list", "--data", m_file.run.str(), "--today", "2024-01-15"};
        args.insert(args.end(), more.begin(), more.end());
        return runCli(args);
    }

    EntryFile m_file;
};

// The whole file, whatever the view.
const std::vector<std::string> kStatus = {"登录用户:", "总计条数:7", "收入总额:11,003.25", "支出总额:258.5",
                                          "剩余总额:10,744.75"};

std::vector<std::string> summary(const std::string& caption, const std::string& income,
                                 const std::string& expense, const std::string& balance)
{
    std::vector<std::string> s = {caption, "收 入:\t" + income, "支 出:\t" + expense, "剩 余:\t" + balance,
                                  ""};
    s.insert(s.end(), kStatus.begin(), kStatus.end());
    return s;
}

TEST_F(CliListFixture, ViewsPickTheirEntriesInTheListsOrder)
{
    struct Case
    {
        std::vector<std::string> args;
        std::vector<int> rows;
        std::vector<std::string> summary;
    };
    // Rows come in the window's list order, not in record order. Records 1..4 of 10 January come out
    // 4, 2, 1, 3 as the newest rows; every later entry re-sorts the list and flips them while they are
    // the newest date, and once more when a newer date comes: twice in the three-months view (6, 7),
    // three times in the all view (5, 6, 7).
    const std::vector<Case> cases = {
        {{}, {4, 2, 1, 3}, summary("当月统计", "1,003.25", "250.5", "752.75")},
        {{"--view", "month"}, {4, 2, 1, 3}, summary("当月统计", "1,003.25", "250.5", "752.75")},
        // From 1 November of the year before, with no upper bound.
        {{"--view", "three-months"},
         {7, 4, 2, 1, 3, 6},
         summary("最近三月统计", "11,003.25", "251.5", "10,751.75")},
        {{"--view", "all"},
         {7, 3, 1, 2, 4, 6, 5},
         summary("全部记录统计", "11,003.25", "258.5", "10,744.75")},
    };
    for (const Case& c : cases) {
        const CliRun run = list(c.args);
        const std::string shown = c.args.empty() ? "(default)" : c.args[1];
        ASSERT_EQ(run.code, 0) << shown << "\n" << run.err;
        EXPECT_EQ(rowDataOf(run.out), c.rows) << shown << "\n" << run.out;
        EXPECT_EQ(summaryOf(run.out), c.summary) << shown << "\n" << run.out;
    }
}

TEST_F(CliListFixture, RowLinesCarryTheCellsAsShown)
{
    const CliRun run = list({"--view", "all"});
    ASSERT_EQ(run.code, 0) << run.err;
    std::map<int, std::string> byRecord;
    for (const std::string& line : linesOf(run.out)) {
        if (line.empty()) break;
        byRecord[std::stoi(line.substr(line.rfind('\t') + 1))] = line;
    }
    EXPECT_EQ(byRecord[3], "2024-01-10\t李四\t支出\t200.00\t交通\t公交\t月票\t0\t3");
    EXPECT_EQ(byRecord[4], "2024-01-10\t张三\t收入\t3.25\t餐饮\t超市\t\t0\t4");
    // A tab inside a cell is escaped so that the row keeps its nine fields on one line.
    EXPECT_EQ(byRecord[6], "2023-11-01\t张三\t收入\t10,000.00\t工资\t公司\t年终\\t奖\t0\t6");
}

TEST_F(CliListFixture, SortOrdersByTheColumnsValue)
{
    // By value 1 < 3.25 < 7 < 50.5 < 200 < 1,000 < 10,000; the texts byte by byte would differ.
    const std::vector<int> ascending = {7, 4, 5, 2, 3, 1, 6};
    const std::vector<int> descending(ascending.rbegin(), ascending.rend());
    for (const auto& [args, expected] : std::vector<std::pair<std::vector<std::string>, std::vector<int>>>{
             {{"--sort", "金额", "--asc"}, ascending},
             {{"--sort", "3", "--asc"}, ascending},
             {{"--sort", "金额"}, descending},
             {{"--sort", "金额", "--desc"}, descending},
         }) {
        std::vector<std::string> all = {"--view", "all"};
        all.insert(all.end(), args.begin(), args.end());
        const CliRun run = list(all);
        ASSERT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(rowDataOf(run.out), expected) << args[1] << " " << args.back() << "\n" << run.out;
    }
}

TEST_F(CliListFixture, JsonHoldsViewRowsTotalsAndStatus)
{
    const CliRun run = list({"--json"});
    ASSERT_EQ(run.code, 0) << run.err;
    ASSERT_FALSE(run.out.empty());
    EXPECT_EQ(run.out.front(), '{');
    EXPECT_EQ(run.out.substr(run.out.size() - 2), "}\n");
    for (const char* part : {"\"view\": \"month\"", "\"caption\": \"当月统计\"", "\"rows\": [",
                             "\"cells\": [", "\"checked\": false", "\"rowData\": 4", "\"totals\": {",
                             "\"income\": \"1,003.25\"", "\"expense\": \"250.5\"", "\"balance\": \"752.75\"",
                             "\"status\": [", "\"剩余总额:10,744.75\"", "\"200.00\""})
        EXPECT_NE(run.out.find(part), std::string::npos) << part << "\n" << run.out;
    // The rows in list order: record 4 before 2, 1 and 3.
    EXPECT_LT(run.out.find("\"rowData\": 4"), run.out.find("\"rowData\": 2"));
    EXPECT_LT(run.out.find("\"rowData\": 1"), run.out.find("\"rowData\": 3"));
    EXPECT_EQ(run.out.find("\"rowData\": 6"), std::string::npos); // not this month
}

TEST_F(CliListFixture, BadValuesAreUsageErrors)
{
    const std::vector<std::vector<std::string>> cases = {
        {"--today", "2023-02-29"},
        {"--today", "2024-13-01"},
        {"--today", "2024-04-31"},
        {"--today", "2024-1-5"},
        {"--today", "tomorrow"},
        {"--today", "0000-01-01"},
        {"--view", "week"},
        {"--sort", "7"},
        {"--sort", "日期"},
        {"--asc"},
        {"--sort", "0", "--asc", "--desc"},
        {"extra"},
    };
    for (const auto& args : cases) {
        const CliRun run = list(args);
        EXPECT_EQ(run.code, 2) << args[0] << " " << args.back();
        EXPECT_EQ(run.out, "") << args[0] << " " << args.back();
        EXPECT_NE(run.err.find("usage: lumo-cli list"), std::string::npos) << run.err;
    }
    // A leap day is a real date.
    EXPECT_EQ(list({"--today", "2024-02-29"}).code, 0);
}

// ---- people ------------------------------------------------------------------------------------

class CliPeople : public testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(runCli({"init", m_dir.str()}).code, 0); }

    CliRun people(std::vector<std::string> args) const
    {
        args.insert(args.begin(), {"people", "--data", m_dir.str()});
        return runCli(args);
    }
    std::vector<std::string> listed() const
    {
        const CliRun run = people({"list"});
        EXPECT_EQ(run.code, 0) << run.err;
        return linesOf(run.out);
    }

    TempDir m_dir;
};

TEST_F(CliPeople, AddListAndDelete)
{
    // The first use makes the party file, as the settings window does.
    EXPECT_EQ(listed(), std::vector<std::string>{});
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::u8path(m_dir.str() + "/data/allname.edb")));

    CliRun run = people({"add", " 张 三 "});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "张三\n");
    run = people({"add", "李四", "--gender", "女"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "李四\n");
    // Eleven two-byte characters: the stored name keeps the first twenty bytes.
    run = people({"add", "一二三四五六七八九十壹"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "一二三四五六七八九十\n");
    EXPECT_EQ(listed(), (std::vector<std::string>{"张三\t男", "李四\t女", "一二三四五六七八九十\t男"}));

    run = people({"delete", "李四"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "李四\t女\n");
    EXPECT_EQ(listed(), (std::vector<std::string>{"张三\t男", "一二三四五六七八九十\t男"}));
}

TEST_F(CliPeople, RefusalsChangeNothing)
{
    ASSERT_EQ(people({"add", "张三"}).code, 0);

    CliRun run = people({"add", "张 三"});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.out, "提示: 姓名有重复! \n");

    run = people({"add", ""});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err, "错误: 姓名不能为空\n");

    run = people({"delete", "王五"});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("王五"), std::string::npos) << run.err;

    EXPECT_EQ(listed(), std::vector<std::string>{"张三\t男"});
}

// A party file whose name field was renamed: reading it by its name is a fatal error, which ends
// the run at once with -1 (255 to the shell), before anything is added, with the files closed.
TEST_F(CliPeople, AFatalErrorEndsTheRunAtOnce)
{
    const std::string path = data::dataFilePath(m_dir.str(), data::DataFile::Party);
    {
        std::vector<store::FieldDef> fields = data::schema(data::DataFile::Party);
        fields[0].name = text::gbk("名字");
        store::RecordStore store;
        std::filesystem::remove(std::filesystem::u8path(path));
        ASSERT_TRUE(store.create(path, fields));
        ASSERT_TRUE(store.open(path));
        ASSERT_TRUE(store.setPassword(data::kFilePassword));
        ASSERT_TRUE(store.addRecord({text::gbk("张三"), text::gbk("男")}));
    }
    const std::vector<unsigned char> before = readBytes(path);

    const CliRun run = people({"add", "李四"});
    // exit(-1): the status is its low byte on POSIX systems, the whole value on Windows.
#ifdef _WIN32
    EXPECT_EQ(run.code, -1);
#else
    EXPECT_EQ(run.code, 255);
#endif
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "运行时出错!\n\n错误信息：指定字段不存在\n");
    EXPECT_EQ(readBytes(path), before);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::u8path(path + "-journal")));
}

TEST_F(CliPeople, WrongCommandLinesAreUsageErrors)
{
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"rename"},
        {"add"},
        {"list", "extra"},
        {"add", "张三", "--gender", "男女"},
        {"delete", "张三", "--gender", "女"},
#ifndef _WIN32
        {"add", "\xff\xfe"}, // not UTF-8: a Windows command line holds characters, not bytes
#endif
    };
    for (const auto& args : cases) {
        const CliRun run = people(args);
        const std::string shown = args.empty() ? "(none)" : args[0];
        EXPECT_EQ(run.code, 2) << shown;
        EXPECT_EQ(run.out, "") << shown;
        EXPECT_NE(run.err.find("usage: lumo-cli people"), std::string::npos) << shown << "\n" << run.err;
    }
    EXPECT_EQ(listed(), std::vector<std::string>{});
}

TEST(CliPeopleWithoutFolder, MissingDataFolderIsAFailure)
{
    TempDir dir;
    const CliRun run = runCli({"people", "--data", dir.file("absent"), "list"});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("no data folder"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::u8path(dir.file("absent"))));
}

} // namespace
} // namespace lumo::test
