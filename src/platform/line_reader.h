// Splits a text file into lines without copying them where it can.
//
// A CR ends a line, and an LF that is the very next byte belongs to that line
// end; an LF that follows no CR ends a line too, so that logs written on Unix
// systems work. NUL bytes are dropped (CR NUL LF therefore ends two lines).
// Ctrl-Z is an ordinary character. A file that ends with a line end has no
// extra empty line after it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/file.h"

namespace vantomir {

// The first CR, LF or NUL at or after `from`, or `end`.
const char* FindLineStop(const char* from, const char* end);

class LineReader {
 public:
  // Reads `file` from where it stands; the file outlives the reader.
  explicit LineReader(File& file);
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // The next line without its line end; false at the end of the file. The view
  // stays valid until the next call.
  bool Next(std::string_view* line);

 private:
  bool Refill();

  File& file_;
  char* buffer_;
  const char* pos_ = nullptr;
  const char* end_ = nullptr;
  bool eof_ = false;
  bool skipLeadingLf_ = false;
  std::string carry_;
};

}  // namespace vantomir
