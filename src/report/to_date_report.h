// The "TO DATE" part of the report: the number of reporting days and the
// cumulative echo, outbound and inbound boxes with averages per day, laid
// out from the figures (figures/figures.h).
#pragma once

#include <cstdint>
#include <string_view>

#include "figures/figures.h"
#include "platform/console.h"
#include "platform/out_file.h"
#include "tables/tables.h"

namespace vantomir {

// The three cumulative boxes, laid out in memory ahead of the writing, so
// that a failure in any of them leaves the report without a "TO DATE" line.
// A box that is not reported stays empty.
struct ToDateBoxes {
  OutFile echo;
  OutFile outbound;
  OutFile inbound;
};
void LayOutEchoBox(const EchoTable& table, const EchoToDateFigures& figures, OutFile& out);
void LayOutOutboundBox(const OutboundTable& table, const OutboundToDateFigures& figures, OutFile& out);
void LayOutInboundBox(const InboundTable& table, const InboundToDateFigures& figures, OutFile& out);
void LayOutToDateBoxes(const DayTables& history, const ToDateFigures& figures, ToDateBoxes& boxes);

// The number of reporting days and the boxes, in this order: echo, outbound,
// inbound.
void WriteToDateReport(OutFile& report, Console& screen, float reportingDays, const ToDateBoxes& boxes);

// The report's last lines, which repeat the END text; written in every run.
void WriteClosingLines(OutFile& report, Console& screen, std::string_view lastEndLine);

}  // namespace vantomir
