#include "history/calendar.h"

#include <cmath>
#include <utility>

#include "base/arithmetic.h"
#include "base/failure.h"

namespace vantomir {

namespace {

constexpr double kDaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
constexpr int kMonthLength[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

float Step(double value) {
  if (!FitsSingle(value)) throw Failure{kOverflow, "a date whose day number is beyond single precision"};
  return static_cast<float>(value);
}

}  // namespace

float DayNumber(float year, float month, float day) {
  float n = Step(static_cast<double>(year) * 365.0 - 727445.0);
  for (int m = 1; m <= 12; ++m) {
    if (month == static_cast<float>(m)) {
      n = Step(static_cast<double>(n) + kDaysBefore[m - 1]);
      break;
    }
  }
  if (month > 2 && std::fmod(RoundHalfEven(year), 4.0) == 0) n = Step(static_cast<double>(n) + 1.0);
  return Step(static_cast<double>(n) + static_cast<double>(day));
}

std::optional<CalendarDate> DateOfDayNumber(double number) {
  if (!std::isfinite(number) || std::trunc(number) != number) return std::nullopt;
  // Year Y holds the 365 numbers from Y * 365 - 727444 on; a leap year's
  // 31 December would be one more, the next year's first.
  const double year = std::floor((number + 727444.0) / 365.0);
  if (year < 1 || year > 9999) return std::nullopt;
  const int y = static_cast<int>(year);
  int dayOfYear = static_cast<int>(number - (year * 365.0 - 727445.0));
  if (std::fmod(year, 4.0) == 0 && dayOfYear >= 60) {
    if (dayOfYear == 60) return CalendarDate{y, 2, 29};
    --dayOfYear;
  }
  int month = 12;
  while (kDaysBefore[month - 1] >= dayOfYear) --month;
  return CalendarDate{y, month, dayOfYear - static_cast<int>(kDaysBefore[month - 1])};
}

const char* MonthName(int month) {
  static constexpr const char* kNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                             "July",    "August",   "September", "October", "November", "December"};
  return kNames[month - 1];
}

int DaysInMonth(int year, int month) { return kMonthLength[month - 1] - (month == 2 && year % 4 != 0 ? 1 : 0); }

bool IsCalendarDate(float year, int month, int day) {
  if (!(year >= 1 && year <= 9999) || std::trunc(year) != year || month < 1 || month > 12) return false;
  return day >= 1 && day <= kMonthLength[month - 1] && (month != 2 || day < 29 || std::fmod(year, 4.0f) == 0);
}

std::array<char, 10> DateText(const CalendarDate& date) {
  std::array<char, 10> text{};
  auto put = [&](std::size_t at, int value, std::size_t width) {
    for (std::size_t i = width; i-- > 0; value /= 10) text[at + i] = static_cast<char>('0' + value % 10);
  };
  put(0, date.year, 4);
  text[4] = '-';
  put(5, date.month, 2);
  text[7] = '-';
  put(8, date.day, 2);
  return text;
}

std::string DayText(double dayNumber) {
  if (const std::optional<CalendarDate> date = DateOfDayNumber(dayNumber)) {
    const std::array<char, 10> text = DateText(*date);
    return std::string(text.data(), text.size());
  }
  return "day " + std::to_string(static_cast<long long>(dayNumber));
}

std::string FormatDate(const CalendarDate& date) {
  const std::array<char, 10> text = DateText(date);
  return std::string(text.data(), text.size());
}

}  // namespace vantomir
