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

// The plain form, one search per selector in order; kept as the reference.
Selector ClassifyInOrder(std::string_view line);

}  // namespace vantomir
