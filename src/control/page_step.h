// The web page of a run, asked for by --html=FILE.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "control/run_state.h"
#include "control/switches.h"
#include "figures/history_figures.h"
#include "page/html_page.h"
#include "platform/clock.h"

namespace vantomir {

// The page's period figures, to be handed the series' days as the history
// is read at the start of the run, and finished by WritePage; `zone`, the
// node's, as NodeZone tells it.
std::unique_ptr<FiguresWork> MakePageFigures(const Options& options, std::optional<int> zone);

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
  // The period's figures as far as the start's walk took them, and the day
  // the run merged (none when it merged none), which follows the walked ones.
  FiguresWork* figures = nullptr;
  const SeriesDayView* added = nullptr;
  WallTime (*clock)() = ReadWallClock;
};

// After the history step: the page of what the report holds, or of the
// period the options choose, written piece by piece beside `file` and
// renamed over it, so that a reader never sees half a page.
void WritePage(FileSystem& fs, const std::string& file, const PageSources& sources);

}  // namespace vantomir
