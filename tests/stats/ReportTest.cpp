// The analysis report: its periods, every figure of every view against a plain recount, the
// entries behind a row, and its totals against the query's.

#include "stats/Report.h"
#include "common/EntryFile.h"
#include "ledger/ListState.h"
#include "stats/Query.h"
#include "stats/ReportSelection.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <set>

using namespace lumo;
using ledger::ExactSum;
using stats::DayRange;
using stats::Flow;
using stats::ReportField;
using stats::ReportPeriod;
using stats::ReportPeriodKind;
using store::ole::fromCivil;

namespace {

// Tests the analysis report by writing entries into a test entry file through Ledger, asking
// runReport for a report, and comparing the result with an independent recount over in-memory
// copies of the same entries. The recount helpers (counts, recount, expectFigures,
// expectRecounted) sum each group over the current and previous day ranges with ExactSum, rebuild
// the ranking, the folding of counterparties into a rest row, the shares and the twelve trend
// months, and compare with exact equality. The tests cover how periods turn into spans, counting
// by calendar day whatever the time of day, when a change is given, random ledgers checked figure
// by figure, selections that must list exactly a row's or a month's entries, agreement with the
// query's totals, and damaged amounts or an unopened store. Ledger writes its pending records only
// when a report is asked for, so entries added between two reports appear from the next one on.
std::int64_t day(int y, int m, int d)
{
    return static_cast<std::int64_t>(fromCivil(y, m, d));
}

// An entry as the test wrote it (texts GBK), with its record number.
struct Entry
{
    // Day number from fromCivil, with the time of day as its fraction; dayOf truncates it back to
    // the calendar day.
    double date = 0;
    std::string person, type, category, counterparty;
    double amount = 0;
    // One-based position in entries, which matches the file's record number because pending
    // records are written in the same order they were added; compared against each listed row's
    // rowData.
    std::int32_t number = 0;
};

// Entries written in one go when a report is asked for, as the file's records 1, 2, ...
struct Ledger
{
    // Holds the store the report reads; entries mirrors what was written so the recount never goes
    // through the store.
    test::EntryFile file;
    std::vector<Entry> entries;
    // Records added since the last report, as store values in the file's column order, waiting to
    // be written in one addRecords call.
    std::vector<std::vector<store::Value>> pending;

