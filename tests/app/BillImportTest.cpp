// Bills brought into the entry file: the new rows added in one change with their values, the
// duplicates found again on a second import, texts cut to the fields without losing the
// transaction number, new names kept in the lookup files, and the category rules kept in the data
// folder.

#include "app/BillImport.h"
#include "AppFixture.h"
#include "app/ImportPreview.h"
#include "app/ImportRules.h"
#include "bills/BillPreset.h"
#include "common/SampleBills.h"
#include "data/UseFile.h"
#include "store/OleDate.h"

#include <fstream>

namespace lumo::test {
namespace {

using app::BillImport;
using bills::Verdict;

// Each test starts from the working state, with the entry file open and current. The helpers run
// an import the way a caller would, then read the entry and lookup files back.
class BillImportTest : public AppTest
{
protected:
    void SetUp() override { enterWorkingState(); }

    // Reads, plans and imports a bill as the window and lumo-cli do; the rows new by default.
    BillImport::Outcome import(const std::string& billText, std::vector<bills::PlannedRow>* plan = nullptr)
    {
        // The text goes through billText and csvRows into a table, and detectLayout must recognise
        // its layout. If it does not, the test fails and a default Outcome is returned instead of
        // planning with no layout.
        const bills::BillTable table = bills::csvRows(bills::billText(billText));
        const auto layout = bills::detectLayout(table);
        EXPECT_TRUE(layout);
        if (!layout) return {};
        BillImport import(store, run.str());
        const auto known = import.knownEntries();
        EXPECT_TRUE(known);
        // Bill entries are fitted to the field sizes before planning, so a cut text is compared in
        // the same form it is stored in. The rules are read from the data folder on every call, so
        // rules saved earlier in a test apply.
        std::vector<bills::PlannedRow> rows = bills::planImport(
            import.fitted(bills::billEntries(table, *layout)), *known, app::loadImportRules(run.str()));
        // newRows ticks only the rows planned as new, so skipped rows and duplicates are not
        // written. Every written entry takes the one person given here.
        BillImport::Outcome outcome = import.run(rows, BillImport::newRows(rows), text::gbk("张三"));
        if (plan) *plan = std::move(rows);
        return outcome;
    }

    // Reads fields 1 to 7 of every entry record in file order. The date and amount go through
    // std::to_string, so a test compares them with std::to_string of the expected double; the
    // texts are turned from GBK into UTF-8.
    std::vector<std::vector<std::string>> entries()
    {
        std::vector<std::vector<std::string>> out;
        const data::UseFile entry(store, data::DataFile::Entry);
        store.scan([&](const store::RecordView& r) {
            std::vector<std::string> row;
            for (int f = 1; f <= 7; ++f) {
                const store::Value v = r.field(f);
                row.push_back(f == 1 || f == 4 ? std::to_string(v.toDouble()) : text::gbkToUtf8(v.text()));
            }
            out.push_back(row);
            return true;
        });
        return out;
    }

