// The period that --days=N or --month=YYYY-MM chooses, against the days the
// day series holds: a period the series does not reach is an error of the
// command line, told in one line before anything is touched.
#pragma once

#include <optional>
#include <string>

#include "control/switches.h"
#include "figures/periods.h"

namespace vantomir {

struct PeriodChoice {
  std::optional<Period> period;  // none when no period is asked for
  std::string error;             // the line for standard error; empty when sound
};

// `series`: the series' first and last days, none when it holds no numbered
// day.
PeriodChoice ChoosePeriod(const Options& options, const std::optional<SeriesDays>& series);

// The first and last days of the committed series (its first `committed`
// bytes of VANTOMIR.DAY), read without its rows.
std::optional<SeriesDays> ReadSeriesDays(FileSystem& fs, std::uint64_t committed);

}  // namespace vantomir