    // Appends the record (date, person, type, amount, category, counterparty and an empty final
    // text) and its Entry copy; the number is taken before the push, so the first entry gets 1.
    void add(double date, const std::string& person, const std::string& type, double amount,
             const std::string& category, const std::string& counterparty)
    {
        pending.push_back(
            {store::DateTime{date}, person, type, amount, category, counterparty, std::string()});
        entries.push_back({date, person, type, category, counterparty, amount,
                           static_cast<std::int32_t>(entries.size() + 1)});
    }
    // Convenience form for hand-written cases: takes UTF-8 literals, converts each to GBK and
    // fills in a default person, category and counterparty.
    void add(int y, int m, int d, const char* type, double amount, const char* person = "张三",
             const char* category = "餐饮", const char* counterparty = "超市")
    {
        add(fromCivil(y, m, d), text::gbk(person), text::gbk(type), amount, text::gbk(category),
            text::gbk(counterparty));
    }
    // Flushes pending records first, so a second report on the same ledger does not write them
    // again, then runs the report and expects it to have read the whole file.
    stats::Report report(const stats::ReportRequest& request)
    {
        if (!pending.empty()) {
            EXPECT_TRUE(file.store.addRecords(pending));
            pending.clear();
        }
        stats::Report r = stats::runReport(file.store, data::DataFile::Entry, request);
        EXPECT_TRUE(r.complete);
        return r;
    }
};

// A request for an explicit range of whole days; today stays at its default because a range does
// not depend on it, and an empty person means no person filter.
stats::ReportRequest rangeRequest(std::int64_t from, std::int64_t to, std::optional<std::string> person = {})
{
    stats::ReportRequest request;
    request.period = ReportPeriod::range(static_cast<double>(from), static_cast<double>(to));
    request.person = std::move(person);
    return request;
}

// Random ledgers: dates over 2022 … 2025 (midnight or with a time of day), four types, three people,
// six categories and fifteen counterparties, amounts in cents, some negative or zero.
void fillRandomly(Ledger& ledger, unsigned seed, int count, bool timesOfDay)
{
    std::mt19937 rng(seed);
    // Uniform integer from 0 to n - 1; a fresh distribution each call, all drawing from the same
    // seeded engine so a seed always gives the same ledger.
    const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    // The empty type and every type other than the income one count as expense in counts, so three
    // of the four types land in the expense flow.
    const std::vector<std::string> types = {text::gbk("收入"), text::gbk("支出"), text::gbk("其他"), ""};
    const std::vector<std::string> people = {text::gbk("张三"), text::gbk("李四"), text::gbk("王五")};
    const std::vector<std::string> categories = {
        text::gbk("餐饮"), text::gbk("交通"), text::gbk("工资"), text::gbk("其他"), "", "ABC"};
    std::vector<std::string> counterparties;
    for (int i = 0; i < 15; ++i)
        counterparties.push_back(text::gbk("对象") + std::to_string(i));
    const double first = fromCivil(2022, 1, 1);
    const double last = fromCivil(2025, 12, 31);
    for (int i = 0; i < count; ++i) {
        // The extra day in the bound makes the last day of 2025 reachable: pick(n + 1) ranges over
        // 0 … n.
        double date = first + pick(static_cast<int>(last - first) + 1);
        // About half the entries get a fraction in thousandths up to 0.999, always below the next
        // midnight, so the calendar day never changes.
        if (timesOfDay && pick(2) == 0) date += pick(1000) / 1000.0;
        // Skewed picks so that groups differ in size; some amounts repeat to make ties.
        const int cp = std::min(pick(15), pick(15));
        // One in three amounts is exactly 50 or 100, giving equal group totals that test the tie
        // order; the rest run from -100.00 to 1899.99 in cents, so zero and negatives occur.
        const double amount = pick(3) == 0 ? 50.0 * (1 + pick(2)) : (pick(200000) - 10000) / 100.0;
        ledger.add(date, people[static_cast<std::size_t>(pick(3))], types[static_cast<std::size_t>(pick(4))],
                   amount, categories[static_cast<std::size_t>(pick(6))],
                   counterparties[static_cast<std::size_t>(cp)]);
    }
}

// ---- the recount ----------------------------------------------------------------------------

const std::string& fieldOf(const Entry& e, ReportField field)
{
    // Any field other than Category or Counterparty, including the person field, reads the person.
    return field == ReportField::Category       ? e.category
           : field == ReportField::Counterparty ? e.counterparty
                                                : e.person;
}

std::int64_t dayOf(const Entry& e)
{
    // Truncation equals flooring only for non-negative dates, which is all these tests write.
    return static_cast<std::int64_t>(std::trunc(e.date));
}

bool counts(const Entry& e, const DayRange& days, const std::optional<std::string>& person, Flow flow)
{
    // An entry counts for a flow when its day lies in the range, it matches the person filter if
    // one is set, and its type is the income type exactly when the flow is Income.
    return days.contains(dayOf(e)) && (!person || e.person == *person) &&
           (e.type == text::gbk("收入")) == (flow == Flow::Income);
}

// A group's sums and entry counts for the current period and for the previous one, built
// independently of the report.
struct Recount
{
    ExactSum amount, previous;
    std::int64_t count = 0, previousCount = 0;
};

// Every entry of the group, added in record order.
template <typename InGroup>
Recount recount(const std::vector<Entry>& entries, const stats::Report& report, Flow flow, InGroup&& inGroup)
{
    // Each entry is tested against both ranges on its own, so one loop fills current and previous
    // figures together.
    Recount r;
    for (const Entry& e : entries) {
        if (!inGroup(e)) continue;
        if (counts(e, report.span.current, report.request.person, flow)) {
            r.amount.add(e.amount);
            ++r.count;
        }
        if (counts(e, report.span.previous, report.request.person, flow)) {
            r.previous.add(e.amount);
            ++r.previousCount;
        }
    }
    return r;
}

std::optional<double> expectedChange(const Recount& r)
{
    // No change when the previous period has no entries or its amounts add up to zero, since a
    // percentage of zero is undefined.
    const double before = r.previous.value();
    if (r.previousCount == 0 || before == 0) return std::nullopt;
    // Dividing by the absolute previous amount keeps the sign meaning up or down: previous 80,
    // current 100 gives +25; previous -50, current -25 gives +50.
    return (r.amount.value() - before) / std::fabs(before) * 100;
}

void expectFigures(const stats::Figures& f, const Recount& r, const std::string& what)
{
    // Exact equality on doubles: the report must arrive at the very same values as the recount,
    // not nearly the same.
    EXPECT_EQ(f.amount, r.amount.value()) << what;
    EXPECT_EQ(f.count, r.count) << what;
    EXPECT_EQ(f.previousAmount, r.previous.value()) << what;
    EXPECT_EQ(f.previousCount, r.previousCount) << what;
    // Both optionals must be empty together or hold equal values, so the report must also withhold
    // a change in exactly the recount's cases.
    EXPECT_EQ(f.change, expectedChange(r)) << what;
}

// Checks every figure of every view, the totals and the trend against a recount of the entries.
void expectRecounted(const std::vector<Entry>& entries, const stats::Report& report)
{
    for (const Flow flow : stats::kFlows) {
        // The total takes every entry, so its previous figures also cover groups that have no
        // entry in the current period.
        const Recount total = recount(entries, report, flow, [](const Entry&) { return true; });
        expectFigures(report.total(flow), total, "total");
        for (const ReportField field : stats::kReportFields) {
            // The groups with entries in the period, largest first, equal amounts by name.
            std::set<std::string> names;
            // Names come only from current-period entries, so a group present only in the previous
            // period gets no row of its own.
            for (const Entry& e : entries)
                if (counts(e, report.span.current, report.request.person, flow))
                    names.insert(fieldOf(e, field));
            std::vector<std::pair<double, std::string>> ranked;
            for (const std::string& name : names)
                ranked.emplace_back(
                    recount(entries, report, flow, [&](const Entry& e) { return fieldOf(e, field) == name; })
                        .amount.value(),
                    name);
            // Largest amount first and, on equal amounts, names in ascending byte order of their
            // GBK text.
            std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
                return a.first != b.first ? a.first > b.first : a.second < b.second;
            });
            // Only the counterparty view folds: with more than ten groups it shows the top ten and
            // one rest row, eleven rows in all.
            const bool folded = field == ReportField::Counterparty && ranked.size() > 10;
            const std::vector<stats::GroupRow>& rows = report.view(field).rows(flow);
            // ASSERT returns from this helper on a wrong row count, so ranked[i] below is never
            // read past its end.
            ASSERT_EQ(rows.size(), folded ? 11 : ranked.size());
            std::set<std::string> top;
            for (std::size_t i = 0; i < rows.size(); ++i) {
                const std::string what = stats::fieldName(field) + " " + stats::flowName(flow) + " #" +
                                         std::to_string(i) + " " + text::gbkToUtf8(rows[i].name);
                // The rest row is always the eleventh, index 10, and only when the view is folded.
                const bool rest = folded && i == 10;
                EXPECT_EQ(rows[i].rest, rest) << what;
                // The rest row's recount takes every entry whose name is not among the ten shown,
                // including groups that only had previous-period entries, so its previous figures
                // cover them too.
                const Recount r =
                    rest ? recount(entries, report, flow,
                                   [&](const Entry& e) { return !top.count(fieldOf(e, field)); })
                         : recount(entries, report, flow,
                                   [&](const Entry& e) { return fieldOf(e, field) == ranked[i].second; });
                EXPECT_EQ(rows[i].name, rest ? stats::restName() : ranked[i].second) << what;
                // Collecting names as rows are checked means that at index 10 the set holds
                // exactly the ten names shown above it.
                top.insert(ranked[i].second);
                expectFigures(rows[i].figures, r, what);
                const double all = total.amount.value();
                // Share is the row's amount as a percentage of the flow's total and is absent when
                // the total is zero: 10 of 160 gives 6.25.
                EXPECT_EQ(rows[i].share,
                          all == 0 ? std::nullopt : std::optional(r.amount.value() / all * 100))
                    << what;
            }
        }
    }
    // The trend: each month's amounts of the person (and category), averages over twelve months.
    const stats::Trend& trend = report.trend;
    // Indexed by the flow's value across all twelve months; the averages below read index 0 as
    // income and index 1 as expense.
    std::array<ExactSum, 2> sums;
    for (int m = 0; m < stats::kTrendMonths; ++m) {
        const stats::YearMonth ym = trend.months[static_cast<std::size_t>(m)];
        const int nextYear = ym.month == 12 ? ym.year + 1 : ym.year;
        const int nextMonth = ym.month == 12 ? 1 : ym.month + 1;
        // A month ends the day before the next month begins, with December rolling into January of
        // the next year: 2024-02 ends on 2024-02-29.
        const DayRange month{day(ym.year, ym.month, 1), day(nextYear, nextMonth, 1) - 1};
        for (const Flow flow : stats::kFlows) {
            ExactSum sum;
            for (const Entry& e : entries)
                if (counts(e, month, report.request.person, flow) &&
                    (!trend.category || e.category == *trend.category)) {
                    sum.add(e.amount);
                    sums[static_cast<std::size_t>(flow)].add(e.amount);
                }
            const auto& got = flow == Flow::Income ? trend.income : trend.expense;
            EXPECT_EQ(got[static_cast<std::size_t>(m)], sum.value()) << stats::yearMonthText(ym);
        }
    }
    // Averages divide by twelve whatever number of months actually have entries.
    EXPECT_EQ(trend.averageIncome, sums[0].value() / 12);
    EXPECT_EQ(trend.averageExpense, sums[1].value() / 12);
}

