// The web page of a run, asked for by --html=FILE.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "control/run_state.h"
#include "control/switches.h"
#include "page/html_page.h"

namespace vantomir {

// The host's clock and time zone now, as the page shows when it was made.
PageTime ReadClock();

// What the page lays out: the run's products, as the steps made them, and
// the options that shape it.
struct PageSources {
  const ReportSwitches& switches;
  const LogRead& read;
  const TodayFigures& today;
  const std::array<EventLines, 4>& events;
  const std::optional<ToDate>& toDate;
  // The history as committed: its files, and the day series' length and
  // days (seriesTotals, with the day just added).
  const History& history;
  const Options& options;  // --title, --top, --charset and the period
  PageTime (*clock)() = ReadClock;
};

// After the history step: the page of what the report holds, or of the
// period the options choose, written piece by piece beside `file` and
// renamed over it, so that a reader never sees half a page.
void WritePage(FileSystem& fs, const std::string& file, const PageSources& sources);

}  // namespace vantomir
