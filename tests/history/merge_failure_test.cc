// A run that fails at any one file operation (an error), or from one on (a
// crash: every later operation fails, as if the process had died there),
// leaves the three history files all as they were or all as an undisturbed
// run makes them, once the next run's recovery is done, as a read-only view
// finds them before that recovery; running the same log again until a run
// succeeds then counts the day exactly once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "control/run_sequence.h"
#include "history/history_step.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "support/log_lines.h"
#include "support/series_days.h"
#include "support/test_support.h"

namespace vantomir {
namespace {

using testing::AnyTemporaryFile;
using testing::DosLines;
using testing::Echo;
using testing::FaultInjectingFileSystem;
using testing::FileExists;
using testing::ReadFile;
using testing::ScopedTempDir;
using testing::WriteFile;

const char* const kKept[3] = {"ESTATS.DAT", "TINSTATS.DAT", "TONSTATS.DAT"};
const char* const kJournal = "VANTOMIR.JNL";
const char* const kSeries = "VANTOMIR.DAY";
const std::string kAdded = " The day was added to the history before the failure: do not add it again.";

// The three history files; an absent one is nullopt.
using KeptFiles = std::vector<std::optional<std::string>>;

std::optional<std::string> Contents(const char* name) {
  return FileExists(name) ? std::optional(ReadFile(name)) : std::nullopt;
}

KeptFiles Snapshot() {
  KeptFiles files;
  for (const char* name : kKept) files.push_back(Contents(name));
  return files;
}

// The history files, the journal and the day series, as a run finds them.
struct History {
  KeptFiles files;
  std::optional<std::string> journal;
  std::optional<std::string> series;
};

History Keep() { return History{Snapshot(), Contents(kJournal), Contents(kSeries)}; }

void Restore(const History& history) {
  for (int i = 0; i < 3; ++i) {
    if (history.files[i]) WriteFile(kKept[i], *history.files[i]);
  }
  if (history.journal) WriteFile(kJournal, *history.journal);
  if (history.series) WriteFile(kSeries, *history.series);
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
  bool crash;      // every operation from the n-th on fails, not the n-th alone
};

void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.name; }

class MergeFailure : public ::testing::TestWithParam<Scenario> {};

TEST_P(MergeFailure, TheHistoryIsAllOldOrAllNewAndTheDayCountsOnce) {
  const Scenario& scenario = GetParam();
  History before;
  KeptFiles after;
  std::optional<std::string> seriesAfter;
  std::vector<std::string> kinds;
  const std::string& log = scenario.secondDay ? kDay2 : kDay1;
  {
    ScopedTempDir reference;
    if (scenario.secondDay) ASSERT_EQ(RunDay(HostFileSystem(), kDay1), 0);
    before = Keep();
    FaultInjectingFileSystem counting(HostFileSystem());
    ASSERT_EQ(RunDay(counting, log), 0);
    after = Snapshot();
    seriesAfter = Contents(kSeries);
    kinds = counting.log();
  }
  ASSERT_NE(before.files, after);

  std::size_t probeOps = 0;  // the log probe: any failure there is "can't find KELDO.LOG"
  while (probeOps < kinds.size() && kinds[probeOps] != "lock") ++probeOps;
  ASSERT_LT(probeOps, kinds.size());

  int sawOld = 0, sawNew = 0, reruns = 0;
  const std::pair<int, int> faults[] = {{ENOSPC, 61}, {EIO, 57}};
  for (std::size_t n = 1; n <= kinds.size(); ++n) {
    for (const auto& [err, code] : faults) {
      SCOPED_TRACE("operation " + std::to_string(n) + " (" + kinds[n - 1] + "), code " + std::to_string(code));
      ScopedTempDir dir;
      Restore(before);
      FaultInjectingFileSystem faulty(HostFileSystem());
      faulty.FailAt(n, err, scenario.crash);
      std::string screen;
      const int status = RunDay(faulty, log, &screen);

      if (n <= probeOps) {
        EXPECT_NE(status, 0);
        EXPECT_NE(screen.find("Can't find KELDO.LOG."), std::string::npos);
      } else {
        EXPECT_EQ(status, 1);
        const std::string message =
            " An error of type  " + std::to_string(code) + "  in module VANTOMIR {MAIN} has occurred.";
        EXPECT_NE(screen.find(message + "\n"), std::string::npos) << screen;
        // After a crash, not even the exit's own line reaches the log.
        EXPECT_EQ(ReadFile("KELDO.LOG"), scenario.crash ? log : log + message + "\r\n");
      }

      // What a read-only view finds committed is what the next merge's open
      // leaves in place: the files, the series, the journal.
      const CommittedHistory view = testing::ReadCommitted(HostFileSystem(), true);
      KeptFiles seen;
      for (Table t : kTables) {
        seen.push_back(view.files[t] ? std::optional(ReadFile(view.files[t]->name).substr(0, view.files[t]->length))
                                     : std::nullopt);
      }
      const std::string seenSeries = Contents(kSeries).value_or("").substr(0, view.series.bytes);
      const vantomir::History opened = OpenHistory(HostFileSystem());
      EXPECT_EQ(Snapshot(), seen) << "the view and the merge's open differ on the committed files";
      EXPECT_EQ(Contents(kSeries).value_or("").substr(0, opened.series.bytes), seenSeries)
          << "the view and the merge's open differ on the series";
      EXPECT_EQ(opened.seriesOfEarlierHistory, view.seriesOfEarlierHistory);
      EXPECT_EQ(opened.journal.has_value(), view.journal.has_value());
      EXPECT_EQ(opened.series.bytes, view.series.bytes);

      // What the next run starts from, once it has recovered.
      const KeptFiles left = Snapshot();
      const bool old = left == before.files;
      EXPECT_TRUE(old || left == after) << "the three files are neither all old nor all new";
      EXPECT_FALSE(AnyTemporaryFile());
      // The screen says the day counts exactly when it does.
      EXPECT_EQ(screen.find(kAdded) != std::string::npos, !old) << screen;
      ++(old ? sawOld : sawNew);

      // Run again until a run succeeds, as a sysop would, and once more.
      int tries = 0;
      for (int status = 1; status != 0 && tries < 3; ++tries, ++reruns)
        status = RunDay(HostFileSystem(), ReadFile("KELDO.LOG"));
      EXPECT_LE(tries, 1) << "a clean run after a failure succeeds at once";
      ASSERT_EQ(RunDay(HostFileSystem(), ReadFile("KELDO.LOG")), 0);
      EXPECT_EQ(Snapshot(), after) << "the day is not counted exactly once";
      // The days exactly as the reference run left them; the ledger of the
      // day's block records the log that the run which merged it read.
      const std::optional<std::string> seriesNow = Contents(kSeries);
      ASSERT_TRUE(seriesNow.has_value());
      const std::vector<testing::TestDay> days = testing::ReadSeriesAside(*seriesNow).days;
      const std::vector<testing::TestDay> expected = testing::ReadSeriesAside(*seriesAfter).days;
      ASSERT_EQ(days.size(), expected.size()) << "the day series does not hold the day exactly once";
      for (std::size_t k = 0; k < days.size(); ++k) {
        EXPECT_EQ(days[k].dayNumber, expected[k].dayNumber);
        EXPECT_FALSE(days[k].lost);
        for (Table t : kTables) EXPECT_EQ(days[k].rows[t], expected[k].rows[t]);
        EXPECT_EQ(days[k].historyHash, expected[k].historyHash);
        EXPECT_EQ(days[k].baseHash, expected[k].baseHash);
      }
      ASSERT_TRUE(days.back().log.has_value());
      EXPECT_EQ(days.back().log->bytes, old ? ReadFile("KELDO.LOG").size() : log.size())
          << "the day's block records a log its merge did not read";
      EXPECT_FALSE(FileExists("VANTOMIR.DAY.1")) << "a first merge that never committed is no earlier history";
      EXPECT_FALSE(AnyTemporaryFile());
    }
  }
  std::printf("%s: %zu fault points x 2 codes: history old %d, new %d after the faulty run; %d re-runs\n",
              scenario.name, kinds.size(), sawOld, sawNew, reruns);
}

INSTANTIATE_TEST_SUITE_P(Runs, MergeFailure,
                         ::testing::Values(Scenario{"SecondDayError", true, false},
                                           Scenario{"SecondDayCrash", true, true},
                                           Scenario{"FirstDayError", false, false},
                                           Scenario{"FirstDayCrash", false, true}),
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
  // Flushes of the day series, of the three new history files, of the
  // journal and three times of the directory; renames of the journal and of
  // the three files.
  const std::pair<const char*, long> commit[] = {{"fsync", std::count(kinds.begin(), kinds.end(), "fsync")},
                                                 {"rename", std::count(kinds.begin(), kinds.end(), "rename")}};
  ASSERT_EQ(commit[0].second, 8);
  ASSERT_EQ(commit[1].second, 4);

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
      if (std::string(kind) == "fsync" && k <= 5) {
        EXPECT_EQ(Snapshot(), before) << "renamed before every flush";
        EXPECT_FALSE(AnyTemporaryFile());
      }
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

// The directory is flushed once every new file is made and before the
// journal that stands for them is renamed into place, so that no file system
// keeps the commit and loses the files it names.
TEST(CommitOrder, TheNewFilesNamesReachTheDiskBeforeTheJournal) {
  ScopedTempDir dir;
  ASSERT_EQ(RunDay(HostFileSystem(), kDay1), 0);
  FaultInjectingFileSystem watched(HostFileSystem());
  ASSERT_EQ(RunDay(watched, kDay2), 0);
  const std::vector<std::string>& names = watched.names();
  const auto commit = std::find(names.begin(), names.end(), "rename VANTOMIR.JNL");
  ASSERT_NE(commit, names.end());
  const auto lastNew = std::find_if(std::make_reverse_iterator(commit), names.rend(), [](const std::string& n) {
    return n.starts_with("open ") && (n.ends_with(".tmp") || n.ends_with("VANTOMIR.DAY"));
  });
  ASSERT_NE(lastNew, names.rend());
  EXPECT_NE(std::find(lastNew.base(), commit, "sync ."), commit);
}

}  // namespace
}  // namespace vantomir
