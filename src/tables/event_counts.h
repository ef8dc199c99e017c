// The day's event lines counted, as the series keeps them for the views:
// the error, forward, remap and AREAFIX lines, in the order of the side
// files that hold them.
#pragma once

#include <array>
#include <cstdint>

namespace vantomir {

enum class EventKind : std::uint8_t { kError, kForward, kRemap, kAreafix };
using EventCounts = std::array<std::uint32_t, 4>;

inline void CountEvent(EventCounts& counts, EventKind kind) {
  std::uint32_t& n = counts[static_cast<std::size_t>(kind)];
  if (n != UINT32_MAX) ++n;
}

}  // namespace vantomir
