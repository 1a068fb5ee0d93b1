// Bills from payment apps: their text in either encoding, the header row found below any preamble,
// columns mapped by their names, amounts and days read, and rows that must not become entries
// skipped with their reason. The bills are made here, in the layouts the apps export.

#include "bills/BillEntries.h"
#include "bills/ImportPlan.h"
#include "store/OleDate.h"
#include "text/GbkCodec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace lumo;
using namespace lumo::bills;
using store::ole::fromCivil;

namespace {

// A bill with a preamble, its header and a footer, in the layout one of the apps exports (UTF-8).
const std::string kBillA =
    "账单明细列表\n"
    "起始时间：[2024-05-01 00:00:00] 终止时间：[2024-05-31 23:59:59]\n"
    "----------------------明细列表----------------------\n"
    "交易时间,交易类型,交易对方,商品,收/支,金额(元),支付方式,当前状态,交易单号,商户单号,备注\n"
    "2024-05-03 12:30:01,商户消费,楼下面馆,\"牛肉面, 大碗\",支出,¥25.00,零钱,支付成功,"
    "4200001\t,10001\t,/\n"
    "2024-05-04 09:00:00,转账,张三,转账,收入,\"¥1,200.50\",/,已存入零钱,4200002\t,/,/\n"
    "2024-05-05 10:00:00,商户消费,超市,日用品,支出,¥88.80,零钱,已全额退款,4200003\t,10003,/\n"
    "2024-05-06 11:00:00,零钱提现,/,提现,/,¥100.00,零钱,提现成功,4200004\t,/,/\n"
    "\n";

// The other app's layout, with its own names, as GB18030.
std::string billB()
{
    return text::gbk(
        "支付账单明细\n"
        "导出时间：2024-06-01 08:00:00\n"
        "交易时间,交易分类,交易对方,对方账号,商品说明,收/支,金额,收/"
        "付款方式,交易状态,交易订单号,商家订单号,备注\n"
        "2024/5/7 18:05,餐饮美食,快餐店,***,午饭,支出,32.00,花呗,交易成功,2024050700001,T1,\n"
        "2024/5/8 8:00,退款,快餐店,***,午饭退款,不计收支,32.00,花呗,退款成功,2024050800002,T2,\n"
        "2024/5/9 20:00,投资理财,基金公司,***,收益,收入,\"1,000.00\",余额,交易成功,2024050900003,T3,\n"
        "2024/5/10 7:00,交通出行,地铁,***,车票,支出,4.00,余额,交易关闭,2024051000004,T4,\n");
}

} // namespace

TEST(BillsTest, CellsAreReadInEitherEncoding)
{
    const std::string utf8 = "交易时间,金额\r\n\"a \"\"b\"\", c\",\t12\t\r\n";
    for (const std::string& bytes : {utf8, "\xEF\xBB\xBF" + utf8, text::gbk(utf8)}) {
        const BillTable table = csvRows(billText(bytes));
        ASSERT_EQ(table.size(), 2u);
        EXPECT_EQ(table[0], (std::vector<std::string>{"交易时间", "金额"}));
        EXPECT_EQ(table[1], (std::vector<std::string>{"a \"b\", c", "12"}));
    }
    EXPECT_EQ(csvRows("a,\n\n\"x\ny\",\n").size(), 3u) << "a quoted line break stays in its cell";
}

TEST(BillsTest, AmountsAndDays)
{
    struct AmountCase
    {
        const char* cell;
        std::optional<double> amount;
    };
    for (const AmountCase& c : std::vector<AmountCase>{{"¥25.00", 25},
                                                       {"￥1,234.50", 1234.5},
                                                       {"-12.5", -12.5},
                                                       {"+3", 3},
                                                       {"8.8元", 8.8},
                                                       {"", std::nullopt},
                                                       {"12a", std::nullopt},
                                                       {"¥", std::nullopt}})
        EXPECT_EQ(billAmount(c.cell), c.amount) << c.cell;
    struct DayCase
    {
        const char* cell;
        std::optional<double> day;
    };
    for (const DayCase& c : std::vector<DayCase>{{"2024-05-03 12:30:01", fromCivil(2024, 5, 3)},
                                                 {"2024/5/7 18:05", fromCivil(2024, 5, 7)},
                                                 {"2024-02-29", fromCivil(2024, 2, 29)},
                                                 {"2024年5月3日 08:00", fromCivil(2024, 5, 3)},
                                                 {"2024-02-30", std::nullopt},
                                                 {"2023-13-01", std::nullopt},
                                                 {"05/03/2024", std::nullopt},
                                                 {"2024-05-03x", std::nullopt},
                                                 {"", std::nullopt}})
        EXPECT_EQ(billDay(c.cell), c.day) << c.cell;
}

