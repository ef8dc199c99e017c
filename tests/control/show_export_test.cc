// --show: the report as UTF-8 text on standard output and nothing else,
// with no file changed.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "control/failure_exits.h"
#include "control/run_sequence.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "support/log_lines.h"
#include "support/test_support.h"

namespace vantomir::testing {
namespace {

// Every file of the current directory with its bytes.
std::map<std::string, std::string> Snapshot() {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    files[entry.path().filename().string()] = ReadFile(entry.path().filename().string());
  }
  return files;
}

// Passes every call on, and notes each one that could change a file and
// whether the directory lock was taken.
class WatchingFileSystem : public FaultInjectingFileSystem {
 public:
  WatchingFileSystem() : FaultInjectingFileSystem(HostFileSystem()) {}
  FileHandle Create(const std::string& name) override {
    changes.push_back("create " + name);
    return FaultInjectingFileSystem::Create(name);
  }
  FileHandle CreateExclusive(const std::string& name) override {
    changes.push_back("create " + name);
    return FaultInjectingFileSystem::CreateExclusive(name);
  }
  FileHandle OpenAppend(const std::string& name) override {
    changes.push_back("append " + name);
    return FaultInjectingFileSystem::OpenAppend(name);
  }
  void Write(FileHandle file, const char* data, std::size_t n) override {
    changes.push_back("write");
    FaultInjectingFileSystem::Write(file, data, n);
  }
  void Remove(const std::string& name) override {
    changes.push_back("remove " + name);
    FaultInjectingFileSystem::Remove(name);
  }
  void Truncate(const std::string& name, std::uint64_t size) override {
    changes.push_back("truncate " + name);
    FaultInjectingFileSystem::Truncate(name, size);
  }
  void Rename(const std::string& from, const std::string& to) override {
    changes.push_back("rename " + from);
    FaultInjectingFileSystem::Rename(from, to);
  }
  void LockDirectory() override {
    locked = true;
    FaultInjectingFileSystem::LockDirectory();
  }

  std::vector<std::string> changes;
  bool locked = false;
};

// A screen that counts what would colour or clear a terminal.
class CountingConsole : public RecordingConsole {
 public:
  void SetColours(int, int) override { ++styled; }
  void SetBorder(int) override { ++styled; }
  void Clear() override { ++styled; }
  int styled = 0;
};

// --show

std::string Golden(const std::string& name) { return std::string(VANTOMIR_TEST_DATA) + "/golden/" + name; }

TEST(Show, WritesTheReportAsUtf8WithLfLineEnds) {
  ScopedTempDir dir;
  WriteFile("KELDO.RPT", ReadFile(Golden("daily/ALL_NOTOTALS.RPT")));
  const ProgramResult shown = RunVantomir(dir.path(), {"--show"});
  EXPECT_EQ(shown.status, 0);
  // Converted by iconv -f CP437 -t UTF-8, CR LF to LF, and the bytes 01, 1A
  // and 7F, which iconv keeps as controls, to their glyphs ☺ → ⌂.
  EXPECT_EQ(shown.output, ReadFile(Golden("daily/ALL_NOTOTALS.utf8")));
  EXPECT_EQ(shown.errors, "");
}

struct ShownCase {
  const char* name;
  std::string report;
  std::string shown;
};

class ShownBytes : public ::testing::TestWithParam<ShownCase> {};

TEST_P(ShownBytes, AreGlyphsAndOnlyCrLfEndsALine) {
  ScopedTempDir dir;
  WriteFile("KELDO.RPT", GetParam().report);
  RecordingConsole screen;
  EXPECT_EQ(RunProgram(HostFileSystem(), screen, {"--show"}), kExitNormal);
  EXPECT_EQ(screen.text(), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Reports, ShownBytes,
                         ::testing::Values(ShownCase{"Empty", "", ""}, ShownCase{"BlankLine", "\r\n", "\n"},
                                           ShownCase{"LoneCrAndLf", "A\rB\nC\r\n", "A\u266aB\u25d9C\n"},
                                           ShownCase{"CrBeforeCrLf", "\r\r\n", "\u266a\n"},
                                           ShownCase{"LastLineUnended", "one\r\ntwo", "one\ntwo"},
                                           ShownCase{"EscapeNulAndFF", std::string("\x1b[2J\0\xff", 6),
                                                     "\u2190[2J \u00a0"}),
                         [](const ::testing::TestParamInfo<ShownCase>& info) { return std::string(info.param.name); });

TEST(Show, WithoutAReportExitsTwoWithOneLineOnStandardError) {
  ScopedTempDir dir;
  WriteFile("KELDO.LOG", Day("12/14/1994", {Echo("FIDONEWS", 1, 0)}));
  const ProgramResult shown = RunVantomir(dir.path(), {"--show"});
  EXPECT_EQ(shown.status, 2);
  EXPECT_EQ(shown.output, "");
  EXPECT_EQ(shown.errors, "Can't find KELDO.RPT in the current directory.\n");
  EXPECT_EQ(Snapshot().size(), 1u);
}

TEST(Show, IgnoresEveryOtherArgumentAndChangesNoFile) {
  ScopedTempDir dir;
  WriteFile("KELDO.LOG", "a log that no one reads\r\n");
  WriteFile("KELDO.RPT", "\xc9\xcd\xbb\r\n");
  WatchingFileSystem fs;
  CountingConsole screen;
  EXPECT_EQ(RunProgram(fs, screen, {"?", "--version", "--show", "--export=json", "echo"}), kExitNormal);
  EXPECT_EQ(screen.text(), "\u2554\u2550\u2557\n");
  EXPECT_EQ(screen.alerts(), "");
  EXPECT_EQ(screen.styled, 0);
  EXPECT_EQ(fs.names(), std::vector<std::string>{"open KELDO.RPT"});
  EXPECT_TRUE(fs.changes.empty());
  EXPECT_FALSE(fs.locked);
}

}  // namespace
}  // namespace vantomir::testing
