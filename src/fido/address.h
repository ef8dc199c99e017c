// FidoNet addresses as FTS-0001 and FSC-0039 number a system: zone, net, node
// and, for a point, the point below its node.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantomir {

struct FidoAddress {
  std::uint16_t zone = 0;
  std::uint16_t net = 0;
  std::uint16_t node = 0;
  std::uint16_t point = 0;  // 0: the node itself

  bool operator==(const FidoAddress&) const = default;
};

// The highest zone, net, node or point: every field of a packet is 16 bits,
// and 65535 is the "-1" that FSC-0048 gives the net of a point.
inline constexpr std::uint16_t kFidoAddressFieldMax = 32767;

// "zone:net/node" or "zone:net/node.point", decimal, nothing before or after:
// zone 1 to 32767, the others 0 to 32767. A domain ("@fidonet") is refused:
// a packet carries none, and a tosser knows its own.
std::optional<FidoAddress> ParseFidoAddress(std::string_view text);

// "2:5020/1042", or "2:5020/1042.7" for a point: the form of MSGID and the
// origin line (FTS-0009, FTS-0004).
std::string FormatFidoAddress(const FidoAddress& address);

// "5020/1042": the form of SEEN-BY and PATH (FTS-0004), which name nodes only.
std::string FormatNetNode(const FidoAddress& address);

}  // namespace vantomir