// Both layouts: the header found below the preamble, each field in its column, completed payments
// taken, and neutral, refunded and closed rows skipped with the reason.
TEST(BillsTest, BothLayoutsMapToEntries)
{
    const BillTable a = csvRows(billText(kBillA));
    const std::optional<BillLayout> layoutA = findLayout(a);
    ASSERT_TRUE(layoutA);
    EXPECT_EQ(layoutA->headerRow, 3u);
    EXPECT_EQ(layoutA->column(BillField::Goods), 3u);
    EXPECT_EQ(layoutA->column(BillField::Number), 8u);
    EXPECT_FALSE(layoutA->column(BillField::Category));
    const std::vector<BillEntry> entriesA = billEntries(a, *layoutA);
    ASSERT_EQ(entriesA.size(), 4u);
    EXPECT_EQ(entriesA[0].line, 5u);
    EXPECT_EQ(entriesA[0].date, fromCivil(2024, 5, 3));
    EXPECT_FALSE(entriesA[0].income);
    EXPECT_EQ(entriesA[0].amount, 25);
    EXPECT_EQ(entriesA[0].counterparty, "楼下面馆");
    EXPECT_EQ(entriesA[0].goods, "牛肉面, 大碗");
    EXPECT_EQ(entriesA[0].number, "4200001");
    EXPECT_EQ(entriesA[0].skipped, "");
    EXPECT_TRUE(entriesA[1].income);
    EXPECT_EQ(entriesA[1].amount, 1200.5);
    EXPECT_EQ(entriesA[2].skipped, "交易未完成或已退款");
    EXPECT_EQ(entriesA[3].skipped, "不计收支");

    const BillTable b = csvRows(billText(billB()));
    const std::optional<BillLayout> layoutB = findLayout(b);
    ASSERT_TRUE(layoutB);
    EXPECT_EQ(layoutB->headerRow, 2u);
    const std::vector<BillEntry> entriesB = billEntries(b, *layoutB);
    ASSERT_EQ(entriesB.size(), 4u);
    EXPECT_EQ(entriesB[0].category, "餐饮美食");
    EXPECT_EQ(entriesB[0].goods, "午饭");
    EXPECT_EQ(entriesB[0].date, fromCivil(2024, 5, 7));
    EXPECT_EQ(entriesB[1].skipped, "不计收支");
    EXPECT_TRUE(entriesB[2].income);
    EXPECT_EQ(entriesB[2].amount, 1000);
    EXPECT_EQ(entriesB[3].skipped, "交易未完成或已退款");
}

// Another layout: no direction column, so the amount's sign tells; a row with a bad day or amount
// is skipped with its reason; a table without a time and an amount column has no layout.
TEST(BillsTest, OtherLayoutsAndBadRows)
{
    const BillTable table =
        csvRows("日期,摘要,金额,对方\n2024-05-01,工资,8000,公司\n2024-05-02,买菜,-35.5,菜场\n"
                "2024-05-32,?,1,x\n2024-05-03,?,abc,x\n");
    const std::optional<BillLayout> layout = findLayout(table);
    ASSERT_TRUE(layout);
    const std::vector<BillEntry> entries = billEntries(table, *layout);
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_TRUE(entries[0].income);
    EXPECT_FALSE(entries[1].income);
    EXPECT_EQ(entries[1].amount, 35.5);
    EXPECT_EQ(entries[1].counterparty, "菜场");
    EXPECT_EQ(entries[2].skipped, "日期无法识别");
    EXPECT_EQ(entries[3].skipped, "金额无法识别");
    EXPECT_FALSE(findLayout(csvRows("名称,数量\n苹果,3\n")));

    // Only completed payments are taken.
    const BillTable statuses =
        csvRows("交易时间,金额,交易状态\n2024-05-01,1,交易成功\n2024-05-01,1,等待付款\n"
                "2024-05-01,1,提现处理中\n2024-05-01,1,已全额退款\n2024-05-01,1,支付成功\n");
    std::vector<std::string> reasons;
    for (const BillEntry& e : billEntries(statuses, *findLayout(statuses)))
        reasons.push_back(e.skipped);
    EXPECT_EQ(reasons, (std::vector<std::string>{"", "交易未完成或已退款", "交易未完成或已退款",
                                                 "交易未完成或已退款", ""}));
}

// Planning an import: new rows get their category (the bill's, a rule's or "未分类") and a note
// that keeps the transaction number; a second import of the same bill finds every row known; a
// transaction met twice in one bill is taken once; without a number, the same day, amount to the
// cent and counterparty make a duplicate.
TEST(BillsTest, PlanningFindsDuplicatesAndCategories)
{
    const BillTable a = csvRows(billText(kBillA));
    const std::vector<BillEntry> entries = billEntries(a, *findLayout(a));
    const std::vector<CategoryRule> rules = {{"面馆", "餐饮"}, {"超市", "日用"}};
    const std::vector<PlannedRow> first = planImport(entries, KnownEntries(), rules);
    ASSERT_EQ(first.size(), 4u);
    const std::vector<Verdict> verdicts = {Verdict::New, Verdict::New, Verdict::Skipped, Verdict::Skipped};
    for (std::size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(first[i].verdict, verdicts[i]) << i;
    EXPECT_EQ(first[0].category, "餐饮");
    EXPECT_EQ(first[0].note, "牛肉面, 大碗 单号:4200001");
    EXPECT_EQ(first[1].category, "未分类");
    EXPECT_EQ(numberInNote(first[1].note), "4200002");

    KnownEntries known;
    for (const PlannedRow& row : first)
        if (row.verdict == Verdict::New)
            known.add(row.entry.date, row.entry.amount, row.entry.counterparty, row.note);
    for (const PlannedRow& row : planImport(entries, known, rules))
        EXPECT_NE(row.verdict, Verdict::New) << "line " << row.entry.line;

    BillEntry again = entries[0];
    again.line = 99;
    EXPECT_EQ(planImport({entries[0], again}, KnownEntries(), rules)[1].verdict, Verdict::Duplicate);

    BillEntry unnumbered = entries[0];
    unnumbered.number.clear();
    unnumbered.amount = 25.004;
    KnownEntries byKey;
    byKey.add(fromCivil(2024, 5, 3), 25, "楼下面馆", "");
    EXPECT_EQ(planImport({unnumbered}, byKey, rules)[0].verdict, Verdict::Duplicate);
    unnumbered.counterparty = "另一家";
    EXPECT_EQ(planImport({unnumbered}, byKey, rules)[0].verdict, Verdict::New);

    EXPECT_EQ(numberInNote("午饭"), std::nullopt);
    EXPECT_EQ(numberInNote("单号:"), std::nullopt);
    EXPECT_EQ(numberInNote("x 单号:7 y"), "7");
}
