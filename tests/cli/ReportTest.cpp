#include "CliRun.h"

#include "common/TempDir.h"
#include "data/DataFiles.h"
#include "store/OleDate.h"
#include "store/RecordStore.h"
#include "text/GbkCodec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumo::test {
namespace {

// March 2024 against the 31 days before it (30 January to 29 February), for two people, with an
// entry of a type that is neither income nor expense and one on the leap day.
class CliReport : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(runCli({"init", dir()}).code, 0);
        store::RecordStore store;
        ASSERT_TRUE(data::openDataFile(store, dir(), data::DataFile::Entry));
        const auto add = [&](int month, int day, const char* person, const char* type, double amount,
                             const char* category, const std::string& counterparty) {
            ASSERT_TRUE(store.addRecord({store::DateTime{store::ole::fromCivil(2024, month, day)},
                                         text::gbk(person), text::gbk(type), amount, text::gbk(category),
                                         text::gbk(counterparty), std::string()}));
        };
        add(3, 1, "张三", "支出", 100, "餐饮", "超市");
        add(3, 31, "李四", "支出", 50.5, "交通", "地铁");
        add(3, 15, "张三", "收入", 5000, "工资", "公司");
        add(3, 20, "张三", "转账", 1234.25, "杂项", "银行");
        add(2, 29, "张三", "支出", 80, "餐饮", "超市");
        add(1, 29, "张三", "支出", 1, "餐饮", "超市"); // before the previous period
        // Twelve counterparties in April: the two smallest go together.
        for (int i = 1; i <= 12; ++i)
            add(4, i, "李四", "支出", 10.0 * i, "日用", "店" + std::to_string(i));
        store.close();
    }

    std::string dir() const { return m_dir.str(); }

    CliRun report(std::vector<std::string> more) const
    {
        more.insert(more.begin(), {"report", "--data", dir()});
        return runCli(more);
    }

    TempDir m_dir;
};

