/*
 * Turns a report period and today's day count into the day ranges a report reads: the current
 * period, a previous period for comparison, and the trend's twelve months with their first days.
 * All month stepping goes through one running month index, year times 12 plus month minus 1, so
 * steps across year ends and before year 0 carry correctly. Day numbers come from
 * store::ole::fromCivil, so month lengths and leap years follow it. Day ranges and months are also
 * formatted as text.
 */
#include "stats/ReportPeriod.h"

#include "ledger/AmountText.h"
#include "store/OleDate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace lumo::stats {
namespace {

std::int64_t firstDayOf(int year, int month)
{
    return static_cast<std::int64_t>(store::ole::fromCivil(year, month, 1));
}

YearMonth monthsAfter(YearMonth m, int count)
{
    // For example, March 2024 stepped by -3 gives index 24287, which is December 2023.
    const long long index = static_cast<long long>(m.year) * 12 + (m.month - 1) + count;
    // Floor division, so negative indices still carry. Index -1 gives year -1 and month 12, where
    // truncating division would give year 0.
    const long long year = index >= 0 ? index / 12 : (index - 11) / 12;
    return {static_cast<int>(year), static_cast<int>(index - year * 12) + 1};
}

// The days from the first day of `first` to the last day of the month `count` - 1 months later.
DayRange months(YearMonth first, int count)
{
    const YearMonth end = monthsAfter(first, count);
    // The last day is the day before the first of the month after the span. February 2024 taken
    // alone ends on the day before 1 March, so leap days need no special case.
    return {firstDayOf(first.year, first.month), firstDayOf(end.year, end.month) - 1};
}

} // namespace

std::int64_t calendarDay(double days)
{
    // Clamping comes first, then truncation drops the time of day.
    return static_cast<std::int64_t>(std::trunc(store::ole::clampDays(days)));
}

int ReportSpan::trendMonthOf(std::int64_t day) const
{
    // trendStarts holds 13 first days, the last being that of the month after the trend, so every
    // day in [front, back) lies in one trend month.
    if (day < trendStarts.front() || day >= trendStarts.back()) return -1;
    // upper_bound finds the first start after the day, and the month before it holds the day, so a
    // month's first day maps to that month and not to the one before.
    const auto next = std::upper_bound(trendStarts.begin(), trendStarts.end(), day);
    return static_cast<int>(next - trendStarts.begin()) - 1;
}

ReportSpan reportSpan(const ReportPeriod& period, double today)
{
    const store::ole::CivilDateTime t = store::ole::dateOf(today);
    const YearMonth thisMonth{t.year, t.month};
    ReportSpan span;
    switch (period.kind) {
    case ReportPeriodKind::ThisMonth:
    case ReportPeriodKind::LastMonth: {
        const YearMonth month =
            period.kind == ReportPeriodKind::ThisMonth ? thisMonth : monthsAfter(thisMonth, -1);
        span.current = months(month, 1);
        span.previous = months(monthsAfter(month, -1), 1);
        break;
    }
    case ReportPeriodKind::ThisYear:
    case ReportPeriodKind::LastYear: {
        const int year = period.kind == ReportPeriodKind::ThisYear ? t.year : t.year - 1;
        span.current = months({year, 1}, 12);
        span.previous = months({year - 1, 1}, 12);
        break;
    }
    case ReportPeriodKind::Last12Months: {
        const YearMonth first = monthsAfter(thisMonth, -11);
        span.current = months(first, 12);
        span.previous = months(monthsAfter(first, -12), 12);
        break;
    }
    case ReportPeriodKind::Range: {
        span.current = {calendarDay(period.from), calendarDay(period.to)};
        // The previous range has the same length and ends the day before the current one. For
        // example, days 100 to 109 give 90 to 99.
        const std::int64_t length = span.current.length();
        span.previous =
            length == 0 ? DayRange{} : DayRange{span.current.first - length, span.current.first - 1};
        break;
    }
    }
    // The trend ends with the month of the period's last day; an empty range names it by its end.
    const store::ole::CivilDateTime last = store::ole::dateOf(static_cast<double>(
        period.kind == ReportPeriodKind::Range ? calendarDay(period.to) : span.current.last));
    const YearMonth firstTrendMonth = monthsAfter({last.year, last.month}, -(kTrendMonths - 1));
    // The extra last step stores only the first day of the month after the trend, which closes the
    // twelfth month's range in trendStarts.
    for (int i = 0; i <= kTrendMonths; ++i) {
        const YearMonth m = monthsAfter(firstTrendMonth, i);
        if (i < kTrendMonths) span.trendMonths[static_cast<std::size_t>(i)] = m;
        span.trendStarts[static_cast<std::size_t>(i)] = firstDayOf(m.year, m.month);
    }
    return span;
}

std::string dayRangeText(const DayRange& days)
{
    if (days.empty()) return "无";
    return ledger::entryDateText(static_cast<double>(days.first)) + " 至 " +
           ledger::entryDateText(static_cast<double>(days.last));
}

std::string yearMonthText(const YearMonth& month)
{
    char text[32];
    // The month is padded to two digits: {2024, 3} gives "2024-03".
    std::snprintf(text, sizeof text, "%d-%02d", month.year, month.month);
    return text;
}

} // namespace lumo::stats
