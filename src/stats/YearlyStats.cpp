#include "stats/YearlyStats.h"

#include "data/Patience.h"
#include "data/UseFile.h"
#include "ledger/EntryRecord.h"
#include "store/OleDate.h"
#include "text/GbkCodec.h"

#include <algorithm>
#include <cmath>

namespace lumo::stats {

std::vector<int> entryYears(store::RecordStore& store, data::DataFile file)
{
    std::vector<int> years;
    const data::UseFile use(store, file);
    const auto fields = use ? ledger::EntryFields::of(*store.current()) : std::nullopt;
    if (!fields) return years;
    data::PatientStore(store).scan([&](const store::RecordView& r) {
        const int year = store::ole::dateOf(r.field(fields->date).toDouble()).year;
        // Few distinct years: a linear look-up keeps the first-occurrence order simply.
        if (std::find(years.begin(), years.end(), year) == years.end()) years.push_back(year);
        return true;
    });
    return years;
}

std::string yearItemText(int year)
{
    return std::to_string(year) + "年";
}

std::optional<int> yearOfItem(std::string_view itemText)
{
    int year = 0;
    std::size_t digits = 0;
    for (; digits < itemText.size() && itemText[digits] >= '0' && itemText[digits] <= '9'; ++digits) {
        if (year > 99999999) return std::nullopt; // no calendar year has this many digits
        year = year * 10 + (itemText[digits] - '0');
    }
    if (digits == 0) return std::nullopt;
    return year;
}

std::string chartTitle(std::string_view itemText, std::string_view person)
{
    std::string title = std::string(itemText) + ":收入支出统计";
    if (!person.empty()) title += "（" + std::string(person) + "）";
    return title;
}

std::string preparedTitle(int currentYear)
{
    return chartTitle(yearItemText(currentYear));
}

std::string monthLabel(int month)
{
    return std::to_string(month) + "月";
}

std::string seriesName(Series series)
{
    switch (series) {
    case Series::Income: return "收入总数";
    case Series::Expense: return "支出总数";
    case Series::Balance: return "余额总数";
    }
    return {};
}

std::string monthAxisTitle()
{
    return "月份";
}

std::string valueUnit()
{
    return "元";
}

double YearlyTotals::value(Series series, int monthIndex) const
{
    switch (series) {
    case Series::Income: return income[monthIndex];
    case Series::Expense: return expense[monthIndex];
    case Series::Balance: return balance(monthIndex);
    }
    return 0;
}

YearlyTotals yearlyTotals(store::RecordStore& store, data::DataFile file, int year,
                          const std::optional<std::string>& person)
{
    YearlyTotals totals;
    const data::UseFile use(store, file);
    const auto fields = use ? ledger::EntryFields::of(*store.current()) : std::nullopt;
    if (!fields) return totals;
    static const std::string expenseType = text::gbk("支出");
    // Every record adds to at most one of the 24 sums, in record order, so each sum equals the
    // conditional sum over the whole file for its type and month.
    data::PatientStore(store).scan([&](const store::RecordView& r) {
        const store::ole::CivilDateTime d = store::ole::dateOf(r.field(fields->date).toDouble());
        if (d.year != year) return true;
        if (person && r.field(fields->person).text() != *person) return true;
        const std::string type = r.field(fields->type).text();
        std::array<double, 12>* series = type == ledger::incomeType() ? &totals.income
                                         : type == expenseType        ? &totals.expense
                                                                      : nullptr;
        if (series) (*series)[d.month - 1] += r.field(fields->amount).toDouble();
        return true;
    });
    return totals;
}

ValueAxis defaultValueAxis()
{
    return {};
}

ValueAxis valueAxisFor(const YearlyTotals& totals)
{
    double lo = 0;
    double hi = 0;
    for (const Series s : {Series::Income, Series::Expense, Series::Balance})
        for (int m = 0; m < 12; ++m) {
            lo = std::min(lo, totals.value(s, m));
            hi = std::max(hi, totals.value(s, m));
        }
    const double span = hi - lo;
    if (!(span > 0) || !std::isfinite(span)) return defaultValueAxis();

    // Try the round steps from a tenth of the span upwards; the first that needs no more than ten
    // divisions wins. A small tolerance keeps values that are multiples of the step from adding a
    // division through rounding.
    const int exponent = static_cast<int>(std::floor(std::log10(span / 10)));
    for (int k = exponent; k <= exponent + 2; ++k)
        for (const double mantissa : {1.0, 2.0, 2.5, 5.0}) {
            const double step = mantissa * std::pow(10.0, k);
            const double top = std::ceil(hi / step - 1e-9);
            const double bottom = std::floor(lo / step + 1e-9);
            const double divisions = top - bottom;
            if (divisions > 10) continue;
            ValueAxis axis;
            axis.min = bottom * step;
            axis.max = top * step;
            axis.divisions = static_cast<int>(divisions);
            axis.decimals = std::max(0, -k + (mantissa == 2.5 ? 1 : 0));
            return axis;
        }
    return defaultValueAxis(); // not reached: a step of twenty times a tenth of the span fits
}

} // namespace lumo::stats
