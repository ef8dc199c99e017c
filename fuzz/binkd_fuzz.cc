// Fuzzes the reader of binkd's log: any bytes, read as binkd's log, must be
// taken apart without a crash or undefined behaviour, and read in blocks
// must tally the same as line by line (blocks of a byte), wherever the
// blocks end.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/failure.h"
#include "log/binkd_reader.h"
#include "platform/file.h"

namespace {

void Put(float value, std::string* out) { out->append(reinterpret_cast<const char*>(&value), sizeof value); }

// What a read in blocks of `block` bytes left: the tables cell by cell, the
// skipped lines, the dates, the screen, the errors and the open sessions.
std::string Read(vantomir::FileSystem& fs, std::size_t block, const std::string& prefix) {
  vantomir::RecordingConsole screen;
  vantomir::LogTally tally;
  vantomir::SideFiles sides;
  vantomir::LineSink sink{tally, sides, screen};
  for (vantomir::SideFile side : vantomir::kSideFiles) sides[side].Create(fs, prefix + vantomir::SideFileName(side));
  vantomir::BinkdSessions sessions;
  std::string out;
  vantomir::File log = vantomir::File::OpenRead(fs, "binkd.log");
  {
    vantomir::BinkdReader reader(log, vantomir::LogStart{}, 0, block);
    int firsts = 0;
    try {
      reader.Tally(sink, sessions, [&](const vantomir::BinkdStamp&) { ++firsts; });
    } catch (const vantomir::Failure& failure) {
      if (failure.code != vantomir::kOverflow) std::abort();
      out += "overflow\n";
    }
    const vantomir::BinkdSpan& span = reader.Span();
    if (firsts != (span.any ? 1 : 0)) std::abort();
    out += std::to_string(reader.LineEnds()) + ' ' + std::to_string(span.last.month) + ' ' +
           std::to_string(span.last.second) + '\n';
  }
  log.Close();
  for (auto& side : sides.files) side.Close();
  const vantomir::DayTables& t = tally.tables;
  for (const std::string& key : t.inbound.node) out += key + '\n';
  for (const std::string& key : t.outbound.node) out += key + '\n';
  for (float value : t.inbound.packetBytes) Put(value, &out);
  for (float value : t.inbound.archiveBytes) Put(value, &out);
  for (float value : t.outbound.packetBytes) Put(value, &out);
  out += std::to_string(tally.skippedLines) + ' ' + std::to_string(tally.firstSkippedLine) + '\n' + screen.text();
  out += vantomir::ReadWholeFile(fs, prefix + "KELDO.ERR");
  for (const vantomir::OpenSession& s : sessions.Kept()) out += std::to_string(s.pid) + ' ' + s.node + '\n';
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string dir = [] {
    char pattern[] = "/tmp/vantomir-binkdfuzz-XXXXXX";
    if (::mkdtemp(pattern) == nullptr || ::chdir(pattern) != 0) std::abort();
    return std::string(pattern);
  }();
  vantomir::FileSystem& fs = vantomir::HostFileSystem();
  vantomir::File log = vantomir::File::Create(fs, "binkd.log");
  log.Write(std::string_view(reinterpret_cast<const char*>(data), size));
  log.Close();
  if (Read(fs, 1, "A.") != Read(fs, 1 + size % 61, "B.")) std::abort();
  return 0;
}
