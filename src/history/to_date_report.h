// The "TO DATE" part of the report: the number of reporting days and the
// cumulative echo, outbound and inbound boxes with averages per day.
//
// The day sums are double-precision whole numbers, so they never overflow; a
// row whose span is below one day counts as one day, and a day sum of 0
// gives a totals-row average of 0.
#pragma once

#include "control/run_state.h"
#include "platform/out_file.h"

namespace vantomir {

// The three cumulative boxes, worked out in memory ahead of the writing. Each
// comes from its own table and its own running totals alone, so the three can
// be worked out at the same time; a box that is not reported stays empty.
struct ToDateBoxes {
  OutFile echo;
  OutFile outbound;
  OutFile inbound;
};
void WorkOutEchoBox(RunState& run, OutFile& out);
void WorkOutOutboundBox(RunState& run, OutFile& out);
void WorkOutInboundBox(RunState& run, OutFile& out);

// The number of reporting days and the boxes, in this order: echo, outbound,
// inbound.
void WriteToDateReport(RunState& run, const ToDateBoxes& boxes);

// The report's last lines, which repeat the END text; written in every run.
void WriteClosingLines(RunState& run);

}  // namespace vantomir
