// The conditional query: the date check, the date range and the four selectors, and the totals.

#include "stats/Query.h"
#include "common/EntryFile.h"
#include "ledger/AmountText.h"
#include "ledger/ListState.h"

#include <vector>

using namespace lumo;
using stats::QueryConditions;
using store::ole::fromCivil;

namespace {

// Adds an entry at an exact day count (the shared helper stores noon); texts are UTF-8.
void addAt(test::EntryFile& file, double days, const char* person, const char* type, double amount,
           const char* category, const char* counterparty)
{
    // Stores the day count exactly, so tests can place entries at chosen times of day and before
    // day zero. Every text goes through text::gbk and the last text stays empty. An ASSERT failure
    // here leaves only addAt, but the test is still marked failed.
    ASSERT_TRUE(file.store.addRecord({store::DateTime{days}, text::gbk(person), text::gbk(type), amount,
                                      text::gbk(category), text::gbk(counterparty), text::gbk("")}));
}

// Collects the rowData of each listed row in order; the comments beside the addAt calls number
// entries from 1 in the order they were added.
std::vector<std::int32_t> listed(const stats::ViewResult& result)
{
    std::vector<std::int32_t> numbers;
    for (const ledger::EntryRow& row : result.rows)
        numbers.push_back(row.rowData);
    return numbers;
}

// Sets only the date range, leaving the four selectors unset.
QueryConditions between(double from, double to)
{
    QueryConditions c;
    c.from = from;
    c.to = to;
    return c;
}

} // namespace

// Only whole days count. A start day after the end day is refused with the given text and title,
// while two times on one day, in either order, are not.
TEST(Query, RefusesOnlyAStartDayAfterTheEndDay)
{
    const double day = fromCivil(2015, 3, 10);
    struct Case
    {
        double from, to;
        bool refused;
    };
    // Values beyond the supported range are clamped before comparing, so two out-of-range dates on
    // the same side land on one day and pass.
    const Case cases[] = {
        {day + 1, day, true},
        {day + 1.01, day + 0.99, true},
        {day + 0.9, day + 0.1, false}, // same day: the times of day are ignored
        {day, day, false},
        {day - 1, day, false},
        {-0.5, -1.0, true},   // 30 December 1899 noon after 29 December 1899
        {-1.9, -1.25, false}, // both on 29 December 1899
        {1e9, 3e9, false},    // both clamped to 31 December 9999
        {-3e9, -1e9, false},  // both clamped to 1 January 100
    };
    for (const Case& c : cases) {
        const auto refusal = stats::checkQueryDates(between(c.from, c.to));
        EXPECT_EQ(refusal.has_value(), c.refused) << c.from << " .. " << c.to;
        if (refusal) {
            EXPECT_EQ(refusal->text, "起始日期不得大于终止日期! ");
            EXPECT_EQ(refusal->title, "提示");
        }
    }
}

// Before day zero the integer part gives the day and the fraction gives the time, counted forward.
// So -1.25 is 06:00 on the day of -1.0, and it maps to -0.75, a quarter day later.
TEST(Query, DayNumbersGrowWithTimeAcrossDayZero)
{
    EXPECT_DOUBLE_EQ(stats::dayNumber(-1.25), -0.75);
    EXPECT_DOUBLE_EQ(stats::dayNumber(2.25), 2.25);
    EXPECT_DOUBLE_EQ(stats::dayNumber(1e9), store::ole::kMaxDay);
    EXPECT_DOUBLE_EQ(stats::dayNumber(-1e9), store::ole::kMinDay);
    // Raw values shrink as time passes before day zero, so comparing them directly would put
    // midnight after 06:00.
    EXPECT_LT(stats::dayNumber(-1.0), stats::dayNumber(-1.25)); // midnight before 06:00 the same day
    EXPECT_LT(stats::dayNumber(-1.75), stats::dayNumber(-0.5));
}

