// The end-of-log stage: sorting, the current-day files and the "TODAY'S"
// part of the report.
#pragma once

#include "control/run_state.h"

namespace vantomir {

void WriteTodaysReport(RunState& run);

void WriteEchoSection(RunState& run);
void WriteOutboundSection(RunState& run);
void WriteInboundSection(RunState& run);

}  // namespace vantomir
