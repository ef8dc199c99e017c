// VANTOMIR.PST, the ledger of the posts made from this directory: one entry
// for each, written once its packet is in place, so that the same summary is
// not posted to an area twice unless asked, and the serials of a later post
// pass over those of the posts before. It is read and replaced whole under
// the directory lock.
//
// The header:
//
//   offset  size  field
//        0     8  magic, the text "VNTMPST1"
//        8     2  headerBytes  uint16: the header's length, 32 here
//       10     2  entryBytes   uint16: each entry's length, 128 here
//       12     4  entries      uint32: how many follow
//       16    16  check        XXH3-128 of the header's bytes before it
//
// then the entries, in the order the posts were made:
//
//   offset  size  field
//        0     8  postedAt     int64: when, in seconds since 1970, UTC
//        8     8  firstSerial  uint64: the MSGID serial of its first message
//                              (its low 32 bits; an earlier version's entry
//                              holds its time in tenths of a second since 1970)
//       16     4  serials      uint32: how many it took, one a message
//       20    16  textHash     XXH3-128 of the summary's bytes as posted
//       36    76  area         the area's tag, its bytes, zeros after it
//      112    16  check        XXH3-128 of the entry's bytes before it
//
// Numbers little-endian whatever the host. An entry stands for a packet
// put in place (an earlier version wrote it before its packet). A later
// version adds fields after those here and before the check, which is
// always the last 16 bytes of the header and of each entry, and says so in
// headerBytes and entryBytes; this one reads the fields it knows and passes
// over the rest. A change that an older version cannot read so takes a new
// magic.
//
// Damage is found by the checks: an entry whose check fails is lost alone,
// as are the entries past the file's end; a header whose magic, lengths or
// check fail loses them all. The post goes on without them, and the next
// ledger holds the entries that were sound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/content_hash.h"
#include "platform/file_system.h"

namespace vantomir {

inline constexpr const char* kPostLedgerName = "VANTOMIR.PST";

struct PostEntry {
  std::int64_t postedAt = 0;
  std::uint64_t firstSerial = 0;
  std::uint32_t serials = 0;
  Hash128 textHash;
  std::string area;
  friend bool operator==(const PostEntry&, const PostEntry&) = default;
};

struct PostLedger {
  std::vector<PostEntry> entries;  // the sound ones, in file order
  // What damage lost: entries whose check failed or that the file cut off,
  // and whether the header itself failed, which loses all of them.
  std::size_t lostEntries = 0;
  bool headerLost = false;
};

std::string EncodePostLedger(const std::vector<PostEntry>& entries);
PostLedger DecodePostLedger(std::string_view bytes);

// The ledger of the current directory; an empty one when it is missing.
PostLedger ReadPostLedger(FileSystem& fs);

// Replaces the current directory's ledger with `entries`, flushed before it
// is renamed into place and the directory flushed after: a post counts on
// it once it returns. A new ledger takes the mode, owner and group of
// `model` when given.
void WritePostLedger(FileSystem& fs, const std::vector<PostEntry>& entries, const char* model = nullptr);

// The line a run shows for a damaged ledger, or empty for a sound one.
std::string PostLedgerDamageLine(const PostLedger& ledger);

}  // namespace vantomir
