// The summary of a period, or of the whole history, as plain text for a
// statistics echo area (--summary=FILE, --post): the system's name, the
// period and its reporting days, the days the series does not hold, the
// busiest echo areas with messages in and out, share and average a day, the
// new and the quiet areas, the busiest links in and out, and the totals;
// the events of its days. Of a period compared with the one before it, each
// row's rank there and the totals' change in percent too.
//
// Every line is at most 79 characters and ends with CR LF, as the report's
// do. The texts of the log (tags and nodes) and the title are their bytes as
// given, in the log's code page, a control byte among them shown as "?";
// everything else is ASCII. No line begins with a text of the log, so that
// a tag never stands where a tosser looks for a kludge, a tear line or an
// origin line. The marks of a change are ASCII too, "+2", "-1", "=" or "new"
// of a rank and "+12.5%" of a total: code pages 437 and 866 have their
// triangles only among the control bytes, which a message's CHRS kludge
// leaves to ASCII and a reader would not see. Keys are never cut: a key too
// long for its column goes on a line of its own, the numbers on the next.
// Numbers are never cut either: a row whose numbers leave its key too little
// room has each on a line of its own. Every number within a single's range
// is shown in full, with commas between groups of three digits; one beyond
// it, which only damage makes, in scientific form to seven digits.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "figures/comparison.h"
#include "figures/periods.h"
#include "history/calendar.h"

namespace vantomir {

inline constexpr std::size_t kSummaryWidth = 79;
inline constexpr std::size_t kSummaryTop = 20;

struct SummaryRequest {
  std::string title;  // --title=TEXT; empty: none
  // The rows of each table, and the most areas each list of new and quiet
  // ones names before it counts the rest.
  std::size_t top = kSummaryTop;
  // What the figures are of: the whole history, the last `days` days, or a
  // month (whose dates are shown as the month has them: the history's
  // calendar gives a leap year's 31 December the number of 1 January).
  enum class Span { kWholeHistory, kLastDays, kMonth } span = Span::kWholeHistory;
  std::size_t days = 0;
  std::pair<int, int> month{0, 0};  // year, month
  // The series' last day: a period that runs past it says so.
  std::optional<float> seriesLast;
  // The whole history's first day as the header of ESTATS.DAT has it, when
  // that is a date.
  std::optional<CalendarDate> firstReportingDate;
};

// `before`: the period before a period's, which its ranks and totals are
// compared with.
std::string Summary(const PeriodFigures& figures, const SummaryRequest& request, const Comparison* before = nullptr);

}  // namespace vantomir