// The range runs from midnight starting the start day to midnight starting the end day, both
// included. So an entry at end + 0.25 is out although it falls on the end day.
TEST(Query, DayBoundsIncludeTheStartDayAndMidnightOfTheEndDay)
{
    const double start = fromCivil(2015, 3, 10);
    const double end = fromCivil(2015, 3, 12);
    test::EntryFile file;
    addAt(file, start - 1 + 0.999, "张三", "支出", 1, "餐饮", "超市"); // 1: the evening before: out
    addAt(file, start, "张三", "支出", 2, "餐饮", "超市");             // 2: start day: in
    addAt(file, start + 0.9, "张三", "支出", 4, "餐饮", "超市");       // 3: later on the start day: in
    addAt(file, end, "张三", "支出", 8, "餐饮", "超市");               // 4: end day, date only: in
    addAt(file, end + 0.25, "张三", "支出", 16, "餐饮", "超市");       // 5: end day after midnight: out
    addAt(file, end + 1, "张三", "支出", 32, "餐饮", "超市");          // 6: the day after: out

    // The times of day the date boxes carry do not move the bounds.
    for (const QueryConditions& c : {between(start, end), between(start + 0.7, end + 0.7)}) {
        // Amounts are powers of two so a total names its entries: 14 = 2 + 4 + 8 means entries 2,
        // 3 and 4.
        const stats::ViewResult r = stats::runQuery(file.store, data::DataFile::Entry, c);
        EXPECT_EQ(listed(r), (std::vector<std::int32_t>{2, 3, 4}));
        EXPECT_DOUBLE_EQ(ledger::totalsOf(r.rows).expense(), 14);
    }
    // One day: only the date-only entry of that day.
    EXPECT_EQ(listed(stats::runQuery(file.store, data::DataFile::Entry, between(end + 0.5, end + 0.1))),
              (std::vector<std::int32_t>{4}));
}

TEST(Query, DayBoundsBeforeDayZero)
{
    test::EntryFile file;
    addAt(file, -1.0, "张三", "支出", 1, "餐饮", "超市");  // 29 December 1899, midnight
    addAt(file, -1.25, "张三", "支出", 1, "餐饮", "超市"); // 29 December 1899, 06:00
    addAt(file, -2.5, "张三", "支出", 1, "餐饮", "超市");  // 28 December 1899, noon
    // -1.5 is 29 December 1899 noon, so both bounds fall on that day's midnight and only entry 1
    // is in.
    EXPECT_EQ(listed(stats::runQuery(file.store, data::DataFile::Entry, between(-1.5, -1.5))),
              (std::vector<std::int32_t>{1}));
    // The bounds span midnight of 28 December to midnight of 30 December, which takes in all three
    // entries.
    EXPECT_EQ(listed(stats::runQuery(file.store, data::DataFile::Entry, between(-2.0, -0.5))),
              (std::vector<std::int32_t>{1, 2, 3}));
}

// Each of entries 2 to 5 differs from entry 1 in one field only, so one selector decides each of
// them. Entry 6 matches every selector but lies past the end day and is never listed.
TEST(Query, EveryCombinationOfSelectorsTestsExactlyItsFields)
{
    const double day = fromCivil(2015, 3, 10);
    test::EntryFile file;
    addAt(file, day, "张三", "支出", 1, "餐饮", "超市");      // 1: matches every selector
    addAt(file, day, "李四", "支出", 2, "餐饮", "超市");      // 2: other person
    addAt(file, day, "张三", "收入", 4, "餐饮", "超市");      // 3: other type
    addAt(file, day, "张三", "支出", 8, "交通", "超市");      // 4: other category
    addAt(file, day, "张三", "支出", 16, "餐饮", "公司");     // 5: other counterparty
    addAt(file, day + 1, "张三", "支出", 32, "餐饮", "超市"); // 6: matches, but after the end day

    for (int mask = 0; mask < 16; ++mask) {
        QueryConditions c = between(day, day);
        if (mask & 1) c.person = text::gbk("张三");
        if (mask & 2) c.type = text::gbk("支出");
        if (mask & 4) c.category = text::gbk("餐饮");
        if (mask & 8) c.counterparty = text::gbk("超市");
        // Entry 1 always; entry k + 2 unless the selector for its differing field is active.
        std::vector<std::int32_t> expected{1};
        // Bit k activates the selector that entry k + 2 fails. For example, mask 5 (person and
        // category) expects entries 1, 3 and 5.
        for (int k = 0; k < 4; ++k)
            if (!(mask & (1 << k))) expected.push_back(k + 2);
        EXPECT_EQ(listed(stats::runQuery(file.store, data::DataFile::Entry, c)), expected)
            << "selectors " << mask;
    }
}

