#include "platform/line_reader.h"

#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vantomir {

namespace {

// Small enough that the buffer's pages are touched once and then reused:
// a fresh page costs more than the extra reads.
constexpr std::size_t kBlock = 1 << 16;
// Page alignment lets the kernel copy blocks at full speed.
constexpr std::size_t kAlign = 4096;

}  // namespace

const char* FindLineStop(const char* from, const char* end) {
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i nul = _mm_setzero_si128();
  for (; end - from >= 16; from += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const __m128i stops =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, lf)), _mm_cmpeq_epi8(block, nul));
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(stops));
    if (mask != 0) return from + __builtin_ctz(mask);
  }
#endif
  for (; from < end; ++from) {
    if (*from == '\r' || *from == '\n' || *from == '\0') return from;
  }
  return end;
}

LineReader::LineReader(File& file)
    : file_(file), buffer_(static_cast<char*>(::operator new (kBlock, std::align_val_t{kAlign}))) {}

LineReader::~LineReader() { ::operator delete (buffer_, std::align_val_t{kAlign}); }

bool LineReader::Refill() {
  if (eof_) return false;
  std::size_t n = file_.Read(buffer_, kBlock);
  if (n == 0) {
    eof_ = true;
    pos_ = end_ = nullptr;
    return false;
  }
  pos_ = buffer_;
  end_ = buffer_ + n;
  if (skipLeadingLf_) {
    skipLeadingLf_ = false;
    if (*pos_ == '\n') ++pos_;
  }
  return true;
}

bool LineReader::Next(std::string_view* line) {
  carry_.clear();
  bool started = false;  // bytes of this line are already in carry_
  for (;;) {
    if (pos_ == end_) {
      if (!Refill()) {
        if (!started) return false;
        *line = carry_;
        return true;
      }
      if (pos_ == end_) continue;
    }
    const char* stop = FindLineStop(pos_, end_);
    if (stop == end_ || *stop == '\0') {
      // The line goes on after a dropped NUL or in the next block.
      carry_.append(pos_, static_cast<std::size_t>(stop - pos_));
      started = true;
      pos_ = stop == end_ ? end_ : stop + 1;
      continue;
    }
    if (!started) {
      *line = std::string_view(pos_, static_cast<std::size_t>(stop - pos_));
    } else {
      carry_.append(pos_, static_cast<std::size_t>(stop - pos_));
      *line = carry_;
    }
    pos_ = stop + 1;
    if (*stop == '\r') {
      if (pos_ < end_) {
        if (*pos_ == '\n') ++pos_;
      } else {
        skipLeadingLf_ = true;
      }
    }
    return true;
  }
}

}  // namespace vantomir
