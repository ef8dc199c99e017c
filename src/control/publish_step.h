// --summary=FILE and --post: the summary of a period of the history (--days,
// --month) or of the whole of it, written to FILE and posted to an echo
// area, from the history as the last commit left it; nothing is merged and
// no other file changes.
//
// In this order, each refusal one line "vantomir: ..." on standard error
// and status 2, before any file is written: --html, which belongs to a run
// of the log; FILE, checked as the page's file is, and never the post's
// configuration file; the post's settings, the first bad one. Then, under
// the directory lock (another run active: the line of failure code 55 and
// its reason, status 1), the history and the day series are read: no
// history is status 2 with the export's line; a period the series does not
// reach is status 2 and one line that names the period and the series'
// first and last days. Then the summary is written to FILE and posted.
#pragma once

#include "control/switches.h"
#include "platform/console.h"
#include "platform/file_system.h"

namespace vantomir {

// Returns the exit status. A failure once the checks are passed puts its
// message line and reason on standard error alone, as the export's do, and
// appends nothing to KELDO.LOG, which the summary does not read.
int PublishSummary(FileSystem& fs, Console& screen, const Options& options);

}  // namespace vantomir
