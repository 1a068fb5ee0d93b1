// The three period views: which entries each lists, and their totals.

#include "stats/PeriodView.h"
#include "common/EntryFile.h"
#include "ledger/AmountText.h"
#include "ledger/ListState.h"
#include "stats/Query.h"
#include "stats/YearlyStats.h"

using namespace lumo;
using stats::Period;
using stats::PeriodFilter;
using store::ole::fromCivil;

namespace {

struct Ymd
{
    int y, m, d;
};

} // namespace

TEST(PeriodView, FiltersAroundYearEnds)
{
    struct Case
    {
        Ymd today;
        Period period;
        std::vector<Ymd> shown;
        std::vector<Ymd> hidden;
    };
    const Case cases[] = {
        {{2015, 1, 15},
         Period::ThisMonth,
         {{2015, 1, 1}, {2015, 1, 31}},
         {{2014, 1, 15}, {2014, 12, 31}, {2015, 2, 1}}},
        {{2015, 1, 15},
         Period::LastThreeMonths,
         {{2014, 11, 1}, {2014, 12, 31}, {2015, 1, 20}, {2015, 3, 1}, {2016, 1, 1}},
         {{2014, 10, 31}, {2013, 12, 1}}},
        {{2015, 2, 28}, Period::LastThreeMonths, {{2014, 12, 1}, {2015, 2, 1}}, {{2014, 11, 30}}},
        {{2015, 3, 1}, Period::LastThreeMonths, {{2015, 1, 1}, {2015, 3, 31}}, {{2014, 12, 31}}},
        {{2014, 12, 31}, Period::LastThreeMonths, {{2014, 10, 1}, {2015, 1, 1}}, {{2014, 9, 30}}},
        {{2014, 5, 10}, Period::LastThreeMonths, {{2014, 3, 1}, {2020, 1, 1}}, {{2014, 2, 28}}},
        {{2014, 12, 31}, Period::ThisMonth, {{2014, 12, 1}}, {{2013, 12, 31}, {2015, 12, 1}}},
        {{2014, 5, 10}, Period::All, {{100, 1, 1}, {9999, 12, 31}}, {}},
    };
    for (const Case& c : cases) {
        // A time of day late in the evening must not move today or an entry to the next day.
        const PeriodFilter filter(c.period, fromCivil(c.today.y, c.today.m, c.today.d) + 0.99999);
        for (const Ymd& d : c.shown)
            EXPECT_TRUE(filter.accepts(fromCivil(d.y, d.m, d.d) + 0.99999))
                << c.today.y << "-" << c.today.m << " shows " << d.y << "-" << d.m << "-" << d.d;
        for (const Ymd& d : c.hidden)
            EXPECT_FALSE(filter.accepts(fromCivil(d.y, d.m, d.d)))
                << c.today.y << "-" << c.today.m << " hides " << d.y << "-" << d.m << "-" << d.d;
    }
}

TEST(PeriodView, CaptionsNameThePeriod)
{
    EXPECT_EQ(stats::periodCaption(Period::ThisMonth), "当月统计");
    EXPECT_EQ(stats::periodCaption(Period::LastThreeMonths), "最近三月统计");
    EXPECT_EQ(stats::periodCaption(Period::All), "全部记录统计");
}

TEST(PeriodView, ListsAndCountsTheEntriesOfThePeriod)
{
    test::EntryFile file;
    file.add(2015, 1, 3, "收入", 5000, "张三", "工资", "公司", "一月");
    file.add(2014, 12, 30, "支出", 100.5);
    file.add(2015, 1, 9, "支出", 1234.5, "李四", "交通", "", "");
    file.add(2015, 1, 10, "其他", 10); // neither income nor expense: counted as expense
    file.add(2015, 1, 11, "", 1);
    const double today = fromCivil(2015, 1, 20);

    const stats::ViewResult month =
        stats::runView(file.store, data::DataFile::Entry, Period::ThisMonth, today);
    ASSERT_EQ(month.rows.size(), 4u);
    EXPECT_EQ(month.rows[0].rowData, 1);
    EXPECT_EQ(month.rows[1].rowData, 3);
    EXPECT_EQ(month.rows[0].cells,
              (lumo::ledger::Cells::Texts{"2015-01-03", text::gbk("张三"), text::gbk("收入"), "5,000.00",
                                          text::gbk("工资"), text::gbk("公司"), text::gbk("一月")}));
    EXPECT_EQ(month.rows[1].cells[3], "1,234.50");
    EXPECT_FALSE(month.rows[0].checked);
    EXPECT_DOUBLE_EQ(ledger::totalsOf(month.rows).income(), 5000);
    EXPECT_DOUBLE_EQ(ledger::totalsOf(month.rows).expense(), 1245.5);
    EXPECT_DOUBLE_EQ(ledger::totalsOf(month.rows).balance(), 3754.5);
    // The same pass counts every entry of the file for the status bar, listed or not.
    EXPECT_EQ(month.status, ledger::StatusTotals::of(file.store, data::DataFile::Entry));
    EXPECT_EQ(month.status.count, 5);

    const stats::ViewResult all = stats::runView(file.store, data::DataFile::Entry, Period::All, today);
    EXPECT_EQ(all.rows.size(), 5u);
    EXPECT_DOUBLE_EQ(ledger::totalsOf(all.rows).expense(), 1346);
    EXPECT_EQ(ledger::totalText(ledger::totalsOf(all.rows).balance()), "3,654");
}

