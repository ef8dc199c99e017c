// What LogReader and BinkdReader share of their blocks: their sizes, the
// threads that read them ahead, a block's read and the log's hash, which
// stops at a last line that waits for its end.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <string_view>

#include "base/content_hash.h"
#include "log/log_reader.h"
#include "platform/file.h"

namespace vantomir::reader_blocks {

// Page alignment lets the kernel copy blocks at full speed.
inline constexpr std::size_t kAlign = 4096;
// Room after a block's bytes, so that a search may read a few bytes on.
inline constexpr std::size_t kPad = 64;
inline constexpr std::size_t kNoEnd = ~std::size_t{0};
// A thread forgets the keys it has met beyond this many.
inline constexpr std::size_t kCachedKeys = std::size_t{1} << 16;
inline constexpr std::size_t kMostBlock = std::size_t{4} << 20;
// The blocks held at once take at most this much memory: on a machine of
// many CPUs they are smaller, not more memory.
inline constexpr std::size_t kBlockMemory = std::size_t{16} << 20;

// Room for every thread's block, the one being tallied and two made ahead.
inline std::size_t SlotsFor(int threads) { return threads > 0 ? static_cast<std::size_t>(threads) + 3 : 2; }

// At most a few megabytes, so that a block names fewer keys than KeyCache has
// places for, and smaller on a machine of many CPUs.
inline std::size_t BlockFor(std::size_t block, int threads) {
  return std::clamp<std::size_t>(std::min(block, kBlockMemory / SlotsFor(threads)), 1, kMostBlock);
}

// No more threads than blocks after the first, where the log's size is known.
inline int ThreadsFor(const File& file, int threads, std::size_t block, const LogStart& start) {
  if (threads <= 0) return 0;
  std::optional<std::uint64_t> size = file.SizeHint();
  if (!size) return threads;
  size = std::min(*size, start.end);
  const std::uint64_t blocks = (*size > start.offset ? *size - start.offset : 0) / BlockFor(block, threads);
  return static_cast<int>(std::min<std::uint64_t>(static_cast<std::uint64_t>(threads), blocks));
}

// Up to `want` bytes of the file from `offset` on into `data`, fewer only at
// its end; a failure to read is kept in `failure`, and the bytes read before
// it count, so that the whole lines among them are still tallied.
inline std::size_t ReadBlock(const File& file, std::uint64_t offset, char* data, std::size_t want,
                             std::exception_ptr* failure) {
  std::size_t size = 0;
  try {
    while (size < want) {
      const std::size_t n = file.ReadAt(offset + size, data + size, want - size);
      if (n == 0) break;
      size += n;
    }
  } catch (...) {
    *failure = std::current_exception();
  }
  return size;
}

// Adds a block's bytes to the log's hash; `mark`, where it is no kNoEnd, is
// the end of the block's last line, where `held` takes a copy of the hash,
// so that a last line that waits can be left out of it.
inline void HashBlock(std::string_view bytes, std::size_t mark, ContentHash& hash, ContentHash& held) {
  if (mark == kNoEnd) {
    hash.Update(bytes);
    return;
  }
  hash.Update(bytes.substr(0, mark));
  held.CopyFrom(hash);
  hash.Update(bytes.substr(mark));
}

}  // namespace vantomir::reader_blocks
