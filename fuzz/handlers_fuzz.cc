// Fuzzes the line reader and the twelve line handlers: any bytes, read as a
// log, must be classified and handled without a crash or undefined
// behaviour; the only failure allowed is an overflow of a running sum. The
// log reader that reads ahead must keep the same lines, with the same
// selectors and fields, wherever its blocks end.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/failure.h"
#include "base/text_ops.h"
#include "log/line_tally.h"
#include "log/log_reader.h"
#include "platform/line_reader.h"

namespace {

std::string& ScratchDirectory() {
  static std::string dir = [] {
    char pattern[] = "/tmp/vantomir-fuzz-XXXXXX";
    if (::mkdtemp(pattern) == nullptr || ::chdir(pattern) != 0) std::abort();
    return std::string(pattern);
  }();
  return dir;
}

struct Kept {
  std::uint64_t number;
  vantomir::Selector kind;
  std::string text;  // the line, or the key of a sound traffic line
  vantomir::TrafficCounts counts;
};

bool Same(const Kept& a, const Kept& b) {
  return a.number == b.number && a.kind == b.kind && a.text == b.text && a.counts.malformed == b.counts.malformed &&
         (a.counts.malformed || (a.counts.received == b.counts.received && a.counts.sent == b.counts.sent &&
                                 a.counts.amount == b.counts.amount && a.counts.hasDupes == b.counts.hasDupes));
}

Kept Keep(std::uint64_t number, vantomir::Selector kind, std::string_view text, const vantomir::TrafficCounts& counts,
          std::string_view key) {
  const bool keyed = vantomir::IsTraffic(kind);
  return Kept{number, kind, std::string(keyed ? (counts.malformed ? "" : key) : text), counts};
}

void CompareReaders(vantomir::FileSystem& fs, std::size_t block, std::size_t limit) {
  std::vector<Kept> expected;
  {
    vantomir::FileHandle log = fs.OpenRead("KELDO.LOG");
    vantomir::LineReader reader(fs, log);
    std::string_view line;
    std::uint64_t number = 0;
    while (reader.Next(&line)) {
      ++number;
      const vantomir::Selector kind = vantomir::Classify(line);
      if (kind == vantomir::Selector::kNone && !vantomir::Contains(line, "BEGIN")) continue;
      vantomir::TrafficFields fields;
      if (vantomir::IsTraffic(kind)) fields = vantomir::ReadTrafficLine(kind, line);
      expected.push_back(Keep(number, kind, line, fields.counts, fields.key.text));
    }
    fs.Close(log);
  }
  vantomir::FileHandle log = fs.OpenRead("KELDO.LOG");
  std::size_t at = 0;
  {
    vantomir::LogReader reader(fs, log, 0, block, limit);
    vantomir::LineBatch batch;
    while (reader.Next(&batch)) {
      if (batch.lines.empty() || batch.lines.size() > limit) std::abort();
      for (const vantomir::ReadLine& line : batch.lines) {
        std::string_view key;
        if (vantomir::IsTraffic(line.kind) && !line.malformed) {
          vantomir::Table table;
          key = reader.Key(line.keyId, &table).text;
        }
        if (at == expected.size() ||
            !Same(expected[at++], Keep(batch.lineBase + line.number, line.kind, line.Text(), line.Counts(), key))) {
          std::abort();
        }
      }
    }
  }
  fs.Close(log);
  if (at != expected.size()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ScratchDirectory();
  vantomir::FileSystem& fs = vantomir::HostFileSystem();
  {
    vantomir::FileHandle log = fs.Create("KELDO.LOG");
    if (size > 0) fs.Write(log, reinterpret_cast<const char*>(data), size);
    fs.Close(log);
  }
  vantomir::RecordingConsole screen;
  vantomir::LogTally tally;
  vantomir::SideFiles sides;
  vantomir::LineSink sink{tally, sides, screen};
  for (vantomir::SideFile side : vantomir::kSideFiles) sides[side].Create(fs, vantomir::SideFileName(side));
  vantomir::FileHandle log = fs.OpenRead("KELDO.LOG");
  try {
    vantomir::LineReader reader(fs, log);
    std::string_view line;
    while (reader.Next(&line)) {
      ++tally.lineNumber;
      vantomir::DispatchLine(sink, line);
    }
  } catch (const vantomir::Failure& failure) {
    if (failure.code != vantomir::kOverflow) std::abort();
  }
  fs.Close(log);
  for (auto& side : sides.files) side.Close();
  if (tally.skippedLines > tally.lineNumber) std::abort();
  CompareReaders(fs, 1 + size % 61, 1 + size % 7);
  return 0;
}
