// The read of the log, KELDO.LOG or binkd's, from where the journal says the
// last merge stopped.
#pragma once

#include "control/run_state.h"

namespace vantomir {

// Reads the log `source`, open in `open.log` and closed at the end.
//
// KELDO.LOG: the scan to the first "BEGIN" line, which starts the heading
// (on the screen and in `open.report`) and the first reporting day, then
// every later line to its handler. A read that goes on from an earlier merge
// drops the rest of a line that merge ended inside, and may go on in the
// session it left open.
//
// binkd's log: every line; the first of binkd's layout starts the heading
// and the first reporting day, the last dates the day, each as the BEGIN and
// END texts of KELDO.LOG would, its year found from `today` (BinkdYear). A
// read that goes on from an earlier merge goes on with the sessions it left
// open.
LogRead ReadLog(FileSystem& fs, Console& screen, OpenFiles& open, const History& history, const LogSource& source,
                const LocalDate& today);

}  // namespace vantomir