TEST(PeriodView, AnEmptyFileGivesNoRowsAndZeroTotals)
{
    test::EntryFile file;
    const stats::ViewResult r =
        stats::runView(file.store, data::DataFile::Entry, Period::All, fromCivil(2015, 1, 1));
    EXPECT_TRUE(r.rows.empty());
    EXPECT_EQ(ledger::totalText(ledger::totalsOf(r.rows).income()), "0");
    EXPECT_EQ(ledger::totalText(ledger::totalsOf(r.rows).balance()), "0");
}

// Every reader of the entry file reads it whichever file another part of the program made
// current, and leaves that file current.
TEST(PeriodView, ReadersReadTheEntryFileWhicheverFileIsCurrent)
{
    test::EntryFile file;
    file.add(2014, 3, 1, "收入", 500);
    file.add(2015, 1, 9, "支出", 20);
    ASSERT_TRUE(data::createIfMissing(file.store, file.run.str(), data::DataFile::Category));
    ASSERT_TRUE(data::openDataFile(file.store, file.run.str(), data::DataFile::Category));
    store::RecordFile* category = file.store.current();

    EXPECT_EQ(
        stats::runView(file.store, data::DataFile::Entry, Period::All, fromCivil(2015, 1, 20)).rows.size(),
        2u);
    stats::QueryConditions all;
    all.from = fromCivil(2014, 1, 1);
    all.to = fromCivil(2015, 12, 31);
    EXPECT_EQ(stats::runQuery(file.store, data::DataFile::Entry, all).rows.size(), 2u);
    EXPECT_EQ(stats::entryYears(file.store, data::DataFile::Entry), (std::vector<int>{2014, 2015}));
    EXPECT_DOUBLE_EQ(stats::yearlyTotals(file.store, data::DataFile::Entry, 2014).income[2], 500);
    EXPECT_EQ(file.store.current(), category);

    // The category file is no entry file: nothing is read from it.
    EXPECT_TRUE(stats::runView(file.store, data::DataFile::Category, Period::All, 0).rows.empty());
    EXPECT_TRUE(stats::entryYears(file.store, data::DataFile::Category).empty());
    // Without the entry file open there is nothing to read.
    file.store.close(data::selectName(data::DataFile::Entry));
    EXPECT_TRUE(stats::runView(file.store, data::DataFile::Entry, Period::All, 0).rows.empty());
    EXPECT_TRUE(stats::runQuery(file.store, data::DataFile::Entry, all).rows.empty());
    EXPECT_EQ(file.store.current(), category);
}

// A caller with a row limit (an export into a sheet of limited size) learns of a longer list as
// soon as one row too many is found, and the rest of the file is not read; a list within the limit
// comes whole.
TEST(PeriodView, ARowLimitStopsTheScanAtTheFirstRowTooMany)
{
    test::EntryFile file;
    for (int day = 1; day <= 9; ++day)
        file.add(2015, 1, day, "支出", day);
    file.add(2014, 6, 1, "支出", 100);
    const double today = fromCivil(2015, 1, 20);
    const auto all = stats::runView(file.store, data::DataFile::Entry, Period::All, today, 4);
    EXPECT_TRUE(all.overLimit);
    EXPECT_EQ(all.rows.size(), 5u);
    EXPECT_EQ(all.status.count, 5) << "the scan stopped at the fifth record";
    const auto month = stats::runView(file.store, data::DataFile::Entry, Period::ThisMonth, today, 9);
    EXPECT_FALSE(month.overLimit);
    EXPECT_EQ(month.rows.size(), 9u);
    EXPECT_EQ(month.status.count, 10);
    stats::QueryConditions june;
    june.from = fromCivil(2014, 6, 1);
    june.to = fromCivil(2014, 6, 30);
    const auto found = stats::runQuery(file.store, data::DataFile::Entry, june, 1);
    EXPECT_FALSE(found.overLimit);
    EXPECT_EQ(found.rows.size(), 1u);
}
