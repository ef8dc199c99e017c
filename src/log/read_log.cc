#include "log/read_log.h"

#include <vector>

#include "base/text_ops.h"
#include "log/traffic_handlers.h"

namespace vantomir {

LogPass::LogPass(FileSystem& fs, FileHandle log, const LogStart& start, int threads)
    : reader_(fs, log, threads, LogReader::kBlock, LogReader::kBatchLimit, start), startBase_(start.lineBase) {}

bool LogPass::FindBegin(std::string* line, std::uint64_t* number) {
  do {
    for (; next_ < batch_.lines.size(); ++next_) {
      const ReadLine& read = batch_.lines[next_];
      if (Contains(read.Text(), "BEGIN")) {
        line->assign(read.Text());
        *number = batch_.lineBase + read.number;
        ++next_;
        return true;
      }
    }
    next_ = 0;
  } while (reader_.Next(&batch_));
  return false;
}

Opening LogPass::Open(const GoingOn& on, std::string* line, std::uint64_t* number) {
  // Only lines that a handler takes or that contain "BEGIN" are handed out;
  // the cut line's rest is the read's first line, when it is one of them.
  const std::uint64_t restNumber = startBase_ + 1;
  bool restSeen = !on.dropCutRest;
  bool mayGoOn = on.beginLine != nullptr;
  auto goOn = [&] {
    line->assign(*on.beginLine);
    *number = startBase_;
    return Opening::kSessionGoesOn;
  };
  do {
    for (; next_ < batch_.lines.size(); ++next_) {
      const ReadLine& read = batch_.lines[next_];
      const std::uint64_t at = batch_.lineBase + read.number;
      const bool begins = Contains(read.Text(), "BEGIN");
      if (!restSeen) {
        restSeen = true;
        if (at == restNumber) {
          // Dropped; a rest with "BEGIN" in it is the first such line, with
          // nothing before it.
          if (mayGoOn && !begins) {
            ++next_;
            return goOn();
          }
          mayGoOn = false;
          continue;
        }
        // The rest was a line that no handler takes.
        if (mayGoOn && on.restHasText) return goOn();
      }
      if (mayGoOn && !begins && read.kind != Selector::kNone) return goOn();
      if (begins) {
        line->assign(read.Text());
        *number = at;
        ++next_;
        return Opening::kBeginFound;
      }
    }
    next_ = 0;
  } while (reader_.Next(&batch_));
  if (!restSeen && mayGoOn && on.restHasText) return goOn();
  return Opening::kNoBegin;
}

void LogPass::TallyRest(LineSink& sink) {
  LogTally& tally = sink.tally;
  // The row of each key number, 0 until the first line that names it.
  std::vector<std::size_t> rows;
  do {
    for (; next_ < batch_.lines.size(); ++next_) {
      const ReadLine& line = batch_.lines[next_];
      // The lines may have been read on other cores: fetch them ahead.
      __builtin_prefetch(&line + 12);
      tally.lineNumber = batch_.lineBase + line.number;
      if (!IsTraffic(line.kind)) {
        DispatchEventLine(sink, line.kind, line.Text());
      } else if (line.malformed) {
        std::size_t none = 0;
        TallyTrafficLine(sink, line.kind, line.Counts(), TrafficKey{}, none);
      } else {
        if (line.keyId >= rows.size()) rows.resize(2 * line.keyId + 64, 0);
        std::size_t& row = rows[line.keyId];
        Table table;
        TallyTrafficLine(sink, line.kind, line.Counts(), row != 0 ? TrafficKey{} : reader_.Key(line.keyId, &table),
                         row);
      }
    }
    next_ = 0;
  } while (reader_.Next(&batch_));
}

}  // namespace vantomir
