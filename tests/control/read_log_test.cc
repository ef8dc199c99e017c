// A log of one block is read line by line on the main thread, a larger one
// through the read-ahead threads; both must make the very same run.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "control/run_sequence.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "support/test_support.h"

namespace vantomir {
namespace {

using testing::Columns;
using testing::DosLines;
using testing::FaultInjectingFileSystem;
using testing::ReadFile;
using testing::ScopedTempDir;
using testing::WriteFile;

// Without sizes every log looks large, so the read-ahead path reads it.
class NoSizeHints : public FaultInjectingFileSystem {
 public:
  using FaultInjectingFileSystem::FaultInjectingFileSystem;
  std::optional<std::uint64_t> SizeHint(FileHandle) override { return std::nullopt; }
};

struct RunRecord {
  int status = -1;
  std::string screen;
  std::vector<std::string> files;  // KELDO.RPT and the three kept files
};

RunRecord RunIn(const std::filesystem::path& directory, FileSystem& fs, const std::string& log) {
  std::filesystem::current_path(directory);
  WriteFile("KELDO.LOG", log);
  RecordingConsole console;
  RunRecord record;
  record.status = RunProgram(fs, console, {});
  record.screen = console.text();
  for (const char* name : {"KELDO.RPT", "ESTATS.DAT", "TINSTATS.DAT", "TONSTATS.DAT"}) {
    record.files.push_back(ReadFile(name));
  }
  return record;
}

// Noise and lines that fail their numbers, so that the line numbers of the
// skipped-lines count tell whether both paths count lines alike.
std::string MixedLog(int days) {
  std::vector<std::string> lines = {"noise before the first day", "more noise"};
  for (int d = 0; d < days; ++d) {
    const std::string n = std::to_string(d % 17);
    lines.push_back("BEGIN 12/01/1996 03:00:00 toss");
    lines.push_back(Columns({{1, "+ ECHO"}, {13, "AREA." + n}, {45, std::to_string(d)}, {57, "3"}}));
    lines.push_back(Columns({{1, "+ ECHO"}, {13, "AREA.X"}, {62, "Dupes=" + n}}));
    lines.push_back("   @ O=2:5000/" + n + ".0 S=" + std::to_string(100 + d) + "b");
    lines.push_back("&  Unpacking from 2:5000/" + n + "; 99999b");
    lines.push_back(">  Packing     2:5000/9 (" + n + "12b)");
    lines.push_back("   @ O=2:5000/1.0 S=1e999b");  // too big for a single: skipped
    lines.push_back("% FORWARD: msg to 2:5000/1 via hub; 10b ok");
    lines.push_back("% REMAP: xx  Netmail to Sysop subj: hi");
    lines.push_back("* AF 2:5000/3 +AREA." + n);
    lines.push_back("! Bad packet password from 2:5000/" + n);
    lines.push_back("END 12/01/1996 03:04:00 done");
  }
  return DosLines(lines);
}

TEST(ReadLog, LineByLineAndReadAheadMakeTheSameRun) {
  ScopedTempDir dir;
  const std::string log = MixedLog(600);
  ASSERT_LT(log.size(), std::size_t{512} * 1024);  // one block: the line-by-line path
  std::filesystem::create_directory("small");
  std::filesystem::create_directory("large");
  NoSizeHints noSizes(HostFileSystem());
  const RunRecord small = RunIn(dir.path() + "/small", HostFileSystem(), log);
  const RunRecord large = RunIn(dir.path() + "/large", noSizes, log);
  std::filesystem::current_path(dir.path());
  EXPECT_EQ(small.status, 0);
  EXPECT_NE(small.screen.find("Skipped 600 malformed lines of KELDO.LOG (first: line 9)"), std::string::npos);
  EXPECT_EQ(small.status, large.status);
  EXPECT_EQ(small.screen, large.screen);
  EXPECT_EQ(small.files, large.files);
}

}  // namespace
}  // namespace vantomir
