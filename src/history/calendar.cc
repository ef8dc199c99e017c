#include "history/calendar.h"

#include <cmath>
#include <utility>

#include "base/arithmetic.h"
#include "base/failure.h"

namespace vantomir {

namespace {

constexpr double kDaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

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

std::string FormatDate(const CalendarDate& date) {
  std::string text;
  for (const auto& [value, width] : {std::pair{date.year, 4}, std::pair{date.month, 2}, std::pair{date.day, 2}}) {
    if (!text.empty()) text.push_back('-');
    const std::string digits = std::to_string(value);
    text.append(digits.size() < static_cast<std::size_t>(width) ? width - digits.size() : 0, '0');
    text += digits;
  }
  return text;
}

int DaysInMonth(int year, int month) {
  static constexpr int kLength[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return kLength[month - 1] + (month == 2 && year % 4 == 0 ? 1 : 0);
}

}  // namespace vantomir
