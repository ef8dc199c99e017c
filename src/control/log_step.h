// The read of the log, KELDO.LOG or the file --log names, from where the
// journal says the last merge stopped.
#pragma once

#include "control/run_state.h"

namespace vantomir {

// Reads the log `source`, open in `open.log` and closed at the end: the scan
// to the first "BEGIN" line, which starts the heading (on the screen and in
// `open.report`) and the first reporting day, then every later line to its
// handler. A read that goes on from an earlier merge drops the rest of a
// line that merge ended inside, and may go on in the session it left open.
LogRead ReadLog(FileSystem& fs, Console& screen, OpenFiles& open, const History& history, const LogSource& source);

}  // namespace vantomir
