/*
 * Tests the lumo-cli entry commands (add, modify, delete, query and list) against a data folder
 * made by init. The fixture runs init and adds three people through the CLI. It then writes four
 * January 2024 entries straight into the entry file through RecordStore, so every test starts from
 * records 1 to 4 with known dates, people and amounts. Each test runs the CLI with --data pointing
 * at that folder and compares exact tab-separated rows, stderr messages and exit codes. The codes
 * are 0 on success, 1 when refused, 2 for a usage error and 3 when an entry is kept but its new
 * category is not. The store is closed at the end of SetUp, before any CLI run; a test that writes
 * directly reopens it and closes it again.
 */
#include "CliRun.h"

#include "common/TempDir.h"
#include "data/DataFiles.h"
#include "data/Schema.h"
#include "store/OleDate.h"
#include "store/RecordStore.h"
#include "text/GbkCodec.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <sstream>

namespace lumo::test {
namespace {

namespace fs = std::filesystem;

// The row lines of a listing: the lines before the first empty one.
std::vector<std::string> rowLinesOf(const std::string& out)
{
    std::vector<std::string> rows;
    for (const std::string& line : linesOf(out)) {
        // Rows end at the first empty line, where the summary begins. An empty query result starts
        // with that empty line and so yields no rows, while output with no empty line yields every
        // line.
        if (line.empty()) break;
        rows.push_back(line);
    }
    return rows;
}

// Four entries of January 2024, records 1 to 4, in a run directory made by init.
class CliEntries : public testing::Test
{
protected:
    void SetUp() override
    {
        // init must succeed first, and the people must exist because add refuses a person missing
        // from the party file.
        ASSERT_EQ(runCli({"init", dir()}).code, 0);
        for (const char* person : {"张三", "李四", "王五"})
            ASSERT_EQ(runCli({"people", "--data", dir(), "add", person}).code, 0);
        // The entries are written through RecordStore rather than add, so they bypass the CLI's
        // form checks.
        ASSERT_TRUE(data::openDataFile(m_store, dir(), data::DataFile::Entry));
        // ASSERT inside the lambda only returns from the lambda, so a failed add does not stop
        // SetUp by itself.
        const auto add = [&](int day, const char* type, double amount, const char* person, const char* note) {
            ASSERT_TRUE(m_store.addRecord({store::DateTime{store::ole::fromCivil(2024, 1, day)},
                                           text::gbk(person), text::gbk(type), amount, text::gbk("餐饮"),
                                           text::gbk("超市"), text::gbk(note)}));
        };
        // Each day is one greater than the last, so a listing, newest first, shows row data 4, 3,
        // 2, 1.
        add(1, "支出", 10, "张三", "一");  // 1
        add(2, "收入", 200, "李四", "二"); // 2
        add(3, "支出", 30, "李四", "三");  // 3
        add(4, "收入", 400, "张三", "四"); // 4
        m_store.close();
    }

    std::string dir() const { return m_dir.str(); }

    // The command and --data go in front, so the caller's flags follow them; more is taken by
    // value, so the caller's vector is unchanged.
    CliRun run(const std::string& command, std::vector<std::string> more) const
    {
        more.insert(more.begin(), {command, "--data", dir()});
        return runCli(more);
    }
    std::vector<std::string> allRows() const
    {
        const CliRun listed = run("list", {"--view", "all"});
        EXPECT_EQ(listed.code, 0) << listed.err;
        return rowLinesOf(listed.out);
    }
    // The stored amount of the entry file's last record.
    double lastAmount()
    {
        store::RecordStore store;
        EXPECT_TRUE(data::openDataFile(store, dir(), data::DataFile::Entry));
        EXPECT_TRUE(store.goTo(store.recordCount()));
        return store.readField(data::field::amount()).toDouble();
    }

