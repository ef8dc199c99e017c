// The read of KELDO.LOG in its two steps: the scan to the first line that
// contains "BEGIN", then every later line to its handler, in file order. The
// caller does what the BEGIN line starts (the heading, the history header)
// between the two.
#pragma once

#include <cstdint>
#include <string>

#include "log/line_tally.h"
#include "log/log_reader.h"
#include "platform/file.h"

namespace vantomir {

// A read that goes on from where an earlier merge of the log stopped.
struct GoingOn {
  // The BEGIN line in effect when the earlier reading ended; none when its
  // scan never ended.
  const std::string* beginLine = nullptr;
  // The earlier part ended inside a line: the rest of it is dropped.
  bool dropCutRest = false;
  // That rest holds text before its line end.
  bool restHasText = false;
};

// How the read of the log opens.
enum class Opening {
  kNoBegin,        // no line contains "BEGIN": nothing is tallied
  kBeginFound,     // the scan stopped at the first line that contains "BEGIN"
  kSessionGoesOn,  // the earlier reading's session goes on: no scan at all
};

class LogPass {
 public:
  // Reads from the log's current position on, as `start` says; `threads`
  // read ahead once the log proves larger than one block. The log outlives
  // the pass.
  LogPass(const File& log, const LogStart& start = {}, int threads = DefaultReaderThreads());

  // The first line that contains "BEGIN", and its number; false when no line
  // does. The lines before it carry nothing for the run.
  bool FindBegin(std::string* line, std::uint64_t* number);

  // The opening of a read that goes on: the session left open goes on when
  // there is one and a line that a handler takes (or the rest of the cut
  // line, when it holds text and no "BEGIN") stands before the first line
  // that contains "BEGIN"; every line from there on goes to TallyRest, and
  // `line` is the earlier BEGIN line. Otherwise as FindBegin, after the cut
  // line's rest, which is read and dropped unless it holds "BEGIN": then it
  // is the first line that does.
  Opening Open(const GoingOn& on, std::string* line, std::uint64_t* number);
  // After Open: the rest of the cut line held text and was dropped.
  bool RestSkipped() const { return restSkipped_; }

  // Hands every line after the BEGIN line to its handler.
  void TallyRest(LineSink& sink);

  // Once the log is read to its end: the line ends in the bytes read.
  std::uint64_t LineEnds() const { return reader_.LineEnds(); }

 private:
  LogReader reader_;
  const std::uint64_t startBase_;  // the lines before the read's first
  bool restSkipped_ = false;
};

}  // namespace vantomir
