// The part of KELDO.LOG that a merge already read: is the log still those
// bytes at its start?
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "base/content_hash.h"
#include "platform/file.h"

namespace vantomir {

struct PrefixCheck {
  bool same = false;        // the log's first bytes are the ones recorded
  bool goesOn = false;      // and more bytes follow them
  bool endsWithCr = false;  // the last of them is a CR
};

// Reads the first `bytes` bytes of the log into `hash` and compares their
// hash with `expected`.
PrefixCheck CheckLogPrefix(const File& log, std::uint64_t bytes, const Hash128& expected, ContentHash* hash);

// The hashes of the log's first `lengths[i]` bytes, for lengths in rising
// order, none beyond the log's end: one read of the log up to the last of
// them. A length the log no longer reaches has no hash.
std::vector<std::optional<Hash128>> PrefixHashes(const File& log, const std::vector<std::uint64_t>& lengths);

}  // namespace vantomir
