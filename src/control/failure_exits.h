// The failure exits. Each ends the run; the run sequence returns their exit
// status.
#pragma once

#include <string>

#include "base/failure.h"
#include "control/exit_codes.h"
#include "control/run_state.h"

namespace vantomir {

// The message line of the general failure exit, without its line end.
std::string FailureMessage(int code);

// The line that follows the message on standard error: the failure's own
// reason, or what its code stands for.
std::string FailureReason(const Failure& failure);

// Taken when the probe of the log fails; nothing has been created. `log`
// is KELDO.LOG or the file --log named.
int LogMissingExit(Console& screen, const std::string& log);

// Taken when another run holds the directory: the message is shown but not
// appended to KELDO.LOG, which that run is reading.
int ActiveRunExit(Console& screen, const Failure& failure);

// Taken on a failure of --show or --export, whose standard output holds
// nothing but their content: the message on standard error only, and no
// file touched.
int QuietFailureExit(Console& screen, const Failure& failure);

// Taken on any other failure: the message at the cursor, every open file
// closed, the message line appended to KELDO.LOG; a log that --log names,
// binkd's say, is never written to.
int GeneralFailureExit(RunState& run, const Failure& failure);

}  // namespace vantomir