    TempDir m_dir;
    store::RecordStore m_store;
};

// The tests index this vector directly: [3] is the person, [7] the amount, [9] the category and
// [13] the note.
std::vector<std::string> addArgs(const std::string& amount, const std::string& category = "交通")
{
    return {"--date", "2024-01-05", "--person", "王五",           "--type", "支出",   "--amount",
            amount,   "--category", category,   "--counterparty", "公交",   "--note", "月票"};
}

TEST_F(CliEntries, AddPrintsTheNewRecordAndListShowsIt)
{
    const CliRun added = run("add", addArgs("12.5"));
    ASSERT_EQ(added.code, 0) << added.err;
    // The fields are date, person, type, amount with two decimals, category, counterparty, note, 0
    // and the row data. The row data is 5 because the fixture already holds four records.
    const std::string row = "2024-01-05\t王五\t支出\t12.50\t交通\t公交\t月票\t0\t5";
    EXPECT_EQ(linesOf(added.out), (std::vector<std::string>{"5", row}));
    const std::vector<std::string> rows = allRows();
    ASSERT_EQ(rows.size(), 5u);
    // 2024-01-05 is later than every fixture date, so the new row sorts first.
    EXPECT_EQ(rows.front(), row); // the newest date comes first
}

TEST_F(CliEntries, AddChecksTheAmountAndCategoryAsTheWindowDoes)
{
    struct Case
    {
        std::vector<std::string> args;
        bool accepted;
        std::string message; // part of stderr when refused
        double stored;       // the amount stored when accepted
    };
    std::vector<std::string> longNote = addArgs("5");
    // 513 bytes is one past the 512-byte limit named in the refusal message.
    longNote[13] = std::string(513, 'x');
    // The amount bounds sit between 99999999999.99 (accepted) and 100000000000 (refused). 1e309
    // overflows a double and gets the same refusal, and the twelve-character category is 24 GBK
    // bytes, over the 20-byte limit.
    const std::vector<Case> cases = {
        {addArgs("0"), false, "金额不能小于0", 0},
        {addArgs("0.0000001"), false, "金额不能小于0", 0},
        {addArgs(""), false, "请输入金额!", 0},
        {addArgs("5", "  "), false, "事项分类不能为空!", 0},
        {addArgs("0.01"), true, "", 0.01},
        {addArgs("1,234.5"), true, "", 1234.5},
        {addArgs("99999999999.99"), true, "", 99999999999.99},
        {addArgs("100000000000"), false, "金额必须小于1000亿, 请重新输入! ", 0},
        {addArgs("1e309"), false, "金额必须小于1000亿, 请重新输入! ", 0},
        {addArgs("5", "一二三四五六七八九十十一"), false, "事项分类不能超过20个字节(10个汉字)! ", 0},
        {longNote, false, "备注不能超过512个字节(256个汉字)! ", 0},
    };
    // This grows only on acceptance and is checked after every case, so each refusal must leave
    // the file unchanged.
    std::size_t expectedRows = 4;
    for (const Case& c : cases) {
        // The label shows the amount, the category and the note's first 8 characters, so the
        // 513-character note does not flood the output.
        const std::string shown = c.args[7] + "/" + c.args[9] + "/" + c.args[13].substr(0, 8);
        const CliRun added = run("add", c.args);
        if (c.accepted) {
            ++expectedRows;
            ASSERT_EQ(added.code, 0) << shown << "\n" << added.err;
            EXPECT_DOUBLE_EQ(lastAmount(), c.stored) << shown;
        } else {
            EXPECT_EQ(added.code, 1) << shown;
            EXPECT_EQ(added.out, "") << shown;
            EXPECT_NE(added.err.find(c.message), std::string::npos) << shown << "\n" << added.err;
        }
        EXPECT_EQ(allRows().size(), expectedRows) << shown;
    }
}

TEST_F(CliEntries, AddTakesOnlyPeopleOfThePartyFileAndSaysWhatItCouldNotKeep)
{
    std::vector<std::string> args = addArgs("3");
    // The person is not in the party file, so nothing is stored.
    args[3] = "赵六";
    CliRun added = run("add", args);
    EXPECT_EQ(added.code, 1);
    EXPECT_NE(added.err.find("请先设置当事人姓名! "), std::string::npos) << added.err;
    EXPECT_EQ(allRows().size(), 4u);

    // A category file that cannot be written: the entry is kept, the new category is not, and
    // that is said with its own exit code.
    const fs::path category = fs::u8path(data::dataFilePath(dir(), data::DataFile::Category));
    // Putting a directory where the category file was makes that file unwritable, without touching
    // the entry file.
    fs::remove(category);
    fs::create_directory(category);
    added = run("add", addArgs("3", "新类"));
    EXPECT_EQ(added.code, 3) << added.err;
    EXPECT_NE(added.err.find("事项分类 “新类” 没有记入 save1.edb"), std::string::npos) << added.err;
    EXPECT_EQ(allRows().size(), 5u);
}

TEST_F(CliEntries, BadCommandLinesAreUsageErrors)
{
    // The cases are, in order: 30 February, an unknown type, a missing --note, modify without a
    // row, a non-numeric row, a bad date, delete without a row, a non-numeric second row, query
    // without --to, and month 13. Every one must give exit code 2.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"add",
         {"--date", "2024-02-30", "--person", "a", "--type", "支出", "--amount", "1", "--category", "c",
          "--note", "n"}},
        {"add",
         {"--date", "2024-01-01", "--person", "a", "--type", "借出", "--amount", "1", "--category", "c",
          "--note", "n"}},
        {"add",
         {"--date", "2024-01-01", "--person", "a", "--type", "支出", "--amount", "1", "--category", "c"}},
        {"modify", {}},
        {"modify", {"x1"}},
        {"modify", {"1", "--date", "yesterday"}},
        {"delete", {}},
        {"delete", {"1", "two"}},
        {"query", {"--from", "2024-01-01"}},
        {"query", {"--from", "2024-01-01", "--to", "2024-13-01"}},
    };
    for (const auto& [command, args] : cases) {
        const CliRun r = run(command, args);
        EXPECT_EQ(r.code, 2) << command << " " << (args.empty() ? "" : args.back());
        EXPECT_NE(r.err.find("usage: lumo-cli " + command), std::string::npos) << r.err;
    }
    EXPECT_EQ(allRows().size(), 4u);
}

