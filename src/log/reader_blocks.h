// What LogReader and BinkdReader share of their blocks: their sizes, the
// threads that read them ahead, a block's read, the log's hash, which stops
// at a last line that waits for its end, and the line ends and lines found
// in a block.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/content_hash.h"
#include "log/log_reader.h"
#include "platform/file.h"
#include "platform/line_reader.h"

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

inline bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// The first line end of data[from, to), NULs passed over; kNoEnd without one.
inline std::size_t FirstEnd(const char* data, std::size_t from, std::size_t to) {
  for (const char* p = data + from;; ++p) {
    p = FindLineStop(p, data + to);
    if (p == data + to) return kNoEnd;
    if (*p != '\0') return static_cast<std::size_t>(p - data);
  }
}

// The last line end of data[from, to); kNoEnd without one.
inline std::size_t LastEnd(const char* data, std::size_t from, std::size_t to) {
  std::size_t i = to;
#if defined(__SSE2__)
  // Sixteen bytes at a time from the end: a block that a long line fills
  // is passed over quickly.
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  for (; i - from >= 16; i -= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i - 16));
    const auto ends =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf))));
    if (ends != 0) return i - 16 + static_cast<std::size_t>(31 - __builtin_clz(ends));
  }
#endif
  for (; i > from; --i) {
    if (IsLineEnd(data[i - 1])) return i - 1;
  }
  return kNoEnd;
}

// The bytes of [from, to) without their NULs, appended to `out`.
inline void AppendWithoutNuls(std::string& out, const char* from, const char* to) {
  while (from < to) {
    const char* nul = static_cast<const char*>(std::memchr(from, '\0', static_cast<std::size_t>(to - from)));
    if (nul == nullptr) nul = to;
    out.append(from, nul);
    from = nul + 1;
  }
}

// The line that starts at data[*at] and ends before `end`, which is a line
// end; its NULs dropped into `scratch`. *at moves to the next line.
inline std::string_view TakeLine(const char* data, std::size_t* at, std::size_t end, std::string& scratch) {
  const char* p = data + *at;
  const char* stop = FindLineStop(p, data + end);
  std::string_view text(p, static_cast<std::size_t>(stop - p));
  if (*stop == '\0') {
    const char* lineEnd = stop;
    while (!IsLineEnd(*lineEnd)) ++lineEnd;
    scratch.clear();
    AppendWithoutNuls(scratch, p, lineEnd);
    text = scratch;
    stop = lineEnd;
  }
  const char* next = stop + 1;
  if (*stop == '\r' && next < data + end && *next == '\n') ++next;
  *at = static_cast<std::size_t>(next - data);
  return text;
}

// Where a block's own lines lie, once its bytes are read: a later block's
// begin after its first line end (the end of a line begun before it), and
// all end at its last line end; the first may start with the LF of a CR LF
// whose CR ended the part read before.
template <typename Block>
void FrameBlock(Block& b, bool skipLeadingLf) {
  const char* d = b.data;
  if (b.first) {
    b.headEnd = kNoEnd;
    b.linesBegin = skipLeadingLf && b.size > 0 && d[0] == '\n' ? 1 : 0;
  } else {
    b.headEnd = FirstEnd(d, 0, b.size);
    b.linesBegin = b.headEnd == kNoEnd                                                          ? b.size
                   : d[b.headEnd] == '\r' && b.headEnd + 1 < b.size && d[b.headEnd + 1] == '\n' ? b.headEnd + 2
                                                                                                : b.headEnd + 1;
  }
  const std::size_t last = LastEnd(d, b.linesBegin, b.size);
  b.linesEnd = last == kNoEnd ? b.linesBegin : last + 1;
}

}  // namespace vantomir::reader_blocks
