#include "store/OleDate.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace lumo::store::ole {
namespace {

// Days from 1970-01-01 to a civil date, and back (Gregorian, valid far beyond the years 100-9999).
long long daysFromCivil(long long y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

void civilFromDays(long long z, int& year, int& month, int& day)
{
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long y = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(y + (month <= 2));
}

// 1899-12-30 counted from 1970-01-01.
const long long kEpochOffset = daysFromCivil(1899, 12, 30);

} // namespace

double fromCivil(int year, int month, int day)
{
    return static_cast<double>(daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) -
                               kEpochOffset);
}

double fromCivil(const CivilDateTime& t)
{
    const double base = fromCivil(t.year, t.month, t.day);
    const double frac = (t.hour * 3600.0 + t.minute * 60.0 + t.second) / 86400.0;
    return base >= 0 ? base + frac : base - frac;
}

double clampDays(double days)
{
    if (std::isnan(days)) return 0;
    if (days < kMinDay) return kMinDay;
    if (days > kMaxDay) return kMaxDay;
    return days;
}

CivilDateTime toCivil(double days)
{
    days = clampDays(days);
    double whole = std::trunc(days);
    long long secs = std::llround(std::fabs(days - whole) * 86400.0);
    if (secs >= 86400) { // rounding reached the next day
        secs -= 86400;
        whole += days >= 0 ? 1 : -1;
    }
    CivilDateTime t;
    civilFromDays(static_cast<long long>(whole) + kEpochOffset, t.year, t.month, t.day);
    t.hour = static_cast<int>(secs / 3600);
    t.minute = static_cast<int>(secs / 60 % 60);
    t.second = static_cast<int>(secs % 60);
    return t;
}

CivilDateTime dateOf(double days)
{
    CivilDateTime t;
    civilFromDays(static_cast<long long>(std::trunc(clampDays(days))) + kEpochOffset, t.year, t.month, t.day);
    return t;
}

double now()
{
    const std::time_t t = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &t);
#else
    localtime_r(&t, &local);
#endif
    return fromCivil(
        {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec});
}

std::string isoText(double days)
{
    const CivilDateTime t = toCivil(days);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return buf;
}

} // namespace lumo::store::ole