TEST_F(CliReport, PrintsTheGroupsOfAViewWithTheirChange)
{
    const CliRun r = report({"--from", "2024-03-01", "--to", "2024-03-31", "--by", "category"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "收支分析\t2024-03-01 至 2024-03-31\t全部\t事项分类\n"
                     "工资\t收入\t5,000.00\t100.0%\t1\t—\n"
                     "杂项\t支出\t1,234.25\t89.1%\t1\t—\n"
                     "餐饮\t支出\t100.00\t7.2%\t1\t+25.0%\n"
                     "交通\t支出\t50.50\t3.6%\t1\t—\n"
                     "\n"
                     "合计\t收入\t5,000.00\t100.0%\t1\t—\n"
                     "合计\t支出\t1,384.75\t100.0%\t3\t+1630.9%\n");

    // The same month named from a day in April.
    const CliRun lastMonth = report({"--period", "last-month", "--today", "2024-04-15", "--by", "category"});
    EXPECT_EQ(lastMonth.code, 0) << lastMonth.err;
    EXPECT_EQ(lastMonth.out, r.out);

    const CliRun person =
        report({"--from", "2024-03-01", "--to", "2024-03-31", "--person", "李四", "--by", "person"});
    ASSERT_EQ(person.code, 0) << person.err;
    EXPECT_EQ(person.out, "收支分析\t2024-03-01 至 2024-03-31\t李四\t姓名\n"
                          "李四\t支出\t50.50\t100.0%\t1\t—\n"
                          "\n"
                          "合计\t收入\t0.00\t—\t0\t—\n"
                          "合计\t支出\t50.50\t100.0%\t1\t—\n");
}

TEST_F(CliReport, FoldsTheCounterpartiesAfterTheTopTen)
{
    const CliRun r = report({"--from", "2024-04-01", "--to", "2024-04-30", "--by", "counterparty"});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::vector<std::string> lines = linesOf(r.out);
    ASSERT_EQ(lines.size(), 15u) << r.out;
    EXPECT_EQ(lines[1], "店12\t支出\t120.00\t15.4%\t1\t—");
    EXPECT_EQ(lines[10], "店3\t支出\t30.00\t3.8%\t1\t—");
    // Against every counterparty outside the top ten in March: 地铁 and 银行.
    EXPECT_EQ(lines[11], "其他\t支出\t30.00\t3.8%\t2\t-97.7%");
}

TEST_F(CliReport, PrintsTheTrendAndJson)
{
    const CliRun trend =
        report({"--from", "2024-03-01", "--to", "2024-03-31", "--by", "month", "--category", "餐饮"});
    ASSERT_EQ(trend.code, 0) << trend.err;
    const std::vector<std::string> lines = linesOf(trend.out);
    ASSERT_EQ(lines.size(), 17u) << trend.out;
    EXPECT_EQ(lines[0], "收支分析\t2024-03-01 至 2024-03-31\t全部\t月度趋势\t餐饮");
    EXPECT_EQ(lines[1], "2023-04\t0.00\t0.00");
    EXPECT_EQ(lines[10], "2024-01\t0.00\t1.00");
    EXPECT_EQ(lines[11], "2024-02\t0.00\t80.00");
    EXPECT_EQ(lines[12], "2024-03\t0.00\t100.00");
    EXPECT_EQ(lines[13], "平均\t0.00\t15.08");

    const CliRun json = report({"--from", "2024-02-29", "--to", "2024-02-29", "--by", "category", "--json"});
    ASSERT_EQ(json.code, 0) << json.err;
    EXPECT_EQ(json.out, R"({
  "period": {
    "from": "2024-02-29",
    "to": "2024-02-29"
  },
  "previousPeriod": {
    "from": "2024-02-28",
    "to": "2024-02-28"
  },
  "person": null,
  "by": "category",
  "totals": {
    "income": {
      "amount": 0,
      "count": 0,
      "previousAmount": 0,
      "previousCount": 0,
      "change": null
    },
    "expense": {
      "amount": 80,
      "count": 1,
      "previousAmount": 0,
      "previousCount": 0,
      "change": null
    }
  },
  "groups": [
    {
      "name": "餐饮",
      "type": "支出",
      "rest": false,
      "amount": 80,
      "count": 1,
      "previousAmount": 0,
      "previousCount": 0,
      "change": null,
      "share": 100
    }
  ]
}
)");
}

TEST_F(CliReport, RefusesBadArgumentsClearly)
{
    struct Case
    {
        std::vector<std::string> args;
        int code;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"--from", "2024-03-01", "--to", "2024-03-31"},
         2,
         "--by category|counterparty|person|month is missing"},
        {{"--from", "2024-03-01", "--to", "2024-03-31", "--by", "week"}, 2, "--by needs category"},
        {{"--from", "2024-02-30", "--to", "2024-03-31", "--by", "category"}, 2, "--from needs a real date"},
        {{"--to", "2024-03-31", "--by", "category"}, 2, "--from is missing"},
        {{"--from", "2024-03-01", "--to", "2024-03-31", "--by", "category", "--category", "餐饮"},
         2,
         "--by month"},
        {{"--from", "2024-04-01", "--to", "2024-03-31", "--by", "category"}, 1, "起始日期不得大于终止日期"},
        {{"--period", "last-week", "--by", "category"}, 2, "--period needs this-month"},
        {{"--period", "this-year", "--from", "2024-03-01", "--by", "category"}, 2, "give one of them"},
        {{"--period", "this-year", "--today", "2024-13-01", "--by", "category"},
         2,
         "--today needs a real date"},
        {{"--from", "2024-03-01", "--to", "2024-03-31", "--by", "category", "--xlsx",
          "/nowhere/at/all/a.xlsx"},
         1,
         "无法创建文件"},
    };
    for (const Case& c : cases) {
        const CliRun r = report(c.args);
        EXPECT_EQ(r.code, c.code) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    const CliRun missing = runCli({"report", "--data", m_dir.file("nowhere"), "--from", "2024-03-01", "--to",
                                   "2024-03-31", "--by", "category"});
    EXPECT_EQ(missing.code, 1);
    EXPECT_NE(missing.err.find("no data folder"), std::string::npos) << missing.err;
}

} // namespace
} // namespace lumo::test