    // Reads one text column of a lookup file as UTF-8, then closes that file again by its select
    // name before returning.
    std::vector<std::string> lookup(data::DataFile file, const std::string& field)
    {
        const data::UseFile use(store, run.str(), file);
        std::vector<std::string> names;
        for (const std::string& name : data::textColumn(store, file, field))
            names.push_back(text::gbkToUtf8(name));
        store.close(data::selectName(file));
        return names;
    }
};

// Six lines in the columns firstAppBill writes: time, counterparty, goods, direction, amount,
// status, transaction number and category. The refund and the line with a neutral direction are
// skipped, which leaves four new rows. The amount with a thousands comma must read as 1200.5.
const std::vector<BillLine> kMay = {
    {"2024-05-03 12:30:01", "楼下面馆", "牛肉面, 大碗", "支出", "25.00", "支付成功", "4200001", ""},
    {"2024-05-04 09:00:00", "张三", "转账", "收入", "1,200.50", "已存入零钱", "4200002", ""},
    {"2024-05-05 10:00:00", "超市", "日用品", "支出", "88.80", "已全额退款", "4200003", ""},
    {"2024-05-06 11:00:00", "/", "提现", "/", "100.00", "提现成功", "4200004", ""},
    // The same coffee twice on one day: two transactions, both new.
    {"2024-05-07 08:00:00", "咖啡店", "拿铁", "支出", "18.00", "支付成功", "4200005", ""},
    {"2024-05-07 15:00:00", "咖啡店", "拿铁", "支出", "18.00", "支付成功", "4200006", ""},
};

TEST_F(BillImportTest, NewRowsBecomeEntriesAndASecondImportAddsNothing)
{
    std::vector<bills::PlannedRow> plan;
    const BillImport::Outcome first = import(firstAppBill(kMay), &plan);
    ASSERT_TRUE(first.written) << first.error;
    EXPECT_EQ(first.added, 4u);
    EXPECT_EQ(first.skipped, 2u) << "the refund and the neutral withdrawal";
    EXPECT_EQ(first.duplicates, 0u);
    EXPECT_EQ(BillImport::summary(first, true), "导入完成: 新增 4 条, 跳过 2 条, 重复 0 条");
    ASSERT_EQ(first.ids.size(), 4u);
    EXPECT_EQ(first.values.size(), 4u);

    const auto rows = entries();
    ASSERT_EQ(rows.size(), 4u);
    // Only the day of 12:30:01 is stored, and the person is the one handed to run. The category
    // falls back to the default name because the bill gives none. The note is the goods text
    // followed by the transaction number.
    EXPECT_EQ(rows[0], (std::vector<std::string>{std::to_string(store::ole::fromCivil(2024, 5, 3)), "张三",
                                                 "支出", std::to_string(25.0), "未分类", "楼下面馆",
                                                 "牛肉面, 大碗 单号:4200001"}));
    EXPECT_EQ(rows[1][2], "收入");
    EXPECT_EQ(rows[1][3], std::to_string(1200.5));
    // The ids handed back are the records'.
    {
        const data::UseFile entry(store, data::DataFile::Entry);
        std::vector<std::int32_t> ids;
        store.scan([&](const store::RecordView& r) {
            ids.push_back(r.id());
            return true;
        });
        EXPECT_EQ(ids, first.ids);
    }
    EXPECT_EQ(first.newCategories, std::vector<std::string>{text::gbk("未分类")});
    EXPECT_EQ(lookup(data::DataFile::Category, data::field::category()), std::vector<std::string>{"未分类"});
    const auto counterparties = lookup(data::DataFile::Counterparty, data::field::counterparty());
    EXPECT_EQ(std::count(counterparties.begin(), counterparties.end(), "咖啡店"), 1) << "kept once";

    // The same bill again finds the four written rows among the known entries, so nothing is added
    // and the file still holds four entries.
    const BillImport::Outcome second = import(firstAppBill(kMay));
    ASSERT_TRUE(second.written);
    EXPECT_EQ(second.added, 0u);
    EXPECT_EQ(second.duplicates, 4u);
    EXPECT_EQ(entries().size(), 4u);
}

TEST_F(BillImportTest, DuplicatesByDayAmountAndCounterpartyOfHandTypedEntries)
{
    // An entry typed by hand before, without a transaction number: the bill's row is known by its
    // day, its amount to the cent and its counterparty.
    {
        const data::UseFile entry(store, data::DataFile::Entry);
        // Written directly with the seven values in field order (date, person, type, amount,
        // category, counterparty, note), so its note has no transaction number to match.
        ASSERT_TRUE(store.addRecord({store::DateTime{store::ole::fromCivil(2024, 5, 9)}, text::gbk("李四"),
                                     text::gbk("支出"), 32.0, text::gbk("餐饮"), text::gbk("快餐店"),
                                     text::gbk("午饭")}));
    }
    std::vector<bills::PlannedRow> plan;
    // The two rows differ in time, goods, transaction number and one cent. 32.00 equals the stored
    // 32.0 on the same day with the same counterparty; 32.01 does not.
    const BillImport::Outcome outcome =
        import(secondAppBill(
                   {{"2024/5/9 18:05", "快餐店", "午饭", "支出", "32.00", "交易成功", "7001", "餐饮美食"},
                    {"2024/5/9 19:05", "快餐店", "晚饭", "支出", "32.01", "交易成功", "7002", "餐饮美食"}}),
               &plan);
    ASSERT_EQ(plan.size(), 2u);
    EXPECT_EQ(plan[0].verdict, Verdict::Duplicate);
    EXPECT_EQ(plan[1].verdict, Verdict::New);
    EXPECT_EQ(plan[1].category, "餐饮美食") << "the bill's own category";
    EXPECT_EQ(outcome.added, 1u);
    EXPECT_EQ(outcome.duplicates, 1u);
}

TEST_F(BillImportTest, LongTextsAreCutButTheTransactionNumberStays)
{
    const std::string longName(300, 'N'); // 300 bytes: fits the entry, not the lookup file
    const auto repeated = [](const std::string& text, int times) {
        std::string out;
        for (int i = 0; i < times; ++i)
            out += text;
        return out;
    };
    const std::string longGoods = repeated("货", 300); // 600 bytes in GBK: more than the note holds
    const std::string hugeName = repeated("店", 400);  // 800 bytes in GBK: more than the counterparty holds
    const std::vector<BillLine> lines = {
        {"2024-05-03 12:00:00", longName, longGoods, "支出", "5.00", "支付成功", "9001", ""},
        {"2024-05-03 13:00:00", hugeName, "x", "支出", "6.00", "支付成功", "9002", ""},
    };
    const BillImport::Outcome outcome = import(firstAppBill(lines));
    ASSERT_EQ(outcome.added, 2u);
    const auto rows = entries();
    EXPECT_EQ(rows[0][5], longName);
    // The goods text is cut rather than the suffix, so the note fills exactly 512 bytes and still
    // ends with the transaction number.
    EXPECT_EQ(text::gbk(rows[0][6]).size(), 512u);
    EXPECT_TRUE(rows[0][6].ends_with(" 单号:9001")) << rows[0][6];
    // The 800 bytes are cut to 256 two-byte characters, which are the 512 bytes the counterparty
    // field holds.
    EXPECT_EQ(rows[1][5], repeated("店", 256));
    EXPECT_TRUE(lookup(data::DataFile::Counterparty, data::field::counterparty()).empty())
        << "names too long for the lookup file are not kept there";

    // Both are known again, the cut counterparty included.
    const BillImport::Outcome again = import(firstAppBill(lines));
    // Both rows are duplicates because the bill's names are fitted before planning, so they match
    // the cut names stored by the first import.
    EXPECT_EQ(again.added, 0u);
    EXPECT_EQ(again.duplicates, 2u);
}

TEST_F(BillImportTest, RulesAreKeptInTheDataFolderAndGiveCategories)
{
    std::string error;
    ASSERT_TRUE(app::saveImportRules(run.str(), {{"咖啡", "饮品"}, {"面\t馆", "餐\n饮"}, {"", "空"}}, &error))
        << error;
    const auto rules = app::loadImportRules(run.str());
    ASSERT_EQ(rules.size(), 2u) << "an empty text is no rule";
    EXPECT_EQ(rules[1].contains, "面 馆") << "tabs and line breaks would break the file's lines";
    EXPECT_EQ(rules[1].category, "餐 饮");

    std::vector<bills::PlannedRow> plan;
    import(firstAppBill(kMay), &plan);
    // The fifth line's counterparty contains the first rule's text, so that line takes the rule's
    // category. The first line's counterparty has no blank inside, so the rule whose text has one
    // misses, and the fallback stays.
    EXPECT_EQ(plan[4].category, "饮品");
    EXPECT_EQ(plan[0].category, "未分类");
    // The written entries leave out the refund and the withdrawal, so the third entry is the fifth
    // bill line, and it carries the rule's category.
    EXPECT_EQ(entries()[2][4], "饮品");

    // A rules file that cannot be written says why and leaves the old one.
    std::filesystem::remove_all(data::dataFolder(run.str()) + "/import-rules.txt");
    // A directory in the rules file's place makes the save fail. Loading with the directory still
    // there finds no rules.
    std::filesystem::create_directory(data::dataFolder(run.str()) + "/import-rules.txt");
    EXPECT_FALSE(app::saveImportRules(run.str(), {{"a", "b"}}, &error));
    EXPECT_NE(error.find("无法保存分类规则"), std::string::npos) << error;
    EXPECT_TRUE(app::loadImportRules(run.str()).empty());
}

TEST_F(BillImportTest, AnImportThatCannotWriteAddsNothing)
{
    std::vector<bills::PlannedRow> plan;
    const bills::BillTable table = bills::csvRows(firstAppBill(kMay));
    BillImport import(store, run.str());
    plan =
        bills::planImport(bills::billEntries(table, *bills::detectLayout(table)), *import.knownEntries(), {});
    // The plan is made while the entry file is open, and the file is closed only now, so only the
    // write inside run fails.
    store.close(data::selectName(data::DataFile::Entry));
    const BillImport::Outcome outcome = import.run(plan, BillImport::newRows(plan), text::gbk("张三"));
    EXPECT_FALSE(outcome.written);
    EXPECT_NE(outcome.error.find("导入失败"), std::string::npos);
    EXPECT_TRUE(outcome.ids.empty());
}

TEST_F(BillImportTest, APreviewOfAnotherLayoutTakesThePersonsColumnsRulesAndTicks)
{
    // A bank's statement: names the import does not know, and one preamble line.
    const bills::BillTable table =
        bills::csvRows("某银行 流水\n记账日,摘要,发生额,对手\n2024-05-01,工资,8000,公司\n"
                       "2024-05-02,买菜,-35.5,菜场\n2024-05-03,咖啡,-18,咖啡店\n");
    BillImport import(store, run.str());
    app::ImportPreview preview(import, table, *import.knownEntries(), {});
    // No preset matches these column names, so the preview starts with no mapping and an empty
    // plan until the header row and the columns are chosen.
    EXPECT_TRUE(preview.presetName().empty());
    EXPECT_FALSE(preview.mapped());
    EXPECT_TRUE(preview.plan().empty());
    EXPECT_EQ(preview.headerCells(), (std::vector<std::string>{"记账日", "摘要", "发生额", "对手"}))
        << "a one-cell row is no header";

    // Row 1 is the header, and each setColumn ties a bill field to a column index in it. After
    // these four calls the preview counts as mapped and plans the three data rows.
    preview.setHeaderRow(1);
    preview.setColumn(bills::BillField::Time, 0);
    preview.setColumn(bills::BillField::Amount, 2);
    preview.setColumn(bills::BillField::Counterparty, 3);
    preview.setColumn(bills::BillField::Goods, 1);
    ASSERT_TRUE(preview.mapped());
    ASSERT_EQ(preview.plan().size(), 3u);
    EXPECT_TRUE(preview.plan()[0].entry.income) << "without a direction column the sign tells";
    EXPECT_FALSE(preview.plan()[1].entry.income);

    // Unticking the salary row and adding a rule replans the preview. The coffee row now takes the
    // rule's category while the tick stays off, and the unticked row counts as skipped, giving two
    // new and one skipped.
    preview.setTaken(0, false);
    preview.addRule({"咖啡", "饮品"});
    EXPECT_EQ(preview.plan()[2].category, "饮品");
    EXPECT_FALSE(preview.taken()[0]) << "a rule keeps the ticks";
    EXPECT_EQ(BillImport::summary(preview.counts(), false), "预览 (未导入): 新增 2 条, 跳过 1 条, 重复 0 条");
    preview.removeRule(0);
    EXPECT_EQ(preview.plan()[2].category, "未分类");

    // run writes only the ticked rows, so the first entry written is the market row, not the
    // unticked salary.
    const BillImport::Outcome outcome = import.run(preview.plan(), preview.taken(), text::gbk("张三"));
    EXPECT_EQ(outcome.added, 2u);
    EXPECT_EQ(entries()[0][5], "菜场");
}

} // namespace
} // namespace lumo::test