// The record numbers of a listing, in the order the rows were listed, for comparison with Entry
// numbers.
std::vector<std::int32_t> numbersOf(const stats::ViewResult& result)
{
    std::vector<std::int32_t> numbers;
    for (const ledger::EntryRow& row : result.rows)
        numbers.push_back(row.rowData);
    return numbers;
}

} // namespace

// For each period kind and a given today, reportSpan must return the expected current and previous
// day ranges and end its trend on the expected month; a range's previous period is the same number
// of days just before it, and a reversed range has an empty previous period.
TEST(ReportPeriod, SpansAroundMonthAndYearEnds)
{
    struct Case
    {
        ReportPeriod period;
        std::int64_t today;
        DayRange current, previous;
        stats::YearMonth lastTrendMonth;
    };
    const auto range = [](std::int64_t from, std::int64_t to) {
        return ReportPeriod::range(static_cast<double>(from), static_cast<double>(to));
    };
    // Last12Months on 2024-02-29 runs from 2023-03-01, and its previous year ends on 2023-02-28; a
    // range of March's 31 days is preceded by 2024-01-30 … 2024-02-29, also 31 days.
    const Case cases[] = {
        {{ReportPeriodKind::ThisMonth},
         day(2024, 2, 29),
         {day(2024, 2, 1), day(2024, 2, 29)},
         {day(2024, 1, 1), day(2024, 1, 31)},
         {2024, 2}},
        {{ReportPeriodKind::ThisMonth},
         day(2024, 1, 1),
         {day(2024, 1, 1), day(2024, 1, 31)},
         {day(2023, 12, 1), day(2023, 12, 31)},
         {2024, 1}},
        {{ReportPeriodKind::LastMonth},
         day(2024, 3, 31),
         {day(2024, 2, 1), day(2024, 2, 29)},
         {day(2024, 1, 1), day(2024, 1, 31)},
         {2024, 2}},
        {{ReportPeriodKind::LastMonth},
         day(2024, 1, 15),
         {day(2023, 12, 1), day(2023, 12, 31)},
         {day(2023, 11, 1), day(2023, 11, 30)},
         {2023, 12}},
        {{ReportPeriodKind::ThisYear},
         day(2024, 12, 31),
         {day(2024, 1, 1), day(2024, 12, 31)},
         {day(2023, 1, 1), day(2023, 12, 31)},
         {2024, 12}},
        {{ReportPeriodKind::LastYear},
         day(2024, 1, 1),
         {day(2023, 1, 1), day(2023, 12, 31)},
         {day(2022, 1, 1), day(2022, 12, 31)},
         {2023, 12}},
        {{ReportPeriodKind::Last12Months},
         day(2024, 2, 29),
         {day(2023, 3, 1), day(2024, 2, 29)},
         {day(2022, 3, 1), day(2023, 2, 28)},
         {2024, 2}},
        {{ReportPeriodKind::Last12Months},
         day(2024, 12, 1),
         {day(2024, 1, 1), day(2024, 12, 31)},
         {day(2023, 1, 1), day(2023, 12, 31)},
         {2024, 12}},
        // A range: the same number of days just before it, across a leap day and a year end.
        {range(day(2024, 2, 28), day(2024, 3, 1)),
         0,
         {day(2024, 2, 28), day(2024, 3, 1)},
         {day(2024, 2, 25), day(2024, 2, 27)},
         {2024, 3}},
        {range(day(2024, 3, 1), day(2024, 3, 31)),
         0,
         {day(2024, 3, 1), day(2024, 3, 31)},
         {day(2024, 1, 30), day(2024, 2, 29)},
         {2024, 3}},
        {range(day(2025, 1, 1), day(2025, 1, 1)),
         0,
         {day(2025, 1, 1), day(2025, 1, 1)},
         {day(2024, 12, 31), day(2024, 12, 31)},
         {2025, 1}},
        // A reversed range counts nothing.
        {range(day(2024, 3, 2), day(2024, 3, 1)), 0, {day(2024, 3, 2), day(2024, 3, 1)}, {}, {2024, 3}},
    };
    // Range cases pass today as 0 because a range takes its days from its own ends.
    for (const Case& c : cases) {
        // Times of day late in the evening move neither today nor the range's days.
        ReportPeriod period = c.period;
        if (period.kind == ReportPeriodKind::Range) {
            // Adding 0.99 to both ends and 0.999 to today checks that only the integer day is
            // used.
            period.from += 0.99;
            period.to += 0.99;
        }
        const stats::ReportSpan span = stats::reportSpan(period, static_cast<double>(c.today) + 0.999);
        const std::string what = stats::dayRangeText(c.current);
        EXPECT_EQ(span.current, c.current) << what;
        // An empty previous range is checked only for emptiness, since its endpoints are not
        // pinned by the cases.
        EXPECT_EQ(span.previous.empty(), c.previous.empty()) << what;
        if (!c.previous.empty()) {
            EXPECT_EQ(span.previous, c.previous) << what;
        }
        EXPECT_EQ(span.trendMonths.back(), c.lastTrendMonth) << what;
        const stats::YearMonth first = span.trendMonths.front();
        // Months counted as year times twelve plus month: a last month of 2024-02 gives 24290, and
        // a first of 2023-03 plus 11 gives the same, so the trend spans twelve consecutive months.
        EXPECT_EQ(first.year * 12 + first.month + 11, c.lastTrendMonth.year * 12 + c.lastTrendMonth.month)
            << what;
    }
    EXPECT_EQ(stats::dayRangeText({day(2024, 2, 1), day(2024, 2, 29)}), "2024-02-01 至 2024-02-29");
}