TEST_F(CliEntries, ModifyKeepsTheRowDataAndTheValuesNotGiven)
{
    // Only the note is given; every other field must come back unchanged.
    const CliRun modified = run("modify", {"2", "--note", "改过"});
    ASSERT_EQ(modified.code, 0) << modified.err;
    const std::string row = "2024-01-02\t李四\t收入\t200.00\t餐饮\t超市\t改过\t0\t2";
    EXPECT_EQ(linesOf(modified.out).back(), row);
    // The order is newest first (4, 3, 2, 1), so index 2 is record 2.
    EXPECT_EQ(allRows()[2], row);

    // A refused form and an unknown row data leave the file as it was.
    const CliRun refused = run("modify", {"2", "--amount", "0"});
    EXPECT_EQ(refused.code, 1);
    EXPECT_NE(refused.err.find("金额不能小于0"), std::string::npos) << refused.err;
    // Only rows 1 to 4 exist here.
    const CliRun unknown = run("modify", {"5", "--note", "x"});
    EXPECT_EQ(unknown.code, 1);
    EXPECT_NE(unknown.err.find("row data 5"), std::string::npos) << unknown.err;
    EXPECT_EQ(allRows()[2], row);
}

TEST_F(CliEntries, AStoredAmountOutOfRangeListsAsDigitsAndIsCorrectedByModify)
{
    // Amounts an older program let through: too large to take now, and an overflow.
    ASSERT_TRUE(data::openDataFile(m_store, dir(), data::DataFile::Entry));
    // These become records 5 and 6 on the same date. The expected listing shows the later record
    // first when dates tie.
    for (const double amount : {1e17, std::numeric_limits<double>::infinity()})
        ASSERT_TRUE(m_store.addRecord({store::DateTime{store::ole::fromCivil(2024, 1, 9)}, text::gbk("张三"),
                                       text::gbk("收入"), amount, text::gbk("奖金"), "", text::gbk("大奖")}));
    m_store.close();
    const CliRun listed = run("list", {"--view", "all"});
    ASSERT_EQ(listed.code, 0) << listed.err;
    const std::vector<std::string> rows = rowLinesOf(listed.out);
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0], "2024-01-09\t张三\t收入\t无穷大\t奖金\t\t大奖\t0\t6");
    EXPECT_EQ(rows[1], "2024-01-09\t张三\t收入\t100,000,000,000,000,000.00\t奖金\t\t大奖\t0\t5");
    // The infinite amount makes the file's total infinite as well.
    EXPECT_EQ(linesOf(listed.out).back(), "剩余总额:无穷大");

    for (const char* rowData : {"5", "6"}) {
        SCOPED_TRACE(rowData);
        // The amount kept is checked like a typed one: it must be given anew.
        const CliRun refused = run("modify", {rowData, "--note", "改"});
        EXPECT_EQ(refused.code, 1);
        EXPECT_NE(refused.err.find("金额必须小于1000亿, 请重新输入! "), std::string::npos) << refused.err;
        const CliRun modified = run("modify", {rowData, "--amount", "500", "--note", "改"});
        ASSERT_EQ(modified.code, 0) << modified.err;
        EXPECT_EQ(linesOf(modified.out).back(),
                  std::string("2024-01-09\t张三\t收入\t500.00\t奖金\t\t改\t0\t") + rowData);
    }
}

