#include "history/calendar.h"

#include <cmath>

#include "base/arithmetic.h"
#include "base/failure.h"

namespace vantomir {

namespace {

constexpr double kDaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

float Step(double value) {
  if (std::isnan(value)) throw Failure{kOverflow};
  return ToSingle(value);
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

}  // namespace vantomir
