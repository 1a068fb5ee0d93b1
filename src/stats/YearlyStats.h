#pragma once

#include "data/DataFiles.h"
#include "store/RecordStore.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumo::stats {

// The years of the entry file's dates (the data file given), each once, in the order in which
// they first occur in record order. Two years are the same only when their numbers are equal, so
// 2014 and 12014, or 114 and 2114, are both listed. The current file is left as it was.
std::vector<int> entryYears(store::RecordStore& store, data::DataFile file);

// The year selector's item for a year: its decimal digits followed by "年" (UTF-8).
std::string yearItemText(int year);
// The year named by the leading decimal digits of an item text ("2014年" gives 2014); nothing when
// the text does not start with a digit.
std::optional<int> yearOfItem(std::string_view itemText);
// The chart title for an item text: "2014年" gives "2014年:收入支出统计"; with a person's name
// (UTF-8) it follows in brackets: "2014年:收入支出统计（张三）".
std::string chartTitle(std::string_view itemText, std::string_view person = {});
// The chart title before any year is chosen, for the year of today.
std::string preparedTitle(int currentYear);

// The label of month 1 … 12: "1月" … "12月".
std::string monthLabel(int month);

// The three series, in the chart's order.
enum class Series
{
    Income = 0,
    Expense = 1,
    Balance = 2,
};
// "收入总数", "支出总数", "余额总数".
std::string seriesName(Series series);
// The axis title "月份" and the value unit "元".
std::string monthAxisTitle();
std::string valueUnit();

// The monthly totals of one year, index 0 for January. Values are kept as they are: a balance may
// be negative and no total is capped.
struct YearlyTotals
{
    std::array<double, 12> income{};
    std::array<double, 12> expense{};

    double balance(int monthIndex) const { return income[monthIndex] - expense[monthIndex]; }
    double value(Series series, int monthIndex) const;
};

// Income counts only entries typed exactly "收入", expense only those typed exactly "支出"; any
// other type counts in neither. With a person (GBK) only that person's entries count, the name
// compared byte for byte as the query compares it. One scan of the data file, the entry file; all
// zero when the file is not open, not an entry file or cannot be read. The current file is left as
// it was.
YearlyTotals yearlyTotals(store::RecordStore& store, data::DataFile file, int year,
                          const std::optional<std::string>& person = std::nullopt);

// The value axis of a chart: from min to max in `divisions` equal steps of round size.
struct ValueAxis
{
    double min = 0;
    double max = 6000;
    int divisions = 10;
    int decimals = 0; // digits after the point that the tick labels need

    double step() const { return (max - min) / divisions; }
};

// The axis before any values are drawn, and for a year without values: 0 to 6000 in ten steps.
ValueAxis defaultValueAxis();
// An axis that holds every value of the three series and 0, with ticks at multiples of 1, 2, 2.5
// or 5 times a power of ten: the smallest such step that covers the values in at most ten
// divisions.
ValueAxis valueAxisFor(const YearlyTotals& totals);

} // namespace lumo::stats
