// Whatever the log holds, a run ends normally with a complete report and the
// day merged, no control byte from the log reaches the screen, only one run
// at a time works in a directory, and a link planted under a temporary name
// is never followed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <random>
#include <string>

#include "platform/file_system.h"
#include "support/test_support.h"

namespace vantomir {
namespace {

using testing::DosLines;
using testing::FileExists;
using testing::ReadFile;
using testing::RunVantomir;
using testing::ScopedTempDir;
using testing::TestingAnotherBuild;
using testing::WriteFile;

const std::string kBegin = "BEGIN 12/14/1994 03:00:01 Keldo\r\n";
const std::string kEnd = "END 12/14/1994 03:04:27\r\n";

// No byte below 32 but LF, and no DEL: nothing that could drive a terminal.
bool PlainScreen(const std::string& text) {
  for (unsigned char c : text) {
    if ((c < 32 && c != '\n') || c == 127) return false;
  }
  return true;
}

std::string RandomBytes(std::size_t n, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(n, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}

struct HostileCase {
  const char* name;
  std::string log;
};

class HostileLogTest : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileLogTest, RunEndsNormallyWithACompleteReport) {
  ScopedTempDir dir;
  WriteFile("KELDO.LOG", GetParam().log);
  testing::ProgramResult run = RunVantomir(dir.path(), {});
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(PlainScreen(run.output));
  const std::string report = ReadFile("KELDO.RPT");
  EXPECT_NE(report.find("Total Reporting Days"), std::string::npos);
  EXPECT_EQ(report.substr(report.size() - 6), " \r\n \r\n");
  for (const char* kept : {"ESTATS.DAT", "TINSTATS.DAT", "TONSTATS.DAT"}) EXPECT_TRUE(FileExists(kept)) << kept;
  for (const char* work : {"KELDO.ERR", "CESTATS.DAT"}) EXPECT_FALSE(FileExists(work)) << work;
}

INSTANTIATE_TEST_SUITE_P(
    HostileInput, HostileLogTest,
    ::testing::Values(
        HostileCase{"RandomBytes", kBegin + RandomBytes(1 << 20, 7) + "\r\n" + kEnd},
        HostileCase{"NulBytes", kBegin + std::string(100000, '\0') + "+ ECHO\0      X \0" + kEnd},
        HostileCase{"TenMegabyteLine", kBegin + "+ ECHO      BIG " + std::string(10 << 20, 'x') + "\r\n" + kEnd},
        HostileCase{"TenMegabyteBytes", kBegin + "   @ O=1:2/3.0 S=" + std::string(10 << 20, '7') + "b\r\n" + kEnd},
        HostileCase{"EscapeSequences",
                    "BEGIN 12/14/1994 \x1b[2J\x1b]0;owned\x07\x1b[31m\r\n! \x1b[5m\r\n"
                    "END 12/14/1994 \x1b[?1049h\x9b"
                    "2J\r\n"},
        HostileCase{"EveryMalformedShape",
                    kBegin +
                        DosLines({"+ EC", "   @", "   @ O=", "&  Unpa", "&  Unpa from 1:2/3;", ">  Pack",
                                  ">  Pack         1:2/3 (", "# Netma", "% PACK: F", "% FORWA", "% REMAP", "* AF", "BE",
                                  "EN", "!", "+ EC        T    9E99    9E99", "   @ O=1:2/3 S=1E999b"}) +
                        kEnd}),
    [](const ::testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

TEST(OneRunAtATime, ASecondRunEndsWithCode55AndChangesNothing) {
  if (TestingAnotherBuild()) GTEST_SKIP() << "POSIX lock";
  ScopedTempDir dir;
  const std::string log = kBegin + kEnd;
  WriteFile("KELDO.LOG", log);
  WriteFile("KELDO.RPT", "an earlier report");
  WriteFile("KELDO.ERR", "an earlier side file");
  // This process plays the run that is still active.
  FileSystem& fs = HostFileSystem();
  fs.LockDirectory();
  testing::ProgramResult second = RunVantomir(dir.path(), {});
  fs.UnlockDirectory();

  EXPECT_EQ(second.status, 1);
  const std::string message = " An error of type  55  in module VANTOMIR {MAIN} has occurred.";
  EXPECT_NE(second.output.find(message + "\n \n \n"), std::string::npos);
  EXPECT_EQ(second.errors, message + "\nthe history is held by another run of Vantomir in this directory\n");
  EXPECT_EQ(second.output.find("held by another run"), std::string::npos);
  // The active run is reading the log: nothing is appended to it.
  EXPECT_EQ(ReadFile("KELDO.LOG"), log);
  EXPECT_EQ(ReadFile("KELDO.RPT"), "an earlier report");
  EXPECT_EQ(ReadFile("KELDO.ERR"), "an earlier side file");
  EXPECT_FALSE(FileExists("ESTATS.DAT"));

  // Once the lock is gone the next run works.
  EXPECT_EQ(RunVantomir(dir.path(), {}).status, 0);
}

TEST(TemporaryFiles, APlantedLinkIsNotFollowed) {
  if (TestingAnotherBuild()) GTEST_SKIP() << "POSIX links";
  ScopedTempDir dir;
  WriteFile("KELDO.LOG", kBegin + "+ ECHO      T" + std::string(31, ' ') + "   5\r\n" + kEnd);
  WriteFile("victim", "precious");
  for (const char* temp : {"ESTATS.DAT.tmp", "TINSTATS.DAT.tmp", "TONSTATS.DAT.tmp"}) {
    ASSERT_EQ(::symlink("victim", temp), 0);
  }
  EXPECT_EQ(RunVantomir(dir.path(), {}).status, 0);
  EXPECT_EQ(ReadFile("victim"), "precious");
  EXPECT_EQ(ReadFile("ESTATS.DAT").size(), 70u);
  for (const char* temp : {"ESTATS.DAT.tmp", "TINSTATS.DAT.tmp", "TONSTATS.DAT.tmp"}) EXPECT_FALSE(FileExists(temp));
}

}  // namespace
}  // namespace vantomir
