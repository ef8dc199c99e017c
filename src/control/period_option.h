// The period that --days=N or --month=YYYY-MM chooses of the day series,
// with the line that refuses one the series does not reach.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "control/switches.h"
#include "figures/periods.h"
#include "tables/tables.h"

namespace vantomir {

// The days of the series a period is chosen against, of those whose number
// is known: the lowest, the highest, and the last merged (the last in the
// file).
struct SeriesSpan {
  float first = 0;
  float latest = 0;
  float lastMerged = 0;
};
// None when the series holds no day whose number is known.
std::optional<SeriesSpan> SpanOfSeries(const std::vector<DayTotals>& series);

// What the options choose: no period without --days or --month; the last N
// days that end with the last merged day; a month of the calendar. A
// period of which the series holds no day is refused with one line for
// standard error.
struct PeriodChoice {
  std::optional<Period> period;
  std::string name;  // "The last 7 days", "December 2024"
  std::string error;
};
PeriodChoice ChoosePeriod(const Options& options, const std::vector<DayTotals>& series);

}  // namespace vantomir
