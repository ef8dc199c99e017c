// The run from start-up to the end: the command line, the probe of the log,
// the read of the log, the day's report, the history step and the clean-up,
// in this order.
#pragma once

#include <string>
#include <vector>

#include "control/run_state.h"

namespace vantomir {

// Runs the whole program and returns its exit status. Every failure ends
// here, in the exit in force when it happened.
int RunProgram(FileSystem& fs, Console& screen, const std::vector<std::string>& arguments);
// The same, on a run state the caller made (and may leave to the end of the
// process).
int RunProgram(RunState& run, const std::vector<std::string>& arguments);

}  // namespace vantomir
