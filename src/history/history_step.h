// RunHistoryStep: the day merged into the history, the history reloaded and
// reported when the totals switch is on, and the closing lines.
#pragma once

#include "control/run_state.h"

namespace vantomir {

void RunHistoryStep(RunState& run);

}  // namespace vantomir
