#include "control/page_step.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/failure.h"
#include "base/text_ops.h"
#include "control/period_option.h"
#include "fido/packet.h"
#include "fido/post_settings.h"
#include "history/day_series.h"
#include "history/journal.h"
#include "history/record_files.h"
#include "log/line_tally.h"
#include "platform/replacement.h"

namespace vantomir {

std::vector<std::string> OwnNames() {
  std::vector<std::string> names = {kLogName, kReportName, kJournalName, kSeriesName, kDefaultPostConfig};
  for (const char* side : kSideFileNames) names.emplace_back(side);
  for (Table t : kTables) {
    names.emplace_back(kLayouts[t]->historyName);
    names.emplace_back(kLayouts[t]->dayName);
  }
  const std::size_t own = names.size();
  for (std::size_t i = 0; i < own; ++i) names.push_back(names[i] + ".tmp");
  return names;
}

std::string RefuseOutputTarget(FileSystem& fs, const std::string& file) {
  const PathFacts target = fs.Examine(file);
  using Kind = PathFacts::Kind;
  if (target.kind == Kind::kDirectory) return "it is a directory";
  if (target.kind == Kind::kOther) return "it is not a regular file (a device, a FIFO or a socket)";
  if (target.kind == Kind::kLinkToNothing) return "it is a symbolic link that leads to nothing";
  if (!target.directoryExists) return "its directory " + target.directory + " does not exist";
  for (const std::string& name : OwnNames()) {
    // An own file that is a link is written at its target, and its new
    // version goes beside that.
    const PathFacts own = fs.Examine(name);
    std::vector<std::string> places = {own.resolved};
    if (name.ends_with(".tmp")) {
      const PathFacts base = fs.Examine(name.substr(0, name.size() - 4));
      if (!base.resolved.empty()) places.push_back(base.resolved + ".tmp");
    }
    for (const std::string& place : places) {
      if (!place.empty() && SamePath(place, target.resolved)) {
        return "it would replace " + name + ", a file of Vantomir's own in this directory";
      }
    }
  }
  if (!target.directoryWritable) return "its directory " + target.directory + " is not writable";
  return {};
}

PageTime ReadClock() {
  const PostTime now = CurrentPostTime();
  return PageTime{now.unixSeconds, now.utcOffsetMinutes};
}

void WritePage(FileSystem& fs, const std::string& file, const PageSources& sources) {
  const ReportSwitches& on = sources.switches;
  const Options& options = sources.options;
  const std::vector<DayTotals>& series = *sources.history.seriesTotals;
  PageData page;
  page.switches = on;
  page.title = options.title.value_or("");
  page.codePage = options.codePage;
  page.made = sources.clock();
  page.top = options.top.value_or(kPageRows);
  if (sources.read.beginFound) page.beginText = Left(sources.read.scanBeginLine, 26);
  page.endText = sources.read.day.lastEndLine;
  page.day = &sources.read.day.tables;
  page.today = &sources.today;
  page.todayPart = WorkOutPagePart(on, sources.read.day.tables, page.top);
  if (sources.toDate) {
    page.history = &sources.toDate->history;
    page.toDate = &sources.toDate->figures;
    page.toDatePart = WorkOutPagePart(on, sources.toDate->history, page.top);
    page.days = LastDays(series, kChartDays);
  }
  // The period, chosen again from the series as the merge left it: the last
  // N days end with the day just merged.
  const std::optional<SeriesSpan> span = SpanOfSeries(series);
  const PeriodChoice choice = ChoosePeriod(options, span, series.empty());
  if (!choice.error.empty()) throw Failure{kBadArgument, choice.error};
  std::optional<PeriodFigures> period;
  if (choice.period) {
    PeriodTally tally(*choice.period, span->first, span->last);
    tally.KeepQuiet(kQuietKeys);
    SeriesReader reader(fs, sources.history.series);
    SeriesDayView day;
    while (reader.Next(&day)) tally.Add(day);
    reader.Close();
    tally.AddHistory(sources.history.files);
    period.emplace(tally.Finish());
    page.period = &*period;
    page.periodName = choice.name;
    page.periodBars = WorkOutPeriodBars(*period);
    page.periodDays = DaysWithin(series, *choice.period);
    page.periodSpan = Period{std::max(choice.period->first, span->first), std::min(choice.period->last, span->last)};
  }
  page.events = &sources.events;
  page.errorsBeforeHeader = sources.read.day.errorsBeforeHeader;
  // Not flushed: every run writes the page anew, as it does KELDO.RPT, and
  // the flush would cost a typical day more than the rest of the page.
  Replacement out(fs, file, Replacement::Durability::kLeftToTheSystem);
  WriteHtmlPage(page, [&out](std::string_view piece) { out.Write(piece); });
  out.Close();
  out.Commit();
}

}  // namespace vantomir