TEST_F(CliEntries, DeleteThenModifyReachesTheRecordThatMovedUp)
{
    // An unknown row data among known ones deletes nothing.
    const CliRun unknown = run("delete", {"1", "9"});
    EXPECT_EQ(unknown.code, 1);
    EXPECT_NE(unknown.err.find("row data 9"), std::string::npos) << unknown.err;
    EXPECT_EQ(allRows().size(), 4u);

    // Row data is the position in the file: once 1 and 2 are gone, records 3 and 4 are renumbered
    // 1 and 2.
    const CliRun deleted = run("delete", {"2", "1"});
    ASSERT_EQ(deleted.code, 0) << deleted.err;
    EXPECT_EQ(allRows(), (std::vector<std::string>{"2024-01-04\t张三\t收入\t400.00\t餐饮\t超市\t四\t0\t2",
                                                   "2024-01-03\t李四\t支出\t30.00\t餐饮\t超市\t三\t0\t1"}));

    // The entry of 4 January was record 4 and is record 2 now.
    const CliRun modified = run("modify", {"2", "--amount", "450"});
    ASSERT_EQ(modified.code, 0) << modified.err;
    EXPECT_EQ(allRows(), (std::vector<std::string>{"2024-01-04\t张三\t收入\t450.00\t餐饮\t超市\t四\t0\t2",
                                                   "2024-01-03\t李四\t支出\t30.00\t餐饮\t超市\t三\t0\t1"}));
}

