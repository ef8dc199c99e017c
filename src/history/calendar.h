// The history's own calendar: every year 365 days, only the current year's
// 29 February counted, every multiple of 4 a leap year; 1 January 1993 is
// day 1. The firstDay stamps already on disk were made with it, so it must
// not be "corrected". Each step is computed in double precision and rounded
// to single; a step that leaves the single-precision range (or is not a
// number) is an overflow, code 6.
#pragma once

#include <array>
#include <optional>
#include <string>

namespace vantomir {

float DayNumber(float year, float month, float day);

struct CalendarDate {
  int year = 0;
  int month = 0;
  int day = 0;
  bool operator==(const CalendarDate&) const = default;
};

// The date whose day number this is; nullopt for a number that is not whole
// or lies outside the years 1 to 9999. A leap year's 31 December has the
// number of the next 1 January, which is the date given.
std::optional<CalendarDate> DateOfDayNumber(double number);

// "YYYY-MM-DD".
std::string FormatDate(const CalendarDate& date);

// The days of a month in this calendar: February has 29 in every year that
// is a multiple of 4.
int DaysInMonth(int year, int month);

// A month's English name, "January" to "December" for 1 to 12.
const char* MonthName(int month);

// Whether a year, month and day name a date of the years 1 to 9999, the
// 29th of February only in a multiple of 4: a header's date that can be
// shown as it stands.
bool IsCalendarDate(float year, int month, int day);

// A date of the years 1 to 9999 as YYYY-MM-DD.
std::array<char, 10> DateText(const CalendarDate& date);

// The date of a day number as YYYY-MM-DD, or "day N" of a number that is no
// date.
std::string DayText(double dayNumber);

}  // namespace vantomir
