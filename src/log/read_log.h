// The read of KELDO.LOG in its two steps: the scan to the first line that
// contains "BEGIN", then every later line to its handler, in file order. The
// caller does what the BEGIN line starts (the heading, the history header)
// between the two.
#pragma once

#include <cstdint>
#include <string>

#include "log/line_tally.h"
#include "log/log_reader.h"
#include "platform/file_system.h"

namespace vantomir {

class LogPass {
 public:
  // Reads from the log's current position on, as `start` says; `threads`
  // read ahead once the log proves larger than one block.
  LogPass(FileSystem& fs, FileHandle log, const LogStart& start = {}, int threads = DefaultReaderThreads());

  // The first line that contains "BEGIN", and its number; false when no line
  // does. The lines before it carry nothing for the run.
  bool FindBegin(std::string* line, std::uint64_t* number);

  // Hands every line after the BEGIN line to its handler.
  void TallyRest(LineSink& sink);

  // Once the log is read to its end: the line ends in the bytes read.
  std::uint64_t LineEnds() const { return reader_.LineEnds(); }

 private:
  LogReader reader_;
};

}  // namespace vantomir