// Entries at the first and last moments of month boundaries must fall into the current or previous
// month by calendar day alone.
TEST(Report, CountsCalendarDaysWhateverTheTimeOfDay)
{
    Ledger ledger;
    const auto at = [&](std::int64_t d, double fraction, double amount) {
        ledger.add(static_cast<double>(d) + fraction, text::gbk("张三"), text::gbk("支出"), amount,
                   text::gbk("餐饮"), text::gbk("超市"));
    };
    at(day(2024, 1, 31), 0.99999, 1); // previous month, last second
    at(day(2024, 2, 1), 0, 2);        // this month, first moment
    at(day(2024, 2, 29), 0.99999, 4); // leap day, last second
    at(day(2024, 3, 1), 0, 8);        // next month
    stats::ReportRequest request;
    request.period = {ReportPeriodKind::ThisMonth};
    request.today = static_cast<double>(day(2024, 2, 10)) + 0.5;
    const stats::Report report = ledger.report(request);
    // This month is February: 2 + 4 = 6 over two entries; January's last-second entry is the
    // previous period's 1, and March 1 is left out.
    EXPECT_EQ(report.total(Flow::Expense).amount, 6);
    EXPECT_EQ(report.total(Flow::Expense).count, 2);
    EXPECT_EQ(report.total(Flow::Expense).previousAmount, 1);
    // (6 - 1) / 1 × 100 = 500 percent.
    EXPECT_EQ(report.total(Flow::Expense).change, 500);
    // A range inside one day: from its morning to its evening.
    const stats::Report oneDay = ledger.report(rangeRequest(day(2024, 2, 29), day(2024, 2, 29)));
    EXPECT_EQ(oneDay.total(Flow::Expense).amount, 4);
    EXPECT_EQ(oneDay.total(Flow::Expense).previousCount, 0);
}

