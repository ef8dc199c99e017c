// The web page of a run (--html=FILE): the parts of the report that the
// words select, as HTML tables of the busiest rows, busiest first, with the
// report's own figures, the day's event lines, bar charts of the ten busiest echo areas
// and links, and line charts of the last 90 days of the day series.
//
// The page is one self-contained UTF-8 file: inline CSS, inline SVG and a
// small sorting script, and a content security policy that lets it load
// nothing and run no script but that one. Every text from the log is
// converted from code page 437 and escaped, so it is only ever text; it goes
// into no attribute and no script. Without JavaScript the page reads the
// same, in its first order.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "figures/figures.h"
#include "figures/report_switches.h"
#include "report/event_sections.h"
#include "tables/tables.h"

namespace vantomir {

// The days the line charts span, ending with the latest day of the series.
inline constexpr std::size_t kChartDays = 90;
// The rows a table shows at most, its busiest: a page of a long history stays
// quick to write and to read, and KELDO.RPT holds every row.
inline constexpr std::size_t kPageRows = 100;

struct PageData {
  ReportSwitches switches;  // the parts the report holds
  std::string beginText;    // the report's heading; empty without a BEGIN line
  std::string endText;      // the END text of its closing lines
  // The day's tables in key order, their figures and what the page adds.
  const DayTables* day = nullptr;
  const TodayFigures* today = nullptr;
  PagePart todayPart;
  // With the totals on: the history reloaded in key order, its figures and
  // what the page adds.
  const DayTables* history = nullptr;
  const ToDateFigures* toDate = nullptr;
  PagePart toDatePart;
  // The event lines: errors, forwarding, remapping, AREAFIX.
  std::array<EventLines, 4> events;
  // The days of the day-by-day charts (LastDays).
  std::vector<DayTotals> days;
};

std::string HtmlPage(const PageData& page);

// A text from the log as HTML text: each byte as the UTF-8 of its code page
// 437 glyph, with &, <, >, " and ' as character references.
void AppendEscaped(std::string_view cp437, std::string* out);

}  // namespace vantomir
