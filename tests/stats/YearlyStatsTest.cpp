// The yearly chart's figures: the year list, the monthly totals and the value axis.

#include "stats/YearlyStats.h"
#include "common/EntryFile.h"

#include <cmath>

using namespace lumo;
using stats::Series;

namespace {

std::array<double, 12> months(std::initializer_list<std::pair<int, double>> values)
{
    std::array<double, 12> a{};
    for (const auto& [month, v] : values)
        a[month - 1] = v;
    return a;
}

} // namespace

TEST(YearlyStats, YearsAreListedOnceInOrderOfFirstOccurrence)
{
    test::EntryFile file;
    EXPECT_TRUE(stats::entryYears(file.store, data::DataFile::Entry).empty());
    file.add(2014, 6, 1, "收入", 1);
    file.add(2013, 1, 1, "支出", 1);
    file.add(2014, 1, 1, "支出", 1);
    file.add(2114, 3, 1, "其他", 1);
    file.add(114, 3, 1, "收入", 1); // its text "114年" is the tail of "2114年", still a year of its own
    file.add(2013, 12, 31, "收入", 1);
    EXPECT_EQ(stats::entryYears(file.store, data::DataFile::Entry),
              (std::vector<int>{2014, 2013, 2114, 114}));
}

TEST(YearlyStats, TextsOfTheChart)
{
    EXPECT_EQ(stats::yearItemText(2014), "2014年");
    EXPECT_EQ(stats::yearOfItem("2014年"), 2014);
    EXPECT_EQ(stats::yearOfItem("114年"), 114);
    EXPECT_EQ(stats::yearOfItem("年"), std::nullopt);
    EXPECT_EQ(stats::chartTitle("2013年"), "2013年:收入支出统计");
    EXPECT_EQ(stats::chartTitle("2013年", "张三"), "2013年:收入支出统计（张三）");
    EXPECT_EQ(stats::preparedTitle(2026), "2026年:收入支出统计");
    EXPECT_EQ(stats::monthLabel(1), "1月");
    EXPECT_EQ(stats::monthLabel(12), "12月");
    EXPECT_EQ(stats::seriesName(Series::Income), "收入总数");
    EXPECT_EQ(stats::seriesName(Series::Expense), "支出总数");
    EXPECT_EQ(stats::seriesName(Series::Balance), "余额总数");
}

TEST(YearlyStats, OneIncomeInMarch)
{
    test::EntryFile file;
    file.add(2014, 3, 15, "收入", 500);
    const stats::YearlyTotals t = stats::yearlyTotals(file.store, data::DataFile::Entry, 2014);
    EXPECT_EQ(t.income, months({{3, 500}}));
    EXPECT_EQ(t.expense, months({}));
    for (int m = 0; m < 12; ++m)
        EXPECT_EQ(t.balance(m), m == 2 ? 500 : 0) << m;
}

TEST(YearlyStats, SumsByTypeAndMonthOfTheChosenYearOnly)
{
    test::EntryFile file;
    file.add(2014, 5, 1, "收入", 300);
    file.add(2014, 5, 31, "支出", 800);
    file.add(2013, 5, 10, "收入", 7000); // other years never count, whatever the month
    file.add(2015, 5, 10, "支出", 7000);
    file.add(2014, 5, 2, "其他", 40);  // neither income nor expense
    file.add(2014, 5, 2, "收入 ", 40); // not exactly the type text
    file.add(2014, 5, 2, "", 40);
    file.add(2014, 12, 31, "收入", 12000000); // large totals are not capped
    file.add(2014, 12, 1, "收入", 0.5);
    file.add(2014, 1, 1, "支出", 20.25);
    const stats::YearlyTotals t = stats::yearlyTotals(file.store, data::DataFile::Entry, 2014);
    EXPECT_EQ(t.income, months({{5, 300}, {12, 12000000.5}}));
    EXPECT_EQ(t.expense, months({{1, 20.25}, {5, 800}}));
    EXPECT_EQ(t.balance(4), -500); // a negative balance is kept
    EXPECT_EQ(t.balance(0), -20.25);
    EXPECT_EQ(t.value(Series::Balance, 11), 12000000.5);

    const stats::YearlyTotals none = stats::yearlyTotals(file.store, data::DataFile::Entry, 2016);
    EXPECT_EQ(none.income, months({}));
    EXPECT_EQ(none.expense, months({}));
}

