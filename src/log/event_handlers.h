// The six handlers of event lines: the kept BEGIN and END texts, and the
// error, forwarding, remapping and AREAFIX lines copied to the side files.
#pragma once

#include <string_view>

#include "control/run_state.h"

namespace vantomir {

void HandleBeginLine(RunState& run, std::string_view line);
void HandleEndLine(RunState& run, std::string_view line);
void HandleErrorLine(RunState& run, std::string_view line);
void HandleForwardLine(RunState& run, std::string_view line);
void HandleRemapLine(RunState& run, std::string_view line);
void HandleAreafixLine(RunState& run, std::string_view line);

}  // namespace vantomir
