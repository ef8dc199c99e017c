// The six handlers of event lines: the kept BEGIN and END texts, and the
// error, forwarding, remapping and AREAFIX lines copied to the side files.
#pragma once

#include <string_view>

#include "log/line_tally.h"

namespace vantomir {

void HandleBeginLine(LineSink& sink, std::string_view line);
void HandleEndLine(LineSink& sink, std::string_view line);
void HandleErrorLine(LineSink& sink, std::string_view line);
void HandleForwardLine(LineSink& sink, std::string_view line);
void HandleRemapLine(LineSink& sink, std::string_view line);
void HandleAreafixLine(LineSink& sink, std::string_view line);

}  // namespace vantomir