// The March 1–29 range has 29 days, so its previous period is February 1–29 and takes all three
// February entries.
TEST(Report, ChangeOnlyAgainstAPreviousPeriodWithEntries)
{
    Ledger ledger;
    ledger.add(2024, 2, 10, "支出", 80, "张三", "餐饮");
    ledger.add(2024, 2, 11, "支出", 30, "张三", "交通");
    ledger.add(2024, 2, 12, "支出", -30, "张三", "交通"); // previous entries that add up to 0
    ledger.add(2024, 3, 1, "支出", 100, "张三", "餐饮");
    ledger.add(2024, 3, 2, "支出", 50, "张三", "交通");
    ledger.add(2024, 3, 3, "支出", 10, "张三", "日用");
    ledger.add(2024, 3, 4, "收入", 10, "张三", "工资");
    const stats::Report report = ledger.report(rangeRequest(day(2024, 3, 1), day(2024, 3, 29)));
    const auto& rows = report.view(ReportField::Category).rows(Flow::Expense);
    ASSERT_EQ(rows.size(), 3u);
    // The first category has 100 against 80 before, so +25.0%.
    EXPECT_EQ(text::gbkToUtf8(rows[0].name), "餐饮");
    EXPECT_EQ(stats::changeText(rows[0].figures.change), "+25.0%");
    EXPECT_EQ(text::gbkToUtf8(rows[1].name), "交通");
    // The second category had two previous entries that cancel to zero, so its change is withheld
    // although entries exist.
    EXPECT_EQ(rows[1].figures.previousCount, 2);
    EXPECT_EQ(stats::changeText(rows[1].figures.change), "—");
    // The third category had no previous entries at all; its share is 10 of 160 expense.
    EXPECT_EQ(stats::changeText(rows[2].figures.change), "—");
    EXPECT_EQ(stats::shareText(rows[2].share), "6.2%");
    // No income in the previous period, so no total change for income either.
    EXPECT_EQ(stats::changeText(report.total(Flow::Income).change), "—");

    // The period before the first entry: nothing to compare with anywhere.
    const stats::Report first = ledger.report(rangeRequest(day(2024, 2, 10), day(2024, 2, 12)));
    for (const Flow flow : stats::kFlows)
        EXPECT_FALSE(first.total(flow).change.has_value());
    // Change text rounds to one decimal, with an explicit plus sign for positive values and none
    // for zero.
    EXPECT_EQ(stats::changeText(-12.34), "-12.3%");
    EXPECT_EQ(stats::changeText(0.0), "0.0%");
    EXPECT_EQ(stats::shareText(std::nullopt), "—");

    // The tables' arrows follow the figure shown, not the sign of a change too small to show.
    const std::pair<std::optional<double>, const char*> arrows[] = {{25.0, "↑+25.0%"}, {-12.34, "↓-12.3%"},
                                                                    {0.0, "0.0%"},     {0.04, "+0.0%"},
                                                                    {-0.04, "-0.0%"},  {std::nullopt, "—"}};
    // An arrow appears only when the rounded figure is not zero; 0.04 still shows as +0.0% with no
    // arrow.
    for (const auto& [change, shown] : arrows)
        EXPECT_EQ(stats::changeArrowText(change), shown);
}

