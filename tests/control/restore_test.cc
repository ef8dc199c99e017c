// A backup of the history files restored: the block of the run they are of
// stands for the journal, so that no day counts twice, whatever became of
// the log since; the days merged after it are set aside, the line says so
// once, and the series holds the days of the history.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/run_sequence.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "support/log_lines.h"
#include "support/series_days.h"
#include "support/test_support.h"

namespace vantomir::testing {
namespace {

const char* const kFiles[] = {"ESTATS.DAT", "TINSTATS.DAT", "TONSTATS.DAT"};
const std::string kRestored = " The history files are those of an earlier run: what was merged after it is set aside\n";

std::string DayLog(int n) {
  const std::string date = "12/" + std::string(n < 9 ? "0" : "") + std::to_string(n + 1) + "/1994";
  return Day(date, {Echo("FIDONEWS", 10 + n, 1), Echo("AREA." + std::to_string(n), 2, 0),
                    PacketIn("2:250/" + std::to_string(1 + n % 2), 1000 + n)});
}

// How the sysop's log is kept: one log that grows, or a new log each day.
enum class Keeping { kGrows, kRotated };
// What the log is when the backup comes back: the day after, as the log
// keeps it; rotated to the day after alone; as the last run left it.
enum class Then { kGrown, kRotated, kUnchanged };

// The log as a run of day `n` reads it (days 0 to n).
std::string LogOf(Keeping keeping, int n) {
  if (keeping == Keeping::kRotated) return DayLog(n);
  std::string log;
  for (int d = 0; d <= n; ++d) log += DayLog(d);
  return log;
}
std::string FinalLog(Keeping keeping, Then then, int days) {
  if (then == Then::kUnchanged) return LogOf(keeping, days - 1);
  if (then == Then::kRotated) return DayLog(days);
  return LogOf(keeping, days);
}

std::string RunOn(const std::string& log) {
  WriteFile("KELDO.LOG", log);
  RecordingConsole screen;
  EXPECT_EQ(RunProgram(HostFileSystem(), screen, {}), 0) << screen.alerts();
  return screen.text();
}

std::vector<std::string> Files() {
  std::vector<std::string> files;
  for (const char* name : kFiles) files.push_back(ReadFile(name));
  return files;
}
// Each day's number, rows and history hash.
std::vector<std::string> SeriesDays() {
  std::vector<std::string> days;
  for (const TestDay& day : ReadSeriesAside(ReadFile("VANTOMIR.DAY")).days) {
    std::string text = std::to_string(day.dayNumber);
    for (Table t : kTables) text += "|" + day.rows[t];
    days.push_back(text + "|" + std::to_string(day.historyHash.low));
  }
  return days;
}

struct Case {
  const char* name;
  Keeping keeping;
  Then then;
  int backupAfter;  // the backup is of the history after day k's run (from 0)
};

class Restore : public ::testing::TestWithParam<Case> {};

TEST_P(Restore, CountsNoDayTwiceAndSaysSoOnce) {
  const Case& c = GetParam();
  const int kDays = 5;
  const std::string final = FinalLog(c.keeping, c.then, kDays);
  // What the runs up to the backup's and then the final log's make, as if
  // the runs after the backup had never been.
  std::vector<std::string> files, days;
  {
    ScopedTempDir dir;
    for (int n = 0; n <= c.backupAfter; ++n) RunOn(LogOf(c.keeping, n));
    RunOn(final);
    files = Files();
    days = SeriesDays();
  }
  ScopedTempDir dir;
  std::vector<std::string> backup;
  std::string laterDays;
  for (int n = 0; n < kDays; ++n) {
    RunOn(LogOf(c.keeping, n));
    if (n == c.backupAfter) {
      backup = Files();
      laterDays = ReadFile("VANTOMIR.DAY").size() > 0 ? ReadFile("VANTOMIR.DAY") : "";
    }
  }
  const std::string whole = ReadFile("VANTOMIR.DAY");
  laterDays = whole.substr(laterDays.size());
  for (int i = 0; i < 3; ++i) WriteFile(kFiles[i], backup[i]);

  const std::string screen = RunOn(final);
  EXPECT_NE(screen.find(kRestored), std::string::npos) << screen;
  EXPECT_EQ(Files(), files);
  EXPECT_EQ(SeriesDays(), days);
  EXPECT_EQ(ReadFile("VANTOMIR.DAY.1"), laterDays) << "the days after the backup are kept aside whole";
  // Once: the next run of the same log finds it merged, and says nothing of
  // a restore.
  const std::string again = RunOn(final);
  EXPECT_EQ(again.find(kRestored), std::string::npos) << again;
  EXPECT_NE(again.find(" KELDO.LOG is in the history already: nothing is added"), std::string::npos) << again;
  EXPECT_EQ(Files(), files);
  EXPECT_FALSE(FileExists("VANTOMIR.DAY.2"));
}

INSTANTIATE_TEST_SUITE_P(Backups, Restore,
                         ::testing::Values(Case{"GrowsThenGrownAfterDay0", Keeping::kGrows, Then::kGrown, 0},
                                           Case{"GrowsThenGrownAfterDay2", Keeping::kGrows, Then::kGrown, 2},
                                           Case{"GrowsThenRotatedAfterDay1", Keeping::kGrows, Then::kRotated, 1},
                                           Case{"GrowsThenUnchangedAfterDay3", Keeping::kGrows, Then::kUnchanged, 3},
                                           Case{"RotatedThenRotatedAfterDay0", Keeping::kRotated, Then::kRotated, 0},
                                           Case{"RotatedThenRotatedAfterDay3", Keeping::kRotated, Then::kRotated, 3},
                                           Case{"RotatedThenUnchangedAfterDay2", Keeping::kRotated, Then::kUnchanged,
                                                2}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The backup of the last run's files with the journal lost: nothing after
// it to set aside, and the log that run read is merged already.
TEST(Restore, OfTheLastRunWithItsJournalDamagedAddsNothing) {
  ScopedTempDir dir;
  for (int n = 0; n < 3; ++n) RunOn(LogOf(Keeping::kGrows, n));
  const std::vector<std::string> files = Files();
  std::string journal = ReadFile("VANTOMIR.JNL");
  journal[30] ^= 1;
  WriteFile("VANTOMIR.JNL", journal);
  const std::string screen = RunOn(LogOf(Keeping::kGrows, 2));
  EXPECT_NE(screen.find(kRestored), std::string::npos) << screen;
  EXPECT_NE(screen.find(" KELDO.LOG is in the history already: nothing is added"), std::string::npos) << screen;
  EXPECT_EQ(Files(), files);
  EXPECT_FALSE(FileExists("VANTOMIR.DAY.1"));
}

}  // namespace
}  // namespace vantomir::testing
