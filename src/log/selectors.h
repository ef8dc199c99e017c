// The twelve selectors of the main loop, tested in a fixed order; the first
// that matches picks the one handler that gets the line.
#pragma once

#include <cstdint>
#include <string_view>

namespace vantomir {

enum class Selector : std::uint8_t {
  kNone,
  kEcho,        // contains "+ EC"
  kPacketIn,    // begins with "   @"
  kArchiveIn,   // contains "&  Unpa"
  kPacketOut,   // contains ">  Pack"
  kNetmailIn,   // contains "# Netma"
  kNetmailOut,  // contains "% PACK: F"
  kForward,     // contains "% FORWA"
  kRemap,       // contains "% REMAP"
  kAreafix,     // contains "* AF"
  kBegin,       // begins with "BE"
  kEnd,         // begins with "EN"
  kError,       // begins with "!"
};

// The same answer as testing the selectors one after the other, in one pass.
Selector Classify(std::string_view line);

// One pass over a line held in a buffer that can be read at least 16 bytes
// past the line's end: where it stops (at its CR or LF, or at a NUL, which
// must be dropped first) and, when it stops at its end, its selector as
// Classify gives it.
struct ScannedLine {
  const char* stop;
  Selector kind;
};
ScannedLine ScanLine(const char* line);

// The plain form, one search per selector in order; kept as the reference.
Selector ClassifyInOrder(std::string_view line);

}  // namespace vantomir
