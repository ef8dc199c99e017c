#include "control/html_step.h"

#include <string_view>
#include <utility>
#include <vector>

#include "base/text_ops.h"
#include "history/day_series.h"
#include "history/reload.h"
#include "platform/replacement.h"
#include "report/html_page.h"

namespace vantomir {

void WriteHtmlPage(RunState& run) {
  if (run.htmlFile.empty()) return;
  PageData page;
  page.switches = run.switches;
  if (run.beginFound) page.beginText = Left(run.scanBeginLine, 26);
  page.endText = run.day.lastEndLine;
  page.day = &run.day.tables;
  if (run.switches.totals) {
    // The "TO DATE" part has just worked these out from the same texts.
    const std::string_view scanned = run.scanBeginLine;
    page.todayNumber = TodayNumber(run.day.lastEndLine, run.day.lastBeginLine, run.beginFound ? &scanned : nullptr);
    page.reportingDays = ReportingDays(page.todayNumber, run.first.dayNumber);
    page.history = &run.historyTables;
    // Its damage was shown at the start of the run.
    const std::vector<SeriesDay> series = ReadSeries(run.files, run.history.seriesBytes);
    page.series.reserve(series.size());
    for (const SeriesDay& day : series) page.series.push_back(TotalsOf(day));
  }
  page.events = std::move(run.pageEvents);
  // Not flushed: every run writes the page anew, as it does KELDO.RPT, and
  // the flush would cost a typical day more than the rest of the page.
  Replacement file(run.files, run.htmlFile, HtmlPage(page), nullptr, Replacement::Durability::kLeftToTheSystem);
  file.Close();
  file.Commit();
}

}  // namespace vantomir
