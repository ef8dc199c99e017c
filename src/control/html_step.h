// The web page of a run, asked for by --html=FILE.
#pragma once

#include "control/run_state.h"

namespace vantomir {

// After the history step: the page of what the report holds, written whole
// beside FILE and renamed over it, so that a reader never sees half a page.
// Without the page asked for, nothing.
void WriteHtmlPage(RunState& run);

}  // namespace vantomir
