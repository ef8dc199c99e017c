// The web page of a run (--html=FILE): the parts of the report that the
// words select, as HTML tables of the busiest rows, busiest first, with the
// report's own figures, the day's event lines, bar charts of the ten busiest
// echo areas and links, and line charts of the day series' days, up to the
// last 90; with a period, its figures in place of the "TO DATE" part.
//
// The page is one self-contained UTF-8 file: inline CSS, inline SVG and a
// small sorting script (page.css and page.js, built in), and a content
// security policy that lets it load nothing and run no script but that one.
// Every text from the log, and the title, is converted from the log's code
// page and escaped, so it is only ever text; it goes into no attribute and
// no script. Without
// JavaScript the page reads the same, in its first order.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "figures/comparison.h"
#include "figures/event_lines.h"
#include "figures/figures.h"
#include "figures/periods.h"
#include "figures/report_switches.h"
#include "page/charts.h"
#include "page/page_table.h"
#include "page/page_text.h"
#include "page/site_nav.h"
#include "platform/clock.h"
#include "platform/code_page.h"
#include "tables/tables.h"

namespace vantomir {

struct PageData {
  ReportSwitches switches;  // the parts the report holds
  // --title=TEXT, the page's title and heading; empty without one.
  std::string title;
  // The code page of the log's texts and of the title.
  CodePage codePage = CodePage::kCp437;
  WallTime made;  // when the page was made
  // The key figures at its head: of the period, or of the last day, against
  // the one before; none without a day in the series.
  const HeadFigures* head = nullptr;
  // The day's part shows the report's heading (empty without a BEGIN line)
  // and the END text of its closing lines.
  std::string beginText;
  std::string endText;
  // The rows each table shows at most (--top=N).
  std::size_t top = kPageRows;
  // The day's tables in key order, their figures and what the page adds
  // (WorkOutPagePart with `top`).
  const DayTables* day = nullptr;
  const TodayFigures* today = nullptr;
  PagePart todayPart;
  // With the totals on: the history reloaded in key order, its figures and
  // what the page adds.
  const DayTables* history = nullptr;
  const ToDateFigures* toDate = nullptr;
  PagePart toDatePart;
  // The event lines: errors, forwarding, remapping, AREAFIX.
  const std::array<EventLines, 4>* events = nullptr;
  // Of the error box's lines, the errors before its first begin header
  // (LogTally::errorsBeforeHeader).
  std::uint64_t errorsBeforeHeader = 0;
  // The days of the day-by-day charts (LastDays with kChartDays).
  std::vector<DayTotals> days;
  // With a period (--days, --month), shown in place of the "TO DATE" part:
  // its name, its figures (the quiet rows of each table kept up to
  // kQuietKeys) and bars, and the days of its charts with the span of them
  // that the series holds.
  const PeriodFigures* period = nullptr;
  std::string periodName;
  PeriodBars periodBars;
  std::vector<DayTotals> periodDays;
  Period periodSpan;
  // A page of the site (--site=DIR): its name, its links and what it lists.
  const SitePlace* site = nullptr;
};

// The quiet rows of a table that a period's part lists at most.
inline constexpr std::size_t kQuietKeys = 1000;

// Writes the page to `sink` as it lays it out, a piece of PageText::kPiece
// bytes at a time.
void WriteHtmlPage(const PageData& page, const PageSink& sink);

}  // namespace vantomir
