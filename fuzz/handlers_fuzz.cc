// Fuzzes the line reader and the twelve line handlers: any bytes, read as a
// log, must be classified and handled without a crash or undefined
// behaviour; the only failure allowed is an overflow of a running sum. The
// log reader that reads ahead must tally the same as line by line, wherever
// its blocks end.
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
#include "platform/file.h"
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

// What a read left: the tables cell by cell, the kept texts, the skipped
// lines, the screen and the side files (written under `prefix`).
std::string Describe(vantomir::FileSystem& fs, const vantomir::LogTally& tally,
                     const vantomir::RecordingConsole& screen, const std::string& prefix) {
  std::string out;
  auto cells = [&](const std::vector<float>& column) {
    for (float value : column) out.append(reinterpret_cast<const char*>(&value), sizeof value);
  };
  const vantomir::DayTables& t = tally.tables;
  for (const auto* keys : {&t.echo.tag, &t.inbound.node, &t.outbound.node}) {
    for (const std::string& key : *keys) out += key + '\n';
  }
  for (const auto* column : {&t.echo.received, &t.echo.sent, &t.inbound.packetBytes, &t.inbound.archiveBytes,
                             &t.inbound.dupes, &t.outbound.packetBytes}) {
    cells(*column);
  }
  out += std::to_string(t.echo.currentRow) + ' ' + std::to_string(t.inbound.currentRow) + ' ' +
         std::to_string(t.outbound.currentRow) + ' ' + std::to_string(tally.skippedLines) + ' ' +
         std::to_string(tally.firstSkippedLine) + '\n' + tally.lastBeginLine + '\n' + tally.lastEndLine + '\n' +
         screen.text();
  for (vantomir::SideFile side : vantomir::kSideFiles) {
    out += vantomir::ReadWholeFile(fs, prefix + vantomir::SideFileName(side));
  }
  return out;
}

// The log read line by line (up to the first line containing "BEGIN", then
// every later line to its handler) and through the log reader that reads
// ahead must tally the same, wherever its blocks end.
void CompareReaders(vantomir::FileSystem& fs, std::size_t block) {
  std::string described[2];
  for (int pass = 0; pass < 2; ++pass) {
    const std::string prefix = pass == 0 ? "A." : "B.";
    vantomir::RecordingConsole screen;
    vantomir::LogTally tally;
    vantomir::SideFiles sides;
    vantomir::LineSink sink{tally, sides, screen};
    for (vantomir::SideFile side : vantomir::kSideFiles) sides[side].Create(fs, prefix + vantomir::SideFileName(side));
    vantomir::File log = vantomir::File::OpenRead(fs, "KELDO.LOG");
    std::string begin;
    std::uint64_t number = 0;  // of the BEGIN line
    std::string failed;
    try {
      if (pass == 0) {
        vantomir::LineReader reader(log);
        std::string_view line;
        for (std::uint64_t read = 1; reader.Next(&line); ++read) {
          if (vantomir::Contains(line, "BEGIN")) {
            begin = line;
            number = read;
            while (reader.Next(&line)) {
              tally.lineNumber = ++read;
              vantomir::DispatchLine(sink, line);
            }
            break;
          }
        }
      } else {
        vantomir::LogReader reader(log, 0, block);
        if (reader.FindBegin(&begin, &number)) reader.TallyRest(sink);
      }
    } catch (const vantomir::Failure& failure) {
      failed = std::to_string(failure.code);
    }
    log.Close();
    for (auto& side : sides.files) side.Close();
    described[pass] = begin + '\n' + std::to_string(number) + ' ' + failed + '\n' + Describe(fs, tally, screen, prefix);
  }
  if (described[0] != described[1]) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ScratchDirectory();
  vantomir::FileSystem& fs = vantomir::HostFileSystem();
  {
    vantomir::File log = vantomir::File::Create(fs, "KELDO.LOG");
    log.Write(std::string_view(reinterpret_cast<const char*>(data), size));
    log.Close();
  }
  vantomir::RecordingConsole screen;
  vantomir::LogTally tally;
  vantomir::SideFiles sides;
  vantomir::LineSink sink{tally, sides, screen};
  for (vantomir::SideFile side : vantomir::kSideFiles) sides[side].Create(fs, vantomir::SideFileName(side));
  vantomir::File log = vantomir::File::OpenRead(fs, "KELDO.LOG");
  try {
    vantomir::LineReader reader(log);
    std::string_view line;
    while (reader.Next(&line)) {
      ++tally.lineNumber;
      vantomir::DispatchLine(sink, line);
    }
  } catch (const vantomir::Failure& failure) {
    if (failure.code != vantomir::kOverflow) std::abort();
  }
  log.Close();
  for (auto& side : sides.files) side.Close();
  if (tally.skippedLines > tally.lineNumber) std::abort();
  CompareReaders(fs, 1 + size % 61);
  return 0;
}
