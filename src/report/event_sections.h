// The "TODAY'S" event boxes, copied from the side files.
#pragma once

#include <string_view>

#include "control/run_state.h"

namespace vantomir {

void WriteEventSection(RunState& run, std::string_view title, SideFile side);

}  // namespace vantomir