// Selectors compare stored bytes, so trailing spaces, full-width letters and an empty value each
// match only identical bytes.
TEST(Query, SelectorsCompareBytesWithoutTrimming)
{
    const double day = fromCivil(2015, 3, 10);
    test::EntryFile file;
    addAt(file, day, "张三", "支出", 1, "餐饮", "");       // 1: empty counterparty
    addAt(file, day, "张三 ", "支出", 1, "餐饮", "超市 "); // 2: trailing spaces
    addAt(file, day, "张三", "支出", 1, "餐饮", "超市");   // 3
    addAt(file, day, "张三", "支出", 1, "餐饮", "ＡＢ");   // 4: full-width
    struct Case
    {
        const char* person;
        const char* counterparty;
        std::vector<std::int32_t> expected;
    };
    // An empty selector is a condition of its own: an empty counterparty finds only entry 1, and
    // an empty person finds nothing since no entry has one.
    const Case cases[] = {
        {nullptr, "", {1}},     {nullptr, "超市", {3}},       {nullptr, "超市 ", {2}}, {nullptr, "AB", {}},
        {nullptr, "ＡＢ", {4}}, {"张三", nullptr, {1, 3, 4}}, {"张三 ", nullptr, {2}}, {"", nullptr, {}},
    };
    // A null pointer leaves that selector unset, so any value matches.
    for (const Case& c : cases) {
        QueryConditions q = between(day, day);
        if (c.person) q.person = text::gbk(c.person);
        if (c.counterparty) q.counterparty = text::gbk(c.counterparty);
        EXPECT_EQ(listed(stats::runQuery(file.store, data::DataFile::Entry, q)), c.expected)
            << (c.person ? c.person : "*") << " / " << (c.counterparty ? c.counterparty : "*");
    }
}

// Index 0, the first item, gives no condition, and an index inside the list gives that item. An
// index outside it gives an empty string, which as a selector matches only empty fields.
TEST(Query, SelectorIndexGivesTheCondition)
{
    const std::vector<std::string> items{text::gbk("全部"), text::gbk("张三"), text::gbk("李四")};
    EXPECT_EQ(stats::selectorCondition(0, items), std::nullopt);
    EXPECT_EQ(stats::selectorCondition(2, items), text::gbk("李四"));
    EXPECT_EQ(stats::selectorCondition(-1, items), std::string());
    EXPECT_EQ(stats::selectorCondition(3, items), std::string());
}

// Totals count 收入 as income and every other type as expense.
TEST(Query, TotalsFollowTheTypeSelector)
{
    const double day = fromCivil(2015, 3, 10);
    test::EntryFile file;
    addAt(file, day, "张三", "收入", 5000, "工资", "公司");
    addAt(file, day, "张三", "支出", 1234.5, "交通", "公交");
    addAt(file, day, "李四", "其他", 10, "餐饮", "超市"); // neither type: counted as expense
    addAt(file, day, "李四", "支出", 100, "餐饮", "超市");

    // Expense is 1234.5 + 10 + 100 = 1344.5, and the balance is 5000 - 1344.5 = 3655.5.
    QueryConditions c = between(day, day);
    const stats::ViewResult all = stats::runQuery(file.store, data::DataFile::Entry, c);
    EXPECT_EQ(listed(all), (std::vector<std::int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(all.rows[1].cells[3], "1,234.50");
    EXPECT_DOUBLE_EQ(ledger::totalsOf(all.rows).income(), 5000);
    EXPECT_DOUBLE_EQ(ledger::totalsOf(all.rows).expense(), 1344.5);
    EXPECT_EQ(ledger::totalText(ledger::totalsOf(all.rows).balance()), "3,655.5");

    c.type = text::gbk("收入");
    const stats::ViewResult income = stats::runQuery(file.store, data::DataFile::Entry, c);
    EXPECT_DOUBLE_EQ(ledger::totalsOf(income.rows).expense(), 0);
    EXPECT_DOUBLE_EQ(ledger::totalsOf(income.rows).balance(), 5000);

    // The type selector compares exactly, so the 其他 entry drops out. Expense falls to 1234.5 + 100
    // = 1334.5, giving a balance of -1334.5.
    c.type = text::gbk("支出");
    const stats::ViewResult expense = stats::runQuery(file.store, data::DataFile::Entry, c);
    EXPECT_EQ(listed(expense), (std::vector<std::int32_t>{2, 4}));
    EXPECT_DOUBLE_EQ(ledger::totalsOf(expense.rows).income(), 0);
    EXPECT_DOUBLE_EQ(ledger::totalsOf(expense.rows).balance(), -1334.5);

    // No entry has this person, so the list is empty and totalText prints each zero total as "0".
    c.person = text::gbk("王五");
    const stats::ViewResult none = stats::runQuery(file.store, data::DataFile::Entry, c);
    EXPECT_TRUE(none.rows.empty());
    EXPECT_EQ(ledger::totalText(ledger::totalsOf(none.rows).income()), "0");
    EXPECT_EQ(ledger::totalText(ledger::totalsOf(none.rows).balance()), "0");
    EXPECT_EQ(stats::queryCaption(), "查询统计");
}