TEST_F(CliEntries, RecordIdsNameTheSameEntryWhateverMovedMeanwhile)
{
    // Another user deletes the first entry: row data 4 no longer exists, id 4 still does.
    ASSERT_EQ(run("delete", {"1"}).code, 0);
    // Deleting row 1 left three rows, so row data 4 is gone, while old record 4 now sits at row
    // data 3.
    EXPECT_EQ(run("modify", {"4", "--note", "x"}).code, 1);
    const CliRun modified = run("modify", {"--id", "4", "--note", "四改"});
    ASSERT_EQ(modified.code, 0) << modified.err;
    EXPECT_EQ(linesOf(modified.out).back(), "2024-01-04\t张三\t收入\t400.00\t餐饮\t超市\t四改\t0\t3");
    // This removes ids 3 and 2 in one call, leaving only id 4, now at row data 1.
    const CliRun deleted = run("delete", {"--id", "3", "2"});
    ASSERT_EQ(deleted.code, 0) << deleted.err;
    EXPECT_EQ(allRows(),
              (std::vector<std::string>{"2024-01-04\t张三\t收入\t400.00\t餐饮\t超市\t四改\t0\t1"}));
    // Id 3 was just deleted, so it is refused.
    EXPECT_EQ(run("delete", {"--id", "3"}).code, 1);
    const CliRun json = run("list", {"--view", "all", "--json"});
    EXPECT_NE(json.out.find("\"recordId\": 4"), std::string::npos) << json.out;
}

TEST_F(CliEntries, QueryRefusesAStartAfterTheEnd)
{
    // A start after the end is refused with exit code 1, not treated as a usage error (2).
    const CliRun r = run("query", {"--from", "2024-01-03", "--to", "2024-01-02"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("起始日期不得大于终止日期!"), std::string::npos) << r.err;
}

TEST_F(CliEntries, QueryFiltersByItsConditions)
{
    struct Case
    {
        std::vector<std::string> args;
        std::vector<std::string> rowData;
        std::string income, expense, balance;
    };
    // The totals over all four entries are income 200+400=600, expenses 10+30=40 and a balance of
    // 560. For 李四 alone they are 200 and 30, giving 170. Expenses up to the 2nd match record 1
    // only, so the balance is -10.
    const std::vector<Case> cases = {
        {{}, {"4", "3", "2", "1"}, "600", "40", "560"},
        {{"--person", "李四"}, {"3", "2"}, "200", "30", "170"},
        {{"--person", "张三", "--type", "收入"}, {"4"}, "400", "0", "400"},
        {{"--type", "支出", "--to", "2024-01-02"}, {"1"}, "0", "10", "-10"},
        {{"--person", "张"}, {}, "0", "0", "0"}, // a person must match exactly
    };
    for (const Case& c : cases) {
        // The base range covers the whole of January, and each case adds its own filters after it.
        std::vector<std::string> args = {"--from", "2024-01-01", "--to", "2024-01-31"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliRun r = run("query", args);
        const std::string shown = c.args.empty() ? "(all)" : c.args.back();
        ASSERT_EQ(r.code, 0) << shown << "\n" << r.err;
        std::vector<std::string> rowData;
        for (const std::string& line : rowLinesOf(r.out))
            rowData.push_back(line.substr(line.rfind('\t') + 1));
        EXPECT_EQ(rowData, c.rowData) << shown << "\n" << r.out;
        const std::vector<std::string> lines = linesOf(r.out);
        // The summary is the four lines after the rows and the empty line that follows them.
        const std::vector<std::string> summary(
            lines.begin() + static_cast<std::ptrdiff_t>(rowData.size()) + 1,
            lines.begin() + static_cast<std::ptrdiff_t>(rowData.size()) + 5);
        EXPECT_EQ(summary, (std::vector<std::string>{"查询统计", "收 入:\t" + c.income,
                                                     "支 出:\t" + c.expense, "剩 余:\t" + c.balance}))
            << shown;
        // The status bar counts the whole file.
        EXPECT_EQ(lines.back(), "剩余总额:560") << shown;
    }
    const CliRun json =
        run("query", {"--from", "2024-01-01", "--to", "2024-01-31", "--person", "李四", "--json"});
    ASSERT_EQ(json.code, 0) << json.err;
    for (const char* part :
         {"\"view\": \"query\"", "\"caption\": \"查询统计\"", "\"rowData\": 3", "\"income\": \"200\""})
        EXPECT_NE(json.out.find(part), std::string::npos) << part << "\n" << json.out;
}

} // namespace
} // namespace lumo::test
