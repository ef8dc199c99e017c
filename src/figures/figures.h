// What the outputs show, worked out once: the figures of the "TODAY'S" and
// "TO DATE" boxes of KELDO.RPT, which the web page shows too, what the page
// adds (its busiest-first order, the bars of its charts, the day series' last
// days) and the export's summary and averages. The writers only lay these
// out; none of them sums, averages or orders anything.
//
// Single precision as the report has it: every sum is stored rounded to a
// single after each row, the rows added in key order, the order in which the
// report prints them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/failure.h"
#include "figures/periods.h"
#include "figures/report_switches.h"
#include "history/calendar.h"
#include "history/history_header.h"
#include "tables/tables.h"

namespace vantomir {

// The rows a table's boxes and the page reach: its rows in use, no more than
// it holds (none while it counts none).
template <typename TableType>
std::size_t ShownRows(const TableType& t) {
  return std::min(t.RowsInUse(), t.Size());
}

// ---- the "TODAY'S" boxes

// A box's column total that a row takes beyond single precision: the rows up
// to and including `row` stand in the report, then the run fails so.
struct TotalsOverflow {
  std::size_t row = 0;
  Failure failure{kOverflow};
};

// The rows a box shows (none for an empty table: a box without rows) and its
// totals.
struct EchoTodayFigures {
  std::optional<std::size_t> rows;
  float received = 0;
  float sent = 0;
  std::optional<TotalsOverflow> overflow;
};
struct OutboundTodayFigures {
  std::optional<std::size_t> rows;
  float packets = 0;
  std::optional<TotalsOverflow> overflow;
};
struct InboundTodayFigures {
  std::optional<std::size_t> rows;
  float packets = 0;
  float archives = 0;
  std::optional<TotalsOverflow> overflow;
};
struct TodayFigures {
  EchoTodayFigures echo;
  OutboundTodayFigures outbound;
  InboundTodayFigures inbound;
};

TodayFigures WorkOutToday(const DayTables& day);

// ---- the "TO DATE" boxes

// The days over which a row's totals were gathered (at least one), a row's
// average per day, and the totals row's average.
double DaySpan(float todayNumber, std::int16_t firstDay);
float RowAverage(float value, double span);
float TotalsAverage(float count, double daySum, float total);

// A box's rows (1 to `rows`), each row's average per day (`average[i]`), its
// column totals and the rows' spans added up, each sum rounded to a whole
// number, and the totals row's average.
struct EchoToDateFigures {
  std::size_t rows = 0;
  std::vector<float> average;
  float received = 0;
  float sent = 0;
  double daySum = 0;
  float totalsAverage = 0;
};
struct OutboundToDateFigures {
  std::size_t rows = 0;
  std::vector<float> average;
  float packets = 0;
  double daySum = 0;
  float totalsAverage = 0;
};
struct InboundToDateFigures {
  std::size_t rows = 0;
  std::vector<float> average;
  float packets = 0;
  float archives = 0;
  double daySum = 0;
  float totalsAverage = 0;
};

// The boxes the switches show, of the tables that have rows; worked out in
// the order of the report, echo, outbound, inbound, so that a value that
// does not fit fails where the report would meet it, before any of it is
// written.
struct ToDateFigures {
  float reportingDays = 0;
  std::optional<EchoToDateFigures> echo;
  std::optional<OutboundToDateFigures> outbound;
  std::optional<InboundToDateFigures> inbound;
};

ToDateFigures WorkOutToDate(const ReportSwitches& on, const DayTables& history, float todayNumber, float reportingDays);

// ---- what the web page adds

// A bar of a chart: two amounts of a key, stacked.
struct Bar {
  std::string key;
  double first = 0;
  double second = 0;
  double Sum() const { return first + second; }
};

// One part of the page, today's or to date: the rows each table shows,
// busiest first (at most `top`, of equal traffic in key order), and the
// bars of its ten busiest echo areas and links, the links joined from the
// inbound and outbound tables (JoinedLinkKey: the blanks after a key left
// out of it, a key without a zone in `zone`; the rows themselves keep their
// keys).
struct PagePart {
  std::vector<std::size_t> echo;
  std::vector<std::size_t> outbound;
  std::vector<std::size_t> inbound;
  std::vector<Bar> echoBars;
  std::vector<Bar> linkBars;
};
inline constexpr std::size_t kBars = 10;

PagePart WorkOutPagePart(const ReportSwitches& on, const DayTables& tables, std::size_t top,
                         std::optional<int> zone = std::nullopt);

// The days the day-by-day charts span, ending with the latest day of the
// series: the blocks of one day summed, in day order, the days within
// `days` of the latest; a block without a day number (NaN) left out, a day
// that damage touched kept as missing.
std::vector<DayTotals> LastDays(const std::vector<DayTotals>& blocks, std::size_t days);

// The days of `blocks` within `period`, gathered as LastDays gathers them.
std::vector<DayTotals> DaysWithin(const std::vector<DayTotals>& blocks, const Period& period);

// The bars of a period: its ten busiest echo areas, and its ten busiest
// links, its inbound and outbound rows joined by node as WorkOutPagePart
// joins them.
struct PeriodBars {
  std::vector<Bar> echo;
  std::vector<Bar> links;
};
PeriodBars WorkOutPeriodBars(const PeriodFigures& figures);

// ---- what the export shows

// The export's summary: the first reporting day, the last day of the day
// series (the day of the last merge, which the "TO DATE" averages run to)
// and the reporting days from one to the other; none of the last two when
// the series has no last day whose number is known, nor reporting days that
// do not fit.
struct ExportSummary {
  float firstDayNumber = 0;
  // The header's own date, when it is a date of the calendar.
  std::optional<CalendarDate> firstDate;
  std::optional<float> lastDay;
  std::optional<float> reportingDays;

  // The date of a day number: the header's date for the first reporting
  // day's number (which may also be that of another date), else the
  // calendar's; none for a number that is no date.
  std::optional<CalendarDate> DateOf(double number) const;
};

// `lastDayNumber` is the number of the series' last day, NaN when there is
// none or it is not known.
ExportSummary WorkOutExportSummary(const FirstReportingDay& first, float lastDayNumber);

// A history row's average per day as its "TO DATE" row works it out: its
// value as a single over its span to `lastDay`; none without a last day, or
// when a step goes beyond single precision.
std::optional<float> RowAveragePerDay(double value, std::int16_t firstDay, std::optional<float> lastDay);

}  // namespace vantomir
