#include "control/report_steps.h"

#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include "control/help_pages.h"
#include "history/current_day_files.h"
#include "history/day_series.h"
#include "history/reload.h"
#include "report/to_date_report.h"
#include "report/todays_report.h"
#include "tables/table_sort.h"

namespace vantomir {

void ShowTitle(Console& screen) {
  screen.Line(std::string("            VANTOMIR - Keldo.log Analyzer - ") + kMakerCredit);
  screen.Line("                                 Ver. 1.1");
  screen.Line(" ");
  screen.Line(" ");
}

DayFiles WriteDayFiles(FileSystem& fs, Console& screen, DayTables& day) {
  screen.SetColours(kBrightWhite, kBlue);
  screen.Line(" ");
  screen.Line(" ");
  screen.Line("                --- Sorting Stats, Writing Current Statistics --- ");
  SortDayTables(day);
  return WriteCurrentDayFiles(fs, day);
}

std::array<EventLines, 4> WriteToday(FileSystem& fs, Console& screen, OpenFiles& open, const ReportSwitches& on,
                                     const DayTables& day, const TodayFigures& today, bool keepEvents, LogKind kind) {
  std::array<EventLines, 4> kept;
  EventSources events;
  for (std::size_t i = 0; i < kSideFiles.size(); ++i) {
    events[i] = EventSource{&open.side[kSideFiles[i]], SideFileName(kSideFiles[i]), keepEvents ? &kept[i] : nullptr};
  }
  WriteTodaysReport(open.report, screen, fs, on, day, today, events, kind);
  return kept;
}

std::optional<float> SeriesDayOf(const LogRead& read) {
  if (!read.beginFound) return std::nullopt;
  const std::string_view scanned = read.scanBeginLine;
  try {
    return TodayNumber(read.day.lastEndLine, read.day.lastBeginLine, &scanned);
  } catch (const Failure&) {
    return std::numeric_limits<float>::quiet_NaN();
  }
}

std::optional<ToDate> RunHistoryStep(FileSystem& fs, Console& screen, OutFile& report, const ReportSwitches& on,
                                     const LogRead& read, const DayFiles& dayFiles, History* history, bool* committed) {
  screen.Line(" ");
  screen.Line("                --- Consolidating Current and Historical Data --- ");
  const std::string& log = read.merged.source.name;
  if (history->journalIgnored) {
    const std::string line = " VANTOMIR.JNL does not match the history files: " + log + " is added in full";
    screen.Line(line);
    screen.Alert(line);
  } else if (history->restored) {
    const char* const line = " The history files are those of an earlier run: what was merged after it is set aside";
    screen.Line(line);
    screen.Alert(line);
  }
  const std::string_view scanned = read.scanBeginLine;
  const LogTally& day = read.day;
  auto today = [&] { return TodayNumber(day.lastEndLine, day.lastBeginLine, read.beginFound ? &scanned : nullptr); };
  if (read.alreadyMerged) {
    screen.Line(" " + log + " is in the history already: nothing is added");
  } else {
    const std::optional<float> dayNumber = SeriesDayOf(read);
    *history = ConsolidateHistory(fs, std::move(*history), dayFiles, read.day.events, read.first, read.merged,
                                  dayNumber, committed);
    // The page's charts show the day just added with the days before it,
    // dated as a reader of the series dates it.
    if (dayNumber && history->seriesTotals) {
      history->seriesTotals->push_back(TotalsOf(DatedDay(*dayNumber, read.first.dayNumber), dayFiles));
    }
  }
  std::optional<ToDate> toDate;
  if (on.totals) {
    const float todayNumber = today();
    const float reportingDays = ReportingDays(todayNumber, read.first.dayNumber);
    ToDate& d = toDate.emplace();
    LoadHistory(history->files, &d.history);
    d.figures = WorkOutToDate(on, d.history, todayNumber, reportingDays);
    ToDateBoxes boxes;
    LayOutToDateBoxes(d.history, d.figures, boxes);
    WriteToDateReport(report, screen, reportingDays, boxes);
  }
  WriteClosingLines(report, screen, day.lastEndLine);
  return toDate;
}

void CleanUp(FileSystem& fs, OpenFiles& open) {
  open.report.Close();
  for (OutFile& side : open.side.files) side.Close();
  for (Table t : kTables) fs.Remove(kLayouts[t]->dayName);
  for (const char* name : kSideFileNames) fs.Remove(name);
}

void ShowReadFrom(Console& screen, const std::string& log, std::uint64_t firstLineRead) {
  if (firstLineRead == 0) return;
  screen.Line(" ");
  screen.Line(" Read " + log + " from line " + std::to_string(firstLineRead) +
              ": the lines before it are in the history already");
}

void ShowSkippedLines(Console& screen, const std::string& log, const LogTally& tally) {
  if (tally.skippedLines == 0) return;
  screen.Line(" ");
  const std::string line =
      tally.skippedLines == 1
          ? " Skipped 1 malformed line of " + log + " (line " + std::to_string(tally.firstSkippedLine) + ")"
          : " Skipped " + std::to_string(tally.skippedLines) + " malformed lines of " + log + " (first: line " +
                std::to_string(tally.firstSkippedLine) + ")";
  screen.Line(line);
  screen.Alert(line);
}

void ShowSeriesDamage(Console& screen, const SeriesDamage& damage) {
  const std::vector<std::string> lines = SeriesDamageLines(damage);
  if (lines.empty()) return;
  for (const std::string& line : lines) screen.Line(" " + line);
  screen.Line(" ");
  for (const std::string& line : lines) screen.Alert(" " + line);
}

}  // namespace vantomir
