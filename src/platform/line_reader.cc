#include "platform/line_reader.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace vantomir {

namespace {

constexpr std::size_t kBlock = 1 << 20;
// Page alignment lets the kernel copy blocks at full speed.
constexpr std::size_t kAlign = 4096;

const char* Find(const char* from, const char* end, char c) {
  const void* hit = std::memchr(from, c, static_cast<std::size_t>(end - from));
  return hit ? static_cast<const char*>(hit) : end;
}

}  // namespace

LineReader::LineReader(FileSystem& fs, FileHandle file)
    : fs_(fs), file_(file), buffer_(static_cast<char*>(std::aligned_alloc(kAlign, kBlock))) {
  if (buffer_ == nullptr) throw std::bad_alloc();
}

LineReader::~LineReader() { std::free(buffer_); }

bool LineReader::Refill() {
  if (eof_) return false;
  std::size_t n = fs_.Read(file_, buffer_, kBlock);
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
  nextCr_ = Find(pos_, end_, '\r');
  nextLf_ = Find(pos_, end_, '\n');
  nextNul_ = Find(pos_, end_, '\0');
  return true;
}

void LineReader::AppendWithoutNuls(const char* begin, const char* end) {
  while (begin < end) {
    const char* nul = Find(begin, end, '\0');
    carry_.append(begin, static_cast<std::size_t>(nul - begin));
    begin = nul + (nul < end ? 1 : 0);
  }
}

bool LineReader::Next(std::string_view* line) {
  carry_.clear();
  bool started = false;  // bytes of this line were seen in an earlier block
  for (;;) {
    if (pos_ == end_) {
      if (!Refill()) {
        if (!started) return false;
        *line = carry_;
        return true;
      }
      if (pos_ == end_) continue;
    }
    if (nextCr_ < pos_) nextCr_ = Find(pos_, end_, '\r');
    if (nextLf_ < pos_) nextLf_ = Find(pos_, end_, '\n');
    const char* stop = nextCr_ < nextLf_ ? nextCr_ : nextLf_;
    if (nextNul_ < pos_) nextNul_ = Find(pos_, end_, '\0');
    const bool hasNul = nextNul_ < stop;
    if (stop == end_) {
      // The line goes on in the next block.
      AppendWithoutNuls(pos_, end_);
      started = true;
      pos_ = end_;
      continue;
    }
    if (!started && !hasNul) {
      *line = std::string_view(pos_, static_cast<std::size_t>(stop - pos_));
    } else {
      AppendWithoutNuls(pos_, stop);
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
