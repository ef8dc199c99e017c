// The failure exits. Each ends the run; the run sequence returns their exit
// status.
#pragma once

#include <string>

#include "control/run_state.h"

namespace vantomir {

inline constexpr int kExitNormal = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitLogMissing = 2;

// The message line of the general failure exit, without its line end.
std::string FailureMessage(int code);

// Taken when the probe of KELDO.LOG fails; nothing has been created.
int LogMissingExit(Console& screen);

// Taken when another run holds the directory: the message is shown but not
// appended to KELDO.LOG, which that run is reading.
int ActiveRunExit(Console& screen);

// Taken on a failure of --show or --export, whose standard output holds
// nothing but their content: the message on standard error only, and no
// file touched.
int QuietFailureExit(Console& screen, int code);

// Taken on any other failure: the message at the cursor, every open file
// closed, the message line appended to KELDO.LOG.
int GeneralFailureExit(RunState& run, int code);

}  // namespace vantomir
