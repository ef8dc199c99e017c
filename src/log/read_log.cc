#include "log/read_log.h"

#include <vector>

#include "base/text_ops.h"
#include "log/traffic_handlers.h"

namespace vantomir {

LogPass::LogPass(FileSystem& fs, FileHandle log, const LogStart& start, int threads)
    : reader_(fs, log, threads, LogReader::kBlock, LogReader::kBatchLimit, start) {}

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
