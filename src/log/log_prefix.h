// The part of KELDO.LOG that a merge already read: is the log still those
// bytes at its start?
#pragma once

#include <cstdint>

#include "base/content_hash.h"
#include "platform/file_system.h"

namespace vantomir {

struct PrefixCheck {
  bool same = false;        // the log's first bytes are the ones recorded
  bool goesOn = false;      // and more bytes follow them
  bool endsWithCr = false;  // the last of them is a CR
};

// Reads the first `bytes` bytes of the log into `hash` and compares their
// hash with `expected`.
PrefixCheck CheckLogPrefix(FileSystem& fs, FileHandle log, std::uint64_t bytes, const Hash128& expected,
                           ContentHash* hash);

}  // namespace vantomir
