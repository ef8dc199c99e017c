// A period against the one before it (PeriodBefore): the figures of both
// from the same read of the history, each row's rank in the one before, the
// key figures the page's head shows and the change of each, as the summary
// and the page lay them out.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "figures/periods.h"

namespace vantomir {

// What a period is compared with: the period before it and its figures
// (sums and rows, busiest first; nothing of its rows is new or quiet). Its
// reporting days are the days of it the series holds: none, and nothing is
// known of it.
struct Comparison {
  Period period;
  PeriodFigures figures;
  bool Known() const { return figures.reportingDays > 0; }
};

// Each row's rank in the period before (PeriodRow::rankBefore), by its key.
void RankAgainst(PeriodFigures* now, const PeriodFigures& before);

// The comparison of `now` with the period `before` tallies, its links joined
// already: `before` finished, and each row of `now` ranked against it.
Comparison CompareWith(PeriodFigures* now, PeriodTally& before);

// The key figures of a period: messages in and out, the areas with traffic,
// the links in and out, packet and archive bytes in, duplicates and bytes
// out.
struct KeyFigures {
  double messagesIn = 0;
  double messagesOut = 0;
  double areas = 0;
  double linksIn = 0;
  double linksOut = 0;
  double packetBytes = 0;
  double archiveBytes = 0;
  double dupes = 0;
  double bytesOut = 0;
};
KeyFigures KeyFiguresOf(const PeriodFigures& figures);

// How a figure changed from the period before: up or down by `percent` of
// what it was, the same, or new where it was none.
struct Change {
  enum class Way { kUp, kDown, kSame, kNew };
  Way way = Way::kSame;
  double percent = 0;
};
Change ChangeOf(double now, double before);

// The page's head: the period's name and days, its key figures, and the
// period before with its reporting days and key figures.
struct HeadFigures {
  std::string name;
  Period period;
  KeyFigures now;
  // The period before, where there is one, and its reporting days: with
  // none, no change is known.
  std::optional<Period> before;
  std::size_t beforeDays = 0;
  KeyFigures then;
};
HeadFigures WorkOutHead(std::string name, const PeriodFigures& now, const std::optional<Comparison>& before);

}  // namespace vantomir