// One person's year counts that person's entries only, the name compared byte for byte; everyone's
// year is the sum of all of them.
TEST(YearlyStats, APersonsYearCountsThatPersonsEntriesOnly)
{
    test::EntryFile file;
    file.add(2014, 5, 1, "收入", 300, "张三");
    file.add(2014, 5, 2, "支出", 80, "李四");
    file.add(2014, 6, 2, "支出", 20, "张三");
    file.add(2014, 6, 3, "支出", 7, "张三 "); // another name: a trailing blank
    file.add(2014, 6, 4, "支出", 5, "");
    const auto of = [&](std::optional<std::string> person) {
        return stats::yearlyTotals(file.store, data::DataFile::Entry, 2014, person);
    };
    const stats::YearlyTotals zhang = of(text::gbk("张三"));
    EXPECT_EQ(zhang.income, months({{5, 300}}));
    EXPECT_EQ(zhang.expense, months({{6, 20}}));
    EXPECT_EQ(of(text::gbk("李四")).expense, months({{5, 80}}));
    EXPECT_EQ(of(std::string()).expense, months({{6, 5}})) << "an empty name is a name too";
    EXPECT_EQ(of(text::gbk("王五")).income, months({}));
    const stats::YearlyTotals everyone = of(std::nullopt);
    EXPECT_EQ(everyone.income, months({{5, 300}}));
    EXPECT_EQ(everyone.expense, months({{5, 80}, {6, 32}}));
}

TEST(YearlyStats, ValueAxisSpansAllValuesWithRoundTicks)
{
    struct Case
    {
        std::array<double, 12> income;
        std::array<double, 12> expense;
        double min, max;
        int divisions;
        int decimals;
    };
    const Case cases[] = {
        // Nothing to draw: the designed 0 … 6000 in ten steps.
        {months({}), months({}), 0, 6000, 10, 0},
        {months({{3, 500}}), months({}), 0, 500, 10, 0},
        {months({{3, 510}}), months({}), 0, 600, 6, 0},
        {months({{3, 12000000}}), months({}), 0, 12000000, 6, 0},
        {months({{1, 9999}}), months({}), 0, 10000, 10, 0},
        // The balance goes below 0: the axis goes down with it.
        {months({{5, 300}}), months({{5, 800}}), -600, 800, 7, 0},
        {months({}), months({{2, 0.3}}), -0.3, 0.3, 6, 1},
        {months({{1, 25}}), months({{1, 1}}), 0, 25, 10, 1},
        {months({{1, 1}}), months({{1, 25}}), -25, 25, 10, 0},
        {months({{1, 2.3}}), months({}), 0, 2.5, 10, 2},
    };
    for (const Case& c : cases) {
        stats::YearlyTotals t;
        t.income = c.income;
        t.expense = c.expense;
        const stats::ValueAxis axis = stats::valueAxisFor(t);
        EXPECT_NEAR(axis.min, c.min, 1e-9) << c.max;
        EXPECT_NEAR(axis.max, c.max, 1e-9) << c.max;
        EXPECT_EQ(axis.divisions, c.divisions) << c.max;
        EXPECT_EQ(axis.decimals, c.decimals) << c.max;
        // Every value lies on the axis, and the ticks are whole multiples of the step.
        for (const Series s : {Series::Income, Series::Expense, Series::Balance})
            for (int m = 0; m < 12; ++m) {
                EXPECT_GE(t.value(s, m), axis.min - 1e-9);
                EXPECT_LE(t.value(s, m), axis.max + 1e-9);
            }
        const double ratio = axis.min / axis.step();
        EXPECT_NEAR(ratio, std::round(ratio), 1e-9) << c.max;
        EXPECT_LE(axis.divisions, 10);
    }
}
