#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace lumo::stats {

// The periods the analysis report offers. All but Range are seen from today and are whole calendar
// months or years.
enum class ReportPeriodKind
{
    ThisMonth,    // the calendar month of today
    LastMonth,    // the calendar month before it
    ThisYear,     // the calendar year of today
    LastYear,     // the year before it
    Last12Months, // the 12 calendar months ending with today's month, up to its last day
    Range,        // from one calendar day to another, both included
};

struct ReportPeriod
{
    ReportPeriodKind kind = ReportPeriodKind::ThisMonth;
    // The two days of a range, as day counts; only their calendar day counts.
    double from = 0;
    double to = 0;

    static ReportPeriod range(double from, double to) { return {ReportPeriodKind::Range, from, to}; }
};

// Calendar days as whole day counts (see store/OleDate.h), both included; empty when first > last.
struct DayRange
{
    std::int64_t first = 0;
    std::int64_t last = -1;

    bool empty() const { return first > last; }
    bool contains(std::int64_t day) const { return day >= first && day <= last; }
    std::int64_t length() const { return empty() ? 0 : last - first + 1; }
    bool operator==(const DayRange&) const = default;
};

// The calendar day a stored date falls on, as the store reads dates (clamped to the valid range,
// a damaged date on day 0); its time of day is ignored.
std::int64_t calendarDay(double days);

// A calendar month: the trend's months and their labels.
struct YearMonth
{
    int year = 1899;
    int month = 12;

    bool operator==(const YearMonth&) const = default;
};

inline constexpr int kTrendMonths = 12;

// The days a report looks at: the period, the previous period of the same length and the first
// days of the trend's twelve months and of the month after them.
struct ReportSpan
{
    DayRange current;
    // The previous calendar month of a month, the previous year of a year, the 12 months before
    // the last 12 months, and for a range the same number of days just before it.
    DayRange previous;
    // The 12 calendar months ending with the period's last month, oldest first.
    std::array<YearMonth, kTrendMonths> trendMonths{};
    std::array<std::int64_t, kTrendMonths + 1> trendStarts{};

    // The index of the trend month a calendar day falls in, or -1.
    int trendMonthOf(std::int64_t day) const;
};

// The span of a period seen from today (a day count; its time of day does not matter). A range
// whose start is after its end is empty, and so is its previous period; its trend ends with the
// month of its end.
ReportSpan reportSpan(const ReportPeriod& period, double today);

// "2024-03-01 至 2024-03-31" (UTF-8); "无" for an empty range.
std::string dayRangeText(const DayRange& days);
// "2024-03" for a trend month.
std::string yearMonthText(const YearMonth& month);

} // namespace lumo::stats
