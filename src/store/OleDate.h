#pragma once

#include <string>

namespace lumo::store::ole {

// Date-times are day counts: day 0 is 30 December 1899 and the fraction is the time of day.
// For negative counts the whole part names the day and the fraction's size the time of day.

inline constexpr double kMinDay = -657434; // 1 January 100
inline constexpr double kMaxDay = 2958465; // 31 December 9999

struct CivilDateTime
{
    int year = 1899;
    int month = 12;
    int day = 30;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// The day count of midnight at the start of a calendar day (proleptic Gregorian).
double fromCivil(int year, int month, int day);
double fromCivil(const CivilDateTime& t);
// The calendar fields of a day count, clamped to the valid range; seconds are rounded.
CivilDateTime toCivil(double days);
// The calendar day a day count falls on, clamped to the valid range; the time of day is ignored
// (23:59:59.9 is still the same day).
CivilDateTime dateOf(double days);
// The clamp applied wherever a date-time is read from a record file.
double clampDays(double days);
// The local date and time of the system clock.
double now();
// "YYYY-MM-DD HH:MM:SS".
std::string isoText(double days);

} // namespace lumo::store::ole