TEST(Report, EveryFigureMatchesARecount)
{
    // Each seed builds a new 600-entry ledger with times of day and checks every figure of nine
    // requests against the recount.
    for (const unsigned seed : {1u, 2u, 3u}) {
        Ledger ledger;
        fillRandomly(ledger, seed, 600, true);
        std::mt19937 rng(seed * 7919);
        const auto pickDay = [&] {
            // Offsets 0 … 1460 reach from 2022-01-01 to 2025-12-31, the 1461 days of those four
            // years.
            return day(2022, 1, 1) + std::uniform_int_distribution<std::int64_t>(0, 4 * 365)(rng);
        };
        std::vector<stats::ReportRequest> requests;
        for (const ReportPeriodKind kind :
             {ReportPeriodKind::ThisMonth, ReportPeriodKind::LastMonth, ReportPeriodKind::ThisYear,
              ReportPeriodKind::LastYear, ReportPeriodKind::Last12Months}) {
            stats::ReportRequest r;
            r.period = {kind};
            r.today = static_cast<double>(pickDay()) + 0.75;
            requests.push_back(r);
        }
        const std::int64_t a = pickDay();
        const std::int64_t b = pickDay();
        // A random range ordered by min and max so it is never reversed, filtered to one person.
        requests.push_back(rangeRequest(std::min(a, b), std::max(a, b), text::gbk("李四")));
        requests.push_back(rangeRequest(day(2023, 5, 6), day(2023, 5, 6), text::gbk("王五")));
        requests.push_back(rangeRequest(day(2022, 1, 1), day(2025, 12, 31))); // every entry
        // A person with no entries: every row list is empty and every total and trend month is
        // zero.
        requests.push_back(rangeRequest(day(2023, 1, 1), day(2024, 6, 30), text::gbk("无此人")));
        // The second request gets a trend category, and the third a person and an empty trend
        // category, which keeps only entries whose category is empty.
        requests[1].trendCategory = text::gbk("交通");
        requests[2].person = text::gbk("张三");
        requests[2].trendCategory = "";
        for (const stats::ReportRequest& request : requests) {
            SCOPED_TRACE("seed " + std::to_string(seed) + " " +
                         stats::dayRangeText(stats::reportSpan(request.period, request.today).current));
            expectRecounted(ledger.entries, ledger.report(request));
        }
    }
}

