// A post made: the MSGID serials taken from the clock and the ledger, the
// packet written into the directory under a name of its own.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "fido/packet.h"
#include "fido/post_ledger.h"
#include "fido/post_settings.h"
#include "platform/file_system.h"

namespace vantomir {

// The clock of the MSGID serials: a serial is the time in tenths of a second
// since 1970, or just past the last one the ledger holds when that is later,
// modulo 2^32 in the MSGID, so that one node's serials come round again only
// after 13.6 years, well past the three years FTS-0009 asks for.
struct SerialClock {
  std::function<std::uint64_t()> tenths;                 // now, in tenths of a second since 1970
  std::function<void(std::chrono::milliseconds)> sleep;  // waits that long
};

SerialClock SystemSerialClock();

// How many of a post's serials the clock passes before the post ends, and
// the longest the post waits for it: a post of the node from another
// directory, which has a ledger of its own, then takes none of them.
inline constexpr std::size_t kSerialsPassed = 10;
inline constexpr std::chrono::milliseconds kLongestSerialWait{1000};

// Takes `count` consecutive serials, the first the clock's now or, when the
// clock is not past it, the one after `lastTaken`; returns the first once
// the clock has passed the first kSerialsPassed of them (all of them, when
// fewer), or once it has waited kLongestSerialWait, whichever comes first.
// The ledger keeps the serials of one directory apart however many a post
// takes; the wait keeps most of them apart from another directory's, which
// go by the clock.
std::uint64_t TakeSerials(std::size_t count, std::optional<std::uint64_t> lastTaken, const SerialClock& clock);

// Writes the packet into `directory` (a path, relative to the current
// directory or not) as a new file NNNNNNNN.pkt, the first of `seed`,
// `seed` + 1, ... in 8 lowercase hex digits whose name is free, so that a
// tosser never sees half a packet and no packet is ever replaced. Where the
// system has them the packet is written as a file without a name, which a
// killed run leaves nowhere, and named once whole; elsewhere as
// vantomir-NNNNNNNN.tmp, held while the run lasts, and renamed once whole.
// First it removes every vantomir-NNNNNNNN.tmp of the directory that no run
// holds any more: the leftovers of killed runs. A failure leaves no
// temporary file. Returns the packet's path.
std::string WritePacketFile(FileSystem& fs, const std::string& directory, std::string_view packet, std::uint32_t seed);

// Whether `name` is one that WritePacketFile writes a packet under before
// it is whole, in any letter case.
bool IsPacketTempName(std::string_view name);

// The whole post of a summary (bytes in the code page of settings.charset,
// CR LF or LF line ends), under the directory lock: split into parts,
// serials taken past the ledger's, the ledger written with the post's entry
// (a new one taking the mode, owner and group of `ledgerModel`), then the
// packet written. The packet's name is its first message's serial. Returns
// its path.
std::string PostSummary(FileSystem& fs, const PostSettings& settings, std::string_view summary, const WallTime& time,
                        const SerialClock& clock, PostLedger* ledger, const char* ledgerModel = nullptr);

}  // namespace vantomir
