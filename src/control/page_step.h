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

// Every name the run reads, writes or may leave behind in its directory.
std::vector<std::string> OwnNames();

// Why FILE cannot take an output replaced whole, the page or the summary,
// or empty when it can: it must not be, once links, "." and ".." are
// resolved, one of the run's own files in this directory (vantomir.ini
// among them) or a temporary name of one, nor a directory, a device or a
// FIFO, and its directory must exist and be writable. Asked before any file
// is opened, so that a refused output leaves every file as it was.
std::string RefuseOutputTarget(FileSystem& fs, const std::string& file);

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