// For every row of every view, its selection must list exactly the record numbers the recount puts
// in that row for the current period, in record order, and with the row's count and amount; a
// trend month's selection must add up to that month's trend figure.
TEST(Report, ARowListsExactlyItsEntries)
{
    Ledger ledger;
    fillRandomly(ledger, 11, 400, true);
    stats::ReportRequest request = rangeRequest(day(2023, 1, 1), day(2024, 12, 31));
    request.trendCategory = text::gbk("餐饮");
    for (const std::optional<std::string>& person :
         {std::optional<std::string>(), std::optional(text::gbk("李四"))}) {
        request.person = person;
        const stats::Report report = ledger.report(request);
        for (const Flow flow : stats::kFlows) {
            for (const ReportField field : stats::kReportFields) {
                const auto& rows = report.view(field).rows(flow);
                std::set<std::string> top;
                for (const stats::GroupRow& row : rows)
                    if (!row.rest) top.insert(row.name);
                for (std::size_t i = 0; i < rows.size(); ++i) {
                    // Built from the report alone, so the listing must reproduce the row's period,
                    // person, flow and group, and for a rest row the exclusion of the top names.
                    const auto selection = stats::groupSelection(report, field, flow, i);
                    ASSERT_TRUE(selection);
                    std::vector<std::int32_t> expected;
                    for (const Entry& e : ledger.entries)
                        if (counts(e, report.span.current, person, flow) &&
                            (rows[i].rest ? !top.count(fieldOf(e, field))
                                          : fieldOf(e, field) == rows[i].name))
                            expected.push_back(e.number);
                    const stats::ViewResult listed =
                        stats::runReportSelection(ledger.file.store, data::DataFile::Entry, *selection);
                    EXPECT_EQ(numbersOf(listed), expected) << stats::fieldName(field) << " #" << i;
                    EXPECT_EQ(static_cast<std::int64_t>(expected.size()), rows[i].figures.count);
                    // The sum of both totals of the listed rows must equal the row's amount.
                    EXPECT_EQ(ledger::totalsOf(listed.rows).income() +
                                  ledger::totalsOf(listed.rows).expense(),
                              rows[i].figures.amount);
                }
                // An index one past the last row gives no selection.
                EXPECT_FALSE(stats::groupSelection(report, field, flow, rows.size()));
            }
            // A trend month lists the entries of its month, the person and the trend's category.
            for (int m = 0; m < stats::kTrendMonths; ++m) {
                const auto selection = stats::trendSelection(report, m, flow);
                ASSERT_TRUE(selection);
                const stats::ViewResult listed =
                    stats::runReportSelection(ledger.file.store, data::DataFile::Entry, *selection);
                const double got = flow == Flow::Income ? ledger::totalsOf(listed.rows).income()
                                                        : ledger::totalsOf(listed.rows).expense();
                EXPECT_EQ(got, (flow == Flow::Income ? report.trend.income
                                                     : report.trend.expense)[static_cast<std::size_t>(m)]);
                // With the trend category set, every listed entry must carry that category.
                for (const ledger::EntryRow& row : listed.rows)
                    EXPECT_EQ(row.cell(ledger::Column::Category), text::gbk("餐饮"));
            }
            // Month index kTrendMonths is past the last month and gives no selection.
            EXPECT_FALSE(stats::trendSelection(report, stats::kTrendMonths, flow));
        }
    }
    EXPECT_EQ(stats::reportCaption(), "分析结果");
}

