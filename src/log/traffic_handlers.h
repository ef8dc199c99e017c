// The six handlers of traffic lines: echo mail, netmail, unpacked packets and
// archives, packed packets. Each takes the current line and tallies it.
//
// A line that a handler cannot take apart (a search that finds nothing where
// a length depends on it) or whose number does not fit single precision is
// skipped whole: no row is created and nothing is added; a progress mark the
// handler showed first stays on the screen, and the line is counted as
// skipped for the closing message.
#pragma once

#include <string_view>

#include "control/run_state.h"

namespace vantomir {

inline constexpr std::string_view kNetmailTag = "**NETMAIL**";

void HandleEchoLine(RunState& run, std::string_view line);
void HandleNetmailInLine(RunState& run, std::string_view line);
void HandleNetmailOutLine(RunState& run, std::string_view line);
void HandlePacketInLine(RunState& run, std::string_view line);
void HandleArchiveInLine(RunState& run, std::string_view line);
void HandlePacketOutLine(RunState& run, std::string_view line);

}  // namespace vantomir
