// Traffic lines taken apart: echo mail, netmail, unpacked packets and
// archives, packed packets. Reading a line touches nothing else, so lines can
// be read ahead on other threads; the tally adds them up in line order.
//
// A line that cannot be taken apart (a search that finds nothing where a
// length depends on it) or whose number does not fit single precision is
// malformed: it is skipped whole.
#pragma once

#include <cstdint>
#include <string_view>

#include "log/selectors.h"
#include "tables/tables.h"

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
  // The two echo counts are whole numbers below 10000, read from digits.
  bool smallCounts = false;
};

// The tag or node a traffic line counts for.
struct TrafficKey {
  std::string_view text;
  std::uint64_t hash = 0;  // HashKey(text); 0 from ReadTrafficLineInBlock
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

// The table a traffic selector counts in.
inline Table TableOf(Selector kind) {
  switch (kind) {
    case Selector::kPacketIn:
    case Selector::kArchiveIn:
      return Table::kInbound;
    case Selector::kPacketOut:
      return Table::kOutbound;
    default:
      return Table::kEcho;
  }
}

// `kind` is one of the six traffic selectors.
TrafficFields ReadTrafficLine(Selector kind, std::string_view line);
// The same for a line that may be read 16 bytes past its end, as in a
// block of the log, so that its searches take sixteen bytes at a time; the
// key's hash is left 0.
TrafficFields ReadTrafficLineInBlock(Selector kind, std::string_view line);
// The same where the caller knows the selector: no choice among them is
// made again. Made for the six traffic selectors.
template <Selector kKind>
TrafficFields ReadTrafficLineInBlockAs(std::string_view line);

}  // namespace vantomir