// Over four ranges and two random ledgers, the report's income and expense totals must equal the
// query's totals for the same days and person.
TEST(Report, TotalsEqualTheQueryTotals)
{
    // Dates as the entry form stores them: the day alone, which the query's end day takes.
    for (const unsigned seed : {5u, 6u}) {
        Ledger ledger;
        // Dates without times of day, so both reports and queries see each entry on its midnight.
        fillRandomly(ledger, seed, 800, false);
        for (const auto& [from, to, person] :
             {std::tuple{day(2022, 1, 1), day(2025, 12, 31), std::optional<std::string>()},
              std::tuple{day(2023, 2, 1), day(2023, 2, 28), std::optional(text::gbk("张三"))},
              std::tuple{day(2024, 2, 29), day(2024, 2, 29), std::optional<std::string>()},
              std::tuple{day(2023, 12, 31), day(2024, 1, 1), std::optional(text::gbk("李四"))}}) {
            const stats::Report report = ledger.report(rangeRequest(from, to, person));
            stats::QueryConditions conditions;
            conditions.from = static_cast<double>(from);
            conditions.to = static_cast<double>(to);
            conditions.person = person;
            const stats::ViewResult query =
                stats::runQuery(ledger.file.store, data::DataFile::Entry, conditions);
            const ledger::Totals totals = ledger::totalsOf(query.rows);
            EXPECT_EQ(report.total(Flow::Income).amount, totals.income()) << stats::dayRangeText({from, to});
            EXPECT_EQ(report.total(Flow::Expense).amount, totals.expense())
                << stats::dayRangeText({from, to});
            // The two flows' counts together must equal the query's row count, so every entry the
            // query lists falls into exactly one flow.
            EXPECT_EQ(report.total(Flow::Income).count + report.total(Flow::Expense).count,
                      static_cast<std::int64_t>(query.rows.size()));
        }
    }
}

// A NaN amount must not disturb the ranking or the other figures, and a store with no file must
// give an incomplete, empty report.
TEST(Report, DamagedAmountsAndFilesLeaveAnOrderlyReport)
{
    Ledger ledger;
    ledger.add(2024, 3, 1, "支出", std::nan(""), "张三", "坏账");
    ledger.add(2024, 3, 2, "支出", 5, "张三", "餐饮");
    ledger.add(2024, 3, 3, "支出", 7, "张三", "交通");
    ledger.add(2024, 2, 3, "支出", 7, "张三", "交通");
    const stats::Report report = ledger.report(rangeRequest(day(2024, 3, 1), day(2024, 3, 31)));
    const auto& rows = report.view(ReportField::Category).rows(Flow::Expense);
    // Three expense categories: 7, then 5, then the one whose amount is NaN, which sorts after
    // every number.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(text::gbkToUtf8(rows[0].name), "交通");
    EXPECT_EQ(text::gbkToUtf8(rows[2].name), "坏账"); // no number: last
    // A total that is no number gives no shares; the changes stay where they can be computed.
    EXPECT_FALSE(rows[0].share.has_value());
    // The 7 in March against the 7 on February 3 gives exactly 0.0, since the March range's
    // previous period reaches back to January 30.
    EXPECT_EQ(rows[0].figures.change, 0.0);
    // The total is NaN because of the damaged amount, so its change is withheld.
    EXPECT_FALSE(report.total(Flow::Expense).change.has_value());

    // A default-constructed store that was never given a file; runReport must say the report is
    // incomplete and leave every row list empty.
    store::RecordStore closed;
    const stats::Report none = stats::runReport(closed, data::DataFile::Entry, rangeRequest(0, 1));
    EXPECT_FALSE(none.complete);
    EXPECT_TRUE(none.view(ReportField::Category).rows(Flow::Expense).empty());
}
