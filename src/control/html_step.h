// The web page of a run, asked for by --html=FILE.
#pragma once

#include <string>

#include "control/run_state.h"

namespace vantomir {

// Why FILE cannot take the page, or empty when it can: it must not be, once
// links, "." and ".." are resolved, one of the run's own files in this
// directory or a temporary name of one, nor a directory, a device or a
// FIFO, and its directory must exist and be writable. Asked before any file
// is opened, so that a refused page leaves every file as it was.
std::string RefusePageTarget(FileSystem& fs, const std::string& file);

// After the history step: the page of what the report holds, written whole
// beside FILE and renamed over it, so that a reader never sees half a page.
// Without the page asked for, nothing.
void WriteHtmlPage(RunState& run);

}  // namespace vantomir
