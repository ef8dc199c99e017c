// LoadHistory: the cumulative files read back into the three tables, sorted,
// and today's day number and the number of reporting days.
#pragma once

#include "control/run_state.h"

namespace vantomir {

// todayNumber from the END text (month in characters 5-6, day 8-9, year
// 11-14). Without an END text the date of the latest BEGIN text serves.
float TodayNumber(const RunState& run);

void LoadHistory(RunState& run);

// LoadHistory in its parts. Each table is filled from its own merged image
// alone, so the three can be loaded at the same time.
void LoadEchoTable(RunState& run);
void LoadInboundTable(RunState& run);
void LoadOutboundTable(RunState& run);
void LoadDayNumbers(RunState& run);

}  // namespace vantomir
