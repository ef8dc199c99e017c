// The six handlers of traffic lines. Each takes the line apart
// (ReadTrafficLine) and tallies it: a row found or added for its key, its
// counts added in single precision. A malformed line adds nothing and creates
// no row; a progress mark the handler showed first stays on the screen, and
// the line is counted as skipped for the closing message.
#pragma once

#include <cstddef>
#include <string_view>

#include "log/line_tally.h"
#include "log/traffic_lines.h"

namespace vantomir {

// The background of a progress letter: 'u' an unpacked packet, 'a' an
// unpacked archive, 'p' a packed packet.
int MarkBackground(char letter);

// Tallies a line that ReadTrafficLine read. `row` is the key's row in its
// table when known, else 0; it is filled in, so that later lines with the
// same key can skip the lookup.
void TallyTrafficLine(LineSink& sink, Selector kind, const TrafficCounts& counts, const TrafficKey& key,
                      std::size_t& row);

// Both steps for one line of a traffic selector.
void HandleTrafficLine(LineSink& sink, Selector kind, std::string_view line);

void HandleEchoLine(LineSink& sink, std::string_view line);
void HandleNetmailInLine(LineSink& sink, std::string_view line);
void HandleNetmailOutLine(LineSink& sink, std::string_view line);
void HandlePacketInLine(LineSink& sink, std::string_view line);
void HandleArchiveInLine(LineSink& sink, std::string_view line);
void HandlePacketOutLine(LineSink& sink, std::string_view line);

}  // namespace vantomir
