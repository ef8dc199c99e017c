#include "control/page_step.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/failure.h"
#include "base/text_ops.h"
#include "control/read_only_job.h"
#include "history/day_series.h"
#include "history/record_files.h"
#include "history/records_in_file_order.h"
#include "platform/replacement.h"

namespace vantomir {

std::unique_ptr<FiguresWork> MakePageFigures(const Options& options, std::optional<int> zone) {
  FiguresAsked asked;
  asked.period = AskedPeriod(options);
  asked.quietKept = kQuietKeys;
  // The head: the period, or the last day, against the one before.
  asked.before = true;
  asked.lastDay = true;
  asked.zone = zone;
  asked.charts = true;
  return std::make_unique<FiguresWork>(asked, false);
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
  // The period, chosen again from the series as the merge left it: the last
  // N days end with the day just merged, which its figures take from the
  // day's files; the days before it and those of the period before come
  // again from the places the walk at the start kept, the rows from the
  // history held, which tell the links' zone too.
  FiguresWork& work = *sources.figures;
  if (sources.added) work.Add(*sources.added);
  work.ChoosePeriodNow(*sources.history.walk);
  const PeriodChoice& choice = work.choice();
  if (!choice.error.empty()) throw Failure{kBadArgument, choice.error};
  const HistoryFiles& files = sources.history.files;
  work.AddFiles(files, sources.history.present);
  PeriodFigures figures = work.Finish(0, std::nullopt, [&](Table t, const std::function<void(const char*)>& each) {
    EachRecord(*kLayouts[t], files[t], [&](const char* r, std::uint64_t) { each(r); });
  });
  const std::optional<int> zone = work.LinkZone();
  page.todayPart = WorkOutPagePart(on, sources.read.day.tables, page.top, zone);
  if (sources.toDate) {
    page.history = &sources.toDate->history;
    page.toDate = &sources.toDate->figures;
    page.toDatePart = WorkOutPagePart(on, sources.toDate->history, page.top, zone);
    page.days = LastDays(series, kChartDays);
  }
  std::optional<PeriodFigures> period;
  std::optional<PeriodFigures> lastDay = work.TakeLastDay();
  if (choice.period) {
    const SeriesSpan& span = *work.span();
    period.emplace(std::move(figures));
    page.period = &*period;
    page.periodName = choice.name;
    page.periodBars = WorkOutPeriodBars(*period);
    page.periodDays = DaysWithin(series, *choice.period);
    page.periodSpan = Period{std::max(choice.period->first, span.first), std::min(choice.period->last, span.last)};
  }
  std::optional<HeadFigures> head;
  if (period || lastDay) {
    head.emplace(
        WorkOutHead(period ? choice.name : "The last day", period ? *period : *lastDay, work.TakeComparison()));
    page.head = &*head;
  }
  sources.history.walk->Close();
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
