// A post made: the MSGID serials made from what it posts, the packet written
// into the directory under a name of its own, the post in the ledger.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fido/packet.h"
#include "fido/post_ledger.h"
#include "fido/post_settings.h"
#include "platform/file_system.h"

namespace vantomir {

// What a post posts, for the MSGID serials and the ledger: the summary's
// text and its period, as the caller names it (its kind and days).
struct PostedSummary {
  std::string_view text;
  std::string_view period;
};

// How many times the ledger holds this text posted to this area (tags in any
// letter case), and the last of those posts; none when it holds none.
std::size_t TimesPosted(const PostLedger& ledger, std::string_view area, const Hash128& text);
const PostEntry* LastPostOf(const PostLedger& ledger, std::string_view area, const Hash128& text);

// The MSGID serial of a post's first message, its other parts taking those
// after it: made from what it posts, the node's address, the area (in any
// letter case), the period and the text, and the times the ledger holds it
// posted before; so a copy of a post that a tosser takes anyway carries the
// MSGIDs of the first and is a dupe to it, and a post made once more on
// purpose carries new ones (past the entries damage lost, too). Serials the
// ledger holds for another post are passed over to the next hash of the
// same.
std::uint32_t PostSerial(const PostSettings& settings, const PostedSummary& summary, std::size_t parts,
                         const PostLedger& ledger);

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
// CR LF or LF line ends), under the directory lock: split into parts, its
// serials made (PostSerial), the packet written, then the ledger with the
// post's entry (a new one taking the mode, owner and group of
// `ledgerModel`). A post cut off between the two comes again with the same
// serials, a dupe of the packet that landed. The packet's name is its
// first message's serial. Returns its path.
std::string PostSummary(FileSystem& fs, const PostSettings& settings, const PostedSummary& summary,
                        const WallTime& time, PostLedger* ledger, const char* ledgerModel = nullptr);

}  // namespace vantomir
