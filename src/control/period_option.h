// The period that --days=N or --month=YYYY-MM chooses of the day series,
// with the line that refuses one the series does not reach; the export, the
// page, the summary and the post all choose it here, before any output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "control/switches.h"
#include "figures/periods.h"
#include "history/day_series.h"
#include "platform/file_system.h"

namespace vantomir {

// What the options choose: no period without --days or --month; the last N
// days that end with the last merged day; a month of the calendar.
struct PeriodChoice {
  std::optional<Period> period;
  std::string name;   // "The last 7 days", "December 2024"
  std::string error;  // the line for standard error; empty when sound
};

// `span`: the days of the series whose numbers are known; `seriesEmpty`
// when it holds no day at all.
PeriodChoice ChoosePeriod(const Options& options, const std::optional<SeriesSpan>& span, bool seriesEmpty);

// The span of the committed series (its first `committed` bytes of
// VANTOMIR.DAY), read without keeping its rows; `empty` tells whether it
// holds any day.
std::optional<SeriesSpan> ReadSeriesSpan(FileSystem& fs, const SeriesCommit& committed, bool* empty);

// The same pass, with the days damage lost and the series' last day (NaN
// when there is none or it is not known); a series whose end is lost has no
// last day for --days to end with.
struct SeriesOutline {
  std::optional<SeriesSpan> span;
  bool empty = true;
  std::size_t lostDays = 0;
  float lastDay = std::numeric_limits<float>::quiet_NaN();
  SeriesDamage damage;
};
SeriesOutline ReadSeriesOutline(FileSystem& fs, const SeriesCommit& committed);

}  // namespace vantomir
