// --export=csv and --export=json (the layouts: export/export.h): the
// directory lock, the history as its last commit left it, its summary, the
// period --days or --month chooses and its figures, the writer and the
// exits.
#pragma once

#include "control/switches.h"
#include "platform/console.h"
#include "platform/file_system.h"

namespace vantomir {

// Takes the directory lock as a run does, so that no commit is seen half
// done, and writes the export in the layout, code page and period of
// `options`; a history without ESTATS.DAT, or with an empty one, holds no
// first reporting day and is none, and a period the series does not reach
// is refused in ChoosePeriod's line, both before any output and with
// status 2. Days lost to damage in the day series are counted in one line
// on standard error. Returns the exit status. The output is streamed: a failure of the system after the
// first bytes went out leaves them there, before the failure's message on
// standard error and its status.
int ExportHistory(FileSystem& fs, Console& screen, const Options& options);

}  // namespace vantomir
