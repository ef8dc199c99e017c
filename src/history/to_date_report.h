// The "TO DATE" part of the report: the number of reporting days and the
// cumulative echo, outbound and inbound boxes with averages per day.
//
// The day sums are double-precision whole numbers, so they never overflow; a
// row whose span is below one day counts as one day, and a day sum of 0
// gives a totals-row average of 0.
#pragma once

#include "control/run_state.h"

namespace vantomir {

void WriteToDateReport(RunState& run);

// The report's last lines, which repeat the END text; written in every run.
void WriteClosingLines(RunState& run);

}  // namespace vantomir
