// A post made: the MSGID serials taken from the clock, the packet written
// into the directory under a name of its own.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "fido/packet.h"
#include "fido/post_settings.h"
#include "platform/file_system.h"

namespace vantomir {

// The clock of the MSGID serials: a serial is the time in tenths of a second
// since 1970, modulo 2^32, so that one node's serials come round again only
// after 13.6 years, well past the three years FTS-0009 asks for; and no state
// file is needed to remember the last one.
struct SerialClock {
  std::function<std::uint64_t()> tenths;                 // now, in tenths of a second since 1970
  std::function<void(std::chrono::milliseconds)> sleep;  // waits that long
};

SerialClock SystemSerialClock();

// Takes `count` consecutive serials, the first being the clock's now, and
// returns it only once the clock has passed the last of them, so that no
// later post of the node, in this run or another, can take any of them. It
// waits at most a tenth of a second more than the serials take: a clock set
// back meanwhile is not waited out.
std::uint32_t TakeSerials(std::size_t count, const SerialClock& clock);

// Writes the packet into `directory` (a path, relative to the current
// directory or not) as a new file NNNNNNNN.pkt, the first of `seed`,
// `seed` + 1, ... in 8 lowercase hex digits whose name is free. It is written
// as NNNNNNNN.tmp beside it, flushed, and renamed into place only while the
// name is still free, so that a tosser never sees half a packet and no
// packet is ever replaced. A failure leaves no temporary file. Returns the
// packet's path.
std::string WritePacketFile(FileSystem& fs, const std::string& directory, std::string_view packet, std::uint32_t seed);

// The whole post of a summary (bytes in the code page of settings.charset,
// CR LF or LF line ends): split into parts, serials taken, the packet written.
// The packet's name is its first message's serial. Returns its path.
std::string PostSummary(FileSystem& fs, const PostSettings& settings, std::string_view summary, const PostTime& time,
                        const SerialClock& clock);

}  // namespace vantomir
