// The run from start-up to the end: the console, the command line, the probe
// of the log, the scan to the first "BEGIN" line, the main loop over the log,
// the end-of-log and history stages, and the clean-up.
#pragma once

#include <string>
#include <vector>

#include "control/run_state.h"
#include "log/selectors.h"

namespace vantomir {

// Runs the whole program and returns its exit status. Every failure ends
// here, in the exit in force when it happened.
int RunProgram(FileSystem& fs, Console& screen, const std::vector<std::string>& arguments);
// The same, on a run state the caller made (and may leave to the end of the
// process).
int RunProgram(RunState& run, const std::vector<std::string>& arguments);

// The main loop: every line after the first "BEGIN" goes to the one handler
// its first matching selector names.
void DispatchLine(RunState& run, std::string_view line);
// The handler of a line whose selector is none of the six traffic ones.
void DispatchEventLine(RunState& run, Selector kind, std::string_view line);

}  // namespace vantomir
