// The steps after the read of the log: the day's files and "TODAY'S" part,
// the history's merge and "TO DATE" part, and the clean-up, with what each
// shows on the screen.
#pragma once

#include <array>
#include <optional>

#include "control/run_state.h"

namespace vantomir {

void ShowTitle(Console& screen);

// The day's tables in key order, written as the current-day files.
DayFiles WriteDayFiles(FileSystem& fs, Console& screen, DayTables& day);

// The "TODAY'S" part as the switches select it, of a log of `kind`; with
// `keepEvents`, the event lines its boxes copy, for the page.
std::array<EventLines, 4> WriteToday(FileSystem& fs, Console& screen, OpenFiles& open, const ReportSwitches& on,
                                     const DayTables& day, const TodayFigures& today, bool keepEvents,
                                     LogKind kind = LogKind::kKeldo);

// The number of the day a read holds for the series: none for a log
// without a BEGIN line, NaN for a date that does not fit, whose day still
// counts.
std::optional<float> SeriesDayOf(const LogRead& read);

// The day merged into `history` and committed (`committed` turns true at
// the commit point); with the totals on, the history reloaded and its
// "TO DATE" part worked out and written whole, or not at all; then the
// report's closing lines.
std::optional<ToDate> RunHistoryStep(FileSystem& fs, Console& screen, OutFile& report, const ReportSwitches& on,
                                     const LogRead& read, const DayFiles& dayFiles, History* history, bool* committed);

// All files closed, the work files deleted.
void CleanUp(FileSystem& fs, OpenFiles& open);

// The last lines of the screen: where the read of the log `log` began, and
// the lines it skipped.
void ShowReadFrom(Console& screen, const std::string& log, std::uint64_t firstLineRead);
void ShowSkippedLines(Console& screen, const std::string& log, const LogTally& tally);
// Said once, at the start: what damage took of the day series, if anything.
void ShowSeriesDamage(Console& screen, const SeriesDamage& damage);

}  // namespace vantomir
