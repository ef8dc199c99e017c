// The "TO DATE" part of the report: the number of reporting days and the
// cumulative echo, outbound and inbound boxes with averages per day.
//
// The day sums are double-precision whole numbers, so they never overflow; a
// row whose span is below one day counts as one day, and a day sum of 0
// gives a totals-row average of 0.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/console.h"
#include "platform/out_file.h"
#include "report/report_switches.h"
#include "tables/tables.h"

namespace vantomir {

// The figures of the "TO DATE" boxes, for every part that shows them: the
// days over which a row's totals were gathered (at least one), a row's
// average per day, and the totals row's average, whose `daySum` adds up the
// rows' spans in row order, each sum rounded to a whole number.
double DaySpan(float todayNumber, std::int16_t firstDay);
float RowAverage(float value, double span);
float TotalsAverage(float count, double daySum, float total);

// The totals row of a "TO DATE" box, for the report and the page alike: its
// columns summed in single precision in row order, and the rows' spans added
// up, each sum rounded to a whole number.
struct EchoToDateSums {
  float received = 0;
  float sent = 0;
  double daySum = 0;
};
struct InboundToDateSums {
  float packets = 0;
  float archives = 0;
  double daySum = 0;
};
struct OutboundToDateSums {
  float packets = 0;
  double daySum = 0;
};
EchoToDateSums SumToDate(const EchoTable& table, float todayNumber);
InboundToDateSums SumToDate(const InboundTable& table, float todayNumber);
OutboundToDateSums SumToDate(const OutboundTable& table, float todayNumber);

// The three cumulative boxes, laid out in memory ahead of the writing, so
// that a failure in any of them leaves the report without a "TO DATE" line.
// A box that is not reported stays empty.
struct ToDateBoxes {
  OutFile echo;
  OutFile outbound;
  OutFile inbound;
};
void WorkOutEchoBox(const EchoTable& table, float todayNumber, OutFile& out);
void WorkOutOutboundBox(const OutboundTable& table, float todayNumber, OutFile& out);
void WorkOutInboundBox(const InboundTable& table, float todayNumber, OutFile& out);
void WorkOutToDateBoxes(const ReportSwitches& on, const DayTables& history, float todayNumber, ToDateBoxes& boxes);

// The number of reporting days and the boxes, in this order: echo, outbound,
// inbound.
void WriteToDateReport(OutFile& report, Console& screen, float reportingDays, const ToDateBoxes& boxes);

// The report's last lines, which repeat the END text; written in every run.
void WriteClosingLines(OutFile& report, Console& screen, std::string_view lastEndLine);

}  // namespace vantomir
