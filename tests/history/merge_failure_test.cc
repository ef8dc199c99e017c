// A run that fails at any one file operation leaves each kept file exactly as
// it was or exactly as an undisturbed run makes it, and the next run mends the
// rest.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "control/run_sequence.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "support/log_lines.h"
#include "support/test_support.h"

namespace vantomir {
namespace {

using testing::AnyTemporaryFile;
using testing::Columns;
using testing::DosLines;
using testing::Echo;
using testing::FaultInjectingFileSystem;
using testing::FileExists;
using testing::ReadFile;
using testing::ScopedTempDir;
using testing::WriteFile;

const char* const kKept[3] = {"ESTATS.DAT", "TINSTATS.DAT", "TONSTATS.DAT"};

// The three kept files; an absent one is nullopt.
using KeptFiles = std::vector<std::optional<std::string>>;

KeptFiles Snapshot() {
  KeptFiles files;
  for (const char* name : kKept) files.push_back(FileExists(name) ? std::optional(ReadFile(name)) : std::nullopt);
  return files;
}

void Restore(const KeptFiles& files) {
  for (int i = 0; i < 3; ++i) {
    if (files[i]) WriteFile(kKept[i], *files[i]);
  }
}

// Every pair of files has rows to merge on both days, old keys and new ones.
const std::string kDay1 = DosLines({"BEGIN 12/14/1994 03:00:01 Keldo toss", "   @ O=2:250/1.0 S=100b",
                                    Echo("FIDONEWS", 12, 3), Echo("SYSOP", 4, 0), "&  Unpacking from 2:250/1; 2048b",
                                    ">  Packing     2:250/2 (512b)", "END 12/14/1994 03:04:27 toss done"});
const std::string kDay2 =
    DosLines({"BEGIN 12/15/1994 03:00:01 Keldo toss", "   @ O=2:250/1.0 S=50b", Echo("FIDONEWS", 5, 1),
              Echo("COOKING", 2, 0), "   @ O=2:250/4.0 S=70b", ">  Packing     2:250/2 (100b)",
              ">  Packing     2:250/3 (300b)", "END 12/15/1994 03:02:00 toss done"});

int RunDay(FileSystem& fs, const std::string& log, std::string* screen = nullptr) {
  WriteFile("KELDO.LOG", log);
  RecordingConsole console;
  int status = RunProgram(fs, console, {});
  if (screen) *screen = console.text();
  return status;
}

struct Scenario {
  const char* name;
  bool secondDay;  // fail on the second day of a history, or on its very first
  bool sticky;
};

void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.name; }

class MergeFailure : public ::testing::TestWithParam<Scenario> {};

TEST_P(MergeFailure, EachKeptFileIsOldOrNewAfterAFailureAtAnyOperation) {
  const Scenario& scenario = GetParam();
  KeptFiles before;
  KeptFiles after;
  std::vector<std::string> kinds;
  const std::string& log = scenario.secondDay ? kDay2 : kDay1;
  {
    ScopedTempDir reference;
    if (scenario.secondDay) ASSERT_EQ(RunDay(HostFileSystem(), kDay1), 0);
    before = Snapshot();
    FaultInjectingFileSystem counting(HostFileSystem());
    ASSERT_EQ(RunDay(counting, log), 0);
    after = Snapshot();
    kinds = counting.log();
  }
  // The header is made before the log is read: a failed first run may leave it alone.
  const std::string header = after[0]->substr(0, 35);

  std::size_t probeOps = 0;  // the log probe: any failure there is "can't find KELDO.LOG"
  while (probeOps < kinds.size() && kinds[probeOps] != "lock") ++probeOps;
  ASSERT_LT(probeOps, kinds.size());

  const int errnos[3] = {ENOSPC, EIO, EACCES};
  const int codes[3] = {61, 57, 70};
  for (std::size_t n = 1; n <= kinds.size(); ++n) {
    SCOPED_TRACE("operation " + std::to_string(n) + " (" + kinds[n - 1] + ")");
    const int which = static_cast<int>(n % 3);
    ScopedTempDir dir;
    Restore(before);
    FaultInjectingFileSystem faulty(HostFileSystem());
    faulty.FailAt(n, errnos[which], scenario.sticky);
    std::string screen;
    const int status = RunDay(faulty, log, &screen);

    if (n <= probeOps) {
      EXPECT_NE(status, 0);
      EXPECT_NE(screen.find("Can't find KELDO.LOG."), std::string::npos);
    } else {
      EXPECT_EQ(status, 1);
      const std::string message =
          " An error of type  " + std::to_string(codes[which]) + "  in module VANTOMIR {MAIN} has occurred.";
      EXPECT_NE(screen.find(message + "\n"), std::string::npos) << screen;
      // The exit's own append fails too when every operation from N on fails.
      EXPECT_EQ(ReadFile("KELDO.LOG"), scenario.sticky ? log : log + message + "\r\n");
    }
    const KeptFiles left = Snapshot();
    bool allOld = true;
    for (int i = 0; i < 3; ++i) {
      const bool old = left[i] == before[i];
      const bool headerOnly = i == 0 && !before[0] && left[0] == header;
      EXPECT_TRUE(old || left[i] == after[i] || headerOnly) << kKept[i];
      allOld = allOld && old;
    }
    // With every later operation failing too, not even a removal can succeed.
    if (!scenario.sticky) EXPECT_FALSE(AnyTemporaryFile());

    ASSERT_EQ(RunDay(HostFileSystem(), log), 0);
    EXPECT_FALSE(AnyTemporaryFile());
    if (allOld) EXPECT_EQ(Snapshot(), after);
  }
  std::printf("%s: %zu fault points\n", scenario.name, kinds.size());
}

INSTANTIATE_TEST_SUITE_P(Runs, MergeFailure,
                         ::testing::Values(Scenario{"SecondDayOnce", true, false},
                                           Scenario{"SecondDayFromThenOn", true, true},
                                           Scenario{"FirstDayOnce", false, false},
                                           Scenario{"FirstDayFromThenOn", false, true}),
                         [](const ::testing::TestParamInfo<Scenario>& info) { return info.param.name; });

// The new kept files are written beside the day's report and flushed and
// renamed beside the reload, but a failure of any flush or rename still ends
// the run before any TO DATE line reaches the report or the screen.
TEST(CommitFailure, LeavesTheToDateSectionsOut) {
  std::string fullReport;
  std::vector<std::string> kinds;
  {
    ScopedTempDir reference;
    ASSERT_EQ(RunDay(HostFileSystem(), kDay1), 0);
    FaultInjectingFileSystem counting(HostFileSystem());
    ASSERT_EQ(RunDay(counting, kDay2), 0);
    fullReport = ReadFile("KELDO.RPT");
    kinds = counting.log();
  }
  ASSERT_NE(fullReport.find("TO DATE"), std::string::npos);
  // Three flushes of new kept files and the directory's, three renames.
  const std::pair<const char*, long> commit[] = {{"fsync", std::count(kinds.begin(), kinds.end(), "fsync")},
                                                 {"rename", std::count(kinds.begin(), kinds.end(), "rename")}};
  ASSERT_EQ(commit[0].second, 4);
  ASSERT_EQ(commit[1].second, 3);

  for (const auto& [kind, count] : commit) {
    for (long k = 1; k <= count; ++k) {
      SCOPED_TRACE(std::string(kind) + " " + std::to_string(k));
      ScopedTempDir dir;
      ASSERT_EQ(RunDay(HostFileSystem(), kDay1), 0);
      const KeptFiles before = Snapshot();
      FaultInjectingFileSystem faulty(HostFileSystem());
      faulty.FailAtKind(kind, static_cast<std::uint64_t>(k), EIO);
      std::string screen;
      EXPECT_EQ(RunDay(faulty, kDay2, &screen), 1);
      const std::string report = ReadFile("KELDO.RPT");
      EXPECT_EQ(report.find("TO DATE"), std::string::npos);
      EXPECT_EQ(fullReport.compare(0, report.size(), report), 0) << "not a beginning of the full report";
      EXPECT_EQ(screen.find("Writing Consolidated Report"), std::string::npos);
      EXPECT_NE(screen.find("An error of type  57 "), std::string::npos) << screen;
      if (std::string(kind) == "fsync" && k <= 3) EXPECT_EQ(Snapshot(), before) << "renamed before every flush";
      EXPECT_FALSE(AnyTemporaryFile());
    }
  }
}

// The new kept files are written while the "TODAY'S" part is, but renamed
// only after it: a failure there leaves the history as it was. The event
// boxes' side files open slowly here, so that the flushes are long done.
TEST(CommitOrder, NothingIsRenamedBeforeTheTodaySectionsAreWritten) {
  ScopedTempDir dir;
  ASSERT_EQ(RunDay(HostFileSystem(), kDay1), 0);
  FaultInjectingFileSystem slow(HostFileSystem());
  slow.SlowOpens(".ERR", std::chrono::milliseconds(20));
  ASSERT_EQ(RunDay(slow, kDay2), 0);
  const std::vector<std::string>& names = slow.names();
  const auto lastSideOpen = std::find(names.rbegin(), names.rend(), "open AF.ERR");
  const auto firstRename =
      std::find_if(names.begin(), names.end(), [](const std::string& n) { return n.rfind("rename ", 0) == 0; });
  ASSERT_NE(lastSideOpen, names.rend());
  ASSERT_NE(firstRename, names.end());
  EXPECT_LT(names.rend() - lastSideOpen - 1, firstRename - names.begin());
}

}  // namespace
}  // namespace vantomir
