// The six handlers of traffic lines: echo mail, netmail, unpacked packets and
// archives, packed packets. Each takes the current line and tallies it.
//
// A handler works in two steps: ReadTrafficLine takes the line apart without
// touching the run, so lines can be read ahead on other threads, and
// TallyTrafficLine adds what it found to the tables in line order.
//
// A line that a handler cannot take apart (a search that finds nothing where
// a length depends on it) or whose number does not fit single precision is
// skipped whole: no row is created and nothing is added; a progress mark the
// handler showed first stays on the screen, and the line is counted as
// skipped for the closing message.
#pragma once

#include <cstdint>
#include <string_view>

#include "control/run_state.h"
#include "log/selectors.h"

namespace vantomir {

inline constexpr std::string_view kNetmailTag = "**NETMAIL**";

// The numbers a traffic line says.
struct TrafficCounts {
  // Echo lines: the two counts, already single precision. A line with both 0
  // is a duplicates line; `hasDupes` says whether it names "Dupes=".
  float received = 0;
  float sent = 0;
  // The duplicates count, bytes of a packet or archive, or a netmail count.
  double amount = 0;
  bool malformed = false;
  bool hasDupes = false;
};

// The tag or node a traffic line counts for.
struct TrafficKey {
  std::string_view text;
  std::uint64_t hash = 0;  // HashKey(text)
};

struct TrafficFields {
  TrafficCounts counts;
  TrafficKey key;
};

inline bool IsTraffic(Selector kind) {
  switch (kind) {
    case Selector::kEcho:
    case Selector::kPacketIn:
    case Selector::kArchiveIn:
    case Selector::kPacketOut:
    case Selector::kNetmailIn:
    case Selector::kNetmailOut:
      return true;
    default:
      return false;
  }
}

// Which of the three tables a traffic selector counts in (0 echo, 1 inbound,
// 2 outbound).
inline int TableOf(Selector kind) {
  switch (kind) {
    case Selector::kPacketIn:
    case Selector::kArchiveIn:
      return 1;
    case Selector::kPacketOut:
      return 2;
    default:
      return 0;
  }
}

// `kind` is one of the six traffic selectors.
TrafficFields ReadTrafficLine(Selector kind, std::string_view line);

// Tallies a line that ReadTrafficLine read. `row` is the key's row in its
// table when known, else 0; it is filled in, so that later lines with the
// same key can skip the lookup.
void TallyTrafficLine(RunState& run, Selector kind, const TrafficCounts& counts, const TrafficKey& key,
                      std::size_t& row);

// Both steps for one line of a traffic selector.
void HandleTrafficLine(RunState& run, Selector kind, std::string_view line);

void HandleEchoLine(RunState& run, std::string_view line);
void HandleNetmailInLine(RunState& run, std::string_view line);
void HandleNetmailOutLine(RunState& run, std::string_view line);
void HandlePacketInLine(RunState& run, std::string_view line);
void HandleArchiveInLine(RunState& run, std::string_view line);
void HandlePacketOutLine(RunState& run, std::string_view line);

}  // namespace vantomir
