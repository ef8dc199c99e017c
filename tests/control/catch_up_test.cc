// --catch-up: years of rotated logs, plain and gzip, merged in one run as
// the daily runs of the same logs one by one would merge them; a kill
// anywhere and the catch-up again make the same history as one catch-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "control/run_sequence.h"
#include "history/calendar.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "support/gzip_bytes.h"
#include "support/log_lines.h"
#include "support/series_days.h"
#include "support/test_support.h"

namespace vantomir::testing {
namespace {

// Day n (from 0) of 1996 as the log writes dates, MM/DD/YYYY.
std::string DateOf(int n) {
  static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int month = 0;
  while (n >= kDays[month]) n -= kDays[month++];
  char text[16];
  std::snprintf(text, sizeof text, "%02d/%02d/1996", month + 1, n + 1);
  return text;
}

// A day's log whose areas, links and events change from day to day.
std::string DayLog(int n) {
  std::vector<std::string> lines = {
      PacketIn("2:250/" + std::to_string(1 + n % 4), 1000 + 13 * n),
      Echo("FIDONEWS", 5 + n % 7, n % 3),
      Echo("AREA." + std::to_string(n % 9), 1 + n % 5, 1),
      ArchiveIn("2:250/" + std::to_string(1 + n % 3), 4096 * (1 + n % 2)),
      PacketOut("2:250/" + std::to_string(2 + n % 5), 300 + n),
  };
  if (n % 10 == 0) lines.push_back("! Bad password from 2:250/9");
  if (n % 17 == 0) lines.push_back(Dupes("FIDONEWS", 2));
  return Day(DateOf(n), lines);
}

int RunIn(const std::vector<std::string>& arguments, RecordingConsole* screen = nullptr) {
  RecordingConsole own;
  return RunProgram(HostFileSystem(), screen != nullptr ? *screen : own, arguments);
}

// What a sysop sees of a history: the files, the series' days, the export
// and a summary of the last 30 days.
struct Seen {
  std::vector<std::string> files;
  std::vector<std::string> days;  // each day's number, rows and hashes
  std::string json;
  std::string summary;
};
Seen Look() {
  Seen seen;
  for (const char* name : {"ESTATS.DAT", "TINSTATS.DAT", "TONSTATS.DAT"}) seen.files.push_back(ReadFile(name));
  for (const TestDay& day : ReadSeriesAside(ReadFile("VANTOMIR.DAY")).days) {
    std::string text = std::to_string(day.dayNumber) + (day.lost ? " lost" : "");
    for (Table t : kTables) text += "|" + day.rows[t];
    text += "|" + std::to_string(day.historyHash.low) + std::to_string(day.baseHash.low);
    seen.days.push_back(text);
  }
  RecordingConsole screen;
  EXPECT_EQ(RunProgram(HostFileSystem(), screen, {"--export=json"}), 0);
  seen.json = screen.text();
  EXPECT_EQ(RunIn({"--summary=month.txt", "--days=30"}), 0);
  seen.summary = ReadFile("month.txt");
  return seen;
}
void ExpectSame(const Seen& a, const Seen& b) {
  EXPECT_TRUE(a.files == b.files) << "the history files differ";
  EXPECT_EQ(a.days.size(), b.days.size());
  EXPECT_TRUE(a.days == b.days) << "the series' days differ";
  EXPECT_TRUE(a.json == b.json) << "the export differs";
  EXPECT_EQ(a.summary, b.summary);
}

// The logs' files: every third one gzip; their names in date order.
std::vector<std::string> WriteLogs(int count) {
  std::vector<std::string> names;
  for (int n = 0; n < count; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "keldo-%03d.log%s", n, n % 3 == 1 ? ".gz" : "");
    WriteFile(name, n % 3 == 1 ? Gzip(DayLog(n)) : DayLog(n));
    names.push_back(name);
  }
  return names;
}

std::vector<std::string> CatchUpWords(const std::vector<std::string>& logs) {
  std::vector<std::string> words = {"--catch-up"};
  words.insert(words.end(), logs.begin(), logs.end());
  return words;
}

TEST(CatchUp, AYearOfLogsMakesTheHistoryOfItsDailyRuns) {
  const int kDays = 366;
  const int kDamaged = 200, kRepeated = 100;
  Seen daily;
  std::string lastReport;
  {
    ScopedTempDir dir;
    for (int n = 0; n < kDays; ++n) {
      if (n == kDamaged) continue;
      WriteFile("KELDO.LOG", DayLog(n));
      ASSERT_EQ(RunIn({}), 0) << "day " << n;
    }
    lastReport = ReadFile("KELDO.RPT");
    daily = Look();
  }
  ScopedTempDir dir;
  std::vector<std::string> logs = WriteLogs(kDays);
  // One archive damaged past its start, which dates it still.
  std::string damaged = Gzip(DayLog(kDamaged));
  damaged[damaged.size() / 2] ^= 0x55;
  ASSERT_EQ(logs[kDamaged], "keldo-200.log");
  WriteFile("keldo-200.log.gz", damaged);
  logs[kDamaged] = "keldo-200.log.gz";
  logs.push_back(logs[kRepeated]);
  std::shuffle(logs.begin(), logs.end(), std::mt19937(29));
  RecordingConsole screen;
  ASSERT_EQ(RunIn(CatchUpWords(logs), &screen), 0) << screen.alerts();
  ExpectSame(Look(), daily);
  // The report is the daily run's on the last log.
  EXPECT_TRUE(ReadFile("KELDO.RPT") == lastReport) << "the report is not the last daily run's";
  const std::string closing = screen.text().substr(screen.text().rfind(" Catch-up: "));
  EXPECT_EQ(closing.substr(0, closing.find(" could not be read (")),
            " Catch-up: 365 logs merged; 1 log in the history already (keldo-100.log.gz); 1 log")
      << closing;
  EXPECT_NE(closing.find("(keldo-200.log.gz: not a sound gzip file ("), std::string::npos) << closing;
  EXPECT_EQ(screen.alerts().find(" Catch-up: "), screen.alerts().rfind(" Catch-up: "));
  EXPECT_NE(screen.alerts().find(closing), std::string::npos) << "a log left out goes to standard error";
  // Progress as the logs go, taken away at the end; the archive damaged
  // near its start is known not to be read before the first.
  ASSERT_FALSE(screen.progress().empty());
  EXPECT_EQ(screen.progress().front().rfind("Catching up: 2 of 367 logs, keldo-000.log of 1996-01-01, ", 0), 0u)
      << screen.progress().front();
  EXPECT_EQ(screen.progress().back(), "");
  EXPECT_FALSE(FileExists("VANTOMIR.LOG.tmp"));
  EXPECT_FALSE(AnyTemporaryFile());

  // Again: every log is in the history already.
  RecordingConsole again;
  ASSERT_EQ(RunIn(CatchUpWords(logs), &again), 0);
  EXPECT_NE(again.text().find(" Catch-up: 0 logs merged; 366 logs in the history already ("), std::string::npos);
  ExpectSame(Look(), daily);
  // A rotated log put back as KELDO.LOG is one of them.
  WriteFile("KELDO.LOG", DayLog(45));
  RecordingConsole put;
  ASSERT_EQ(RunIn({}, &put), 0);
  EXPECT_NE(put.text().find(" KELDO.LOG is in the history already: nothing is added\n"), std::string::npos);
  ExpectSame(Look(), daily);
}

// A log older than the days merged is merged, and named; the last days
// still end with the latest day.
TEST(CatchUp, ALogOlderThanTheMergedDaysIsNamedAndTheLastDaysEndWithTheLatest) {
  ScopedTempDir dir;
  const std::vector<std::string> logs = WriteLogs(20);
  ASSERT_EQ(RunIn(CatchUpWords({logs.begin() + 10, logs.end()})), 0);
  RecordingConsole screen;
  ASSERT_EQ(RunIn(CatchUpWords({logs[4], logs[2]}), &screen), 0);
  EXPECT_NE(screen.text().find(" Catch-up: 2 logs merged; 2 logs older than days merged before (keldo-002.log, "
                               "keldo-004.log.gz)\n"),
            std::string::npos)
      << screen.text();
  ASSERT_EQ(RunIn({"--summary=week.txt", "--days=7"}), 0);
  EXPECT_NE(ReadFile("week.txt").find("1996-01-14 to 1996-01-20"), std::string::npos) << ReadFile("week.txt");
}

// What the history was found to be at the start is said once, after the
// last log, as a daily run says it.
TEST(CatchUp, SaysThatTheHistoryFilesAreRestored) {
  ScopedTempDir dir;
  const std::vector<std::string> logs = WriteLogs(6);
  ASSERT_EQ(RunIn(CatchUpWords({logs.begin(), logs.begin() + 2})), 0);
  std::vector<std::string> backup;
  for (const char* name : {"ESTATS.DAT", "TINSTATS.DAT", "TONSTATS.DAT"}) backup.push_back(ReadFile(name));
  ASSERT_EQ(RunIn(CatchUpWords({logs.begin() + 2, logs.begin() + 4})), 0);
  int i = 0;
  for (const char* name : {"ESTATS.DAT", "TINSTATS.DAT", "TONSTATS.DAT"}) WriteFile(name, backup[i++]);
  RecordingConsole screen;
  ASSERT_EQ(RunIn(CatchUpWords(logs), &screen), 0);
  const std::string line = " The history files are those of an earlier run: what was merged after it is set aside\n";
  EXPECT_NE(screen.text().find(line), std::string::npos) << screen.text();
  EXPECT_EQ(screen.text().find(line), screen.text().rfind(line));
  EXPECT_NE(screen.text().find(" Catch-up: 4 logs merged; 2 logs in the history already (keldo-000.log, "
                               "keldo-001.log.gz)\n"),
            std::string::npos)
      << screen.text();
  EXPECT_TRUE(FileExists("VANTOMIR.DAY.1"));
  EXPECT_EQ(ReadSeriesAside(ReadFile("VANTOMIR.DAY")).days.size(), 6u);
}

TEST(CatchUp, RefusesWhatItCannotMerge) {
  ScopedTempDir dir;
  WriteLogs(2);
  RecordingConsole screen;
  EXPECT_EQ(RunIn({"--catch-up"}, &screen), 2);
  EXPECT_EQ(screen.alerts(),
            "vantomir: --catch-up needs the logs to merge after it: --catch-up FILE... (see \"man vantomir\" for the "
            "options)\n");
  RecordingConsole both;
  EXPECT_EQ(RunIn({"--export=csv", "--catch-up", "keldo-000.log"}, &both), 2);
  EXPECT_NE(both.alerts().find("--catch-up merges logs"), std::string::npos) << both.alerts();
  RecordingConsole logs;
  EXPECT_EQ(RunIn({"--log=keldo-001.log", "--catch-up", "keldo-000.log"}, &logs), 2);
  EXPECT_NE(logs.alerts().find("--log and --catch-up each name the logs"), std::string::npos) << logs.alerts();
  // None that can be read: the others' line, and a failure.
  RecordingConsole none;
  EXPECT_EQ(RunIn({"--catch-up", "nothing.log", "ESTATS.DAT"}, &none), 1);
  EXPECT_NE(none.alerts().find(" Catch-up: 0 logs merged; 2 logs could not be read (nothing.log: "), std::string::npos)
      << none.alerts();
  EXPECT_FALSE(FileExists("ESTATS.DAT"));
  // A log of the other kind than the history's (of binkd's log here), named
  // once in its reason.
  std::filesystem::create_directory("binkd");
  WriteFile("binkd/binkd.log", "+ 05 Mar 08:01:09 [28202] addr: 2:5020/2@fidonet\n");
  WriteFile("binkd/later.log", "+ 06 Mar 08:01:09 [28203] addr: 2:5020/3@fidonet\n");
  std::filesystem::copy_file("keldo-000.log", "binkd/keldo-000.log");
  std::filesystem::current_path("binkd");
  ASSERT_EQ(RunIn({"--catch-up", "binkd.log"}), 0);
  RecordingConsole kind;
  EXPECT_EQ(RunIn({"--catch-up", "keldo-000.log", "later.log"}, &kind), 0) << kind.alerts();
  EXPECT_NE(kind.text().find("; 1 log could not be read (keldo-000.log is "), std::string::npos) << kind.text();
  EXPECT_NE(kind.text().find(": a history holds one kind of log)"), std::string::npos) << kind.text();
  std::filesystem::current_path("..");
}

// A kill anywhere in a catch-up (every operation from then on fails, as if
// the process were gone), then the catch-up again: the history and the
// series of one catch-up that ran through.
TEST(CatchUp, KilledAnywhereAndRunAgainItIsOneCatchUp) {
  const int kLogs = 230;  // more than one commit's worth
  std::string files, series;
  std::uint64_t operations = 0;
  std::vector<std::string> logs;
  {
    ScopedTempDir dir;
    logs = WriteLogs(kLogs);
    FaultInjectingFileSystem counting(HostFileSystem());
    RecordingConsole screen;
    ASSERT_EQ(RunProgram(counting, screen, CatchUpWords(logs)), 0);
    operations = counting.operations();
    for (const char* name : {"ESTATS.DAT", "TINSTATS.DAT", "TONSTATS.DAT"}) files += ReadFile(name);
    series = ReadFile("VANTOMIR.DAY");
  }
  std::mt19937 random(31);
  std::vector<std::uint64_t> kills = {1, operations / 2, operations};
  while (kills.size() < 24) kills.push_back(1 + random() % operations);
  for (std::uint64_t kill : kills) {
    SCOPED_TRACE("killed at operation " + std::to_string(kill) + " of " + std::to_string(operations));
    ScopedTempDir dir;
    WriteLogs(kLogs);
    FaultInjectingFileSystem faulty(HostFileSystem());
    faulty.FailAt(kill, EIO, true);
    RecordingConsole killed;
    RunProgram(faulty, killed, CatchUpWords(logs));
    RecordingConsole again;
    ASSERT_EQ(RunProgram(HostFileSystem(), again, CatchUpWords(logs)), 0) << again.alerts();
    std::string now;
    for (const char* name : {"ESTATS.DAT", "TINSTATS.DAT", "TONSTATS.DAT"}) now += ReadFile(name);
    EXPECT_TRUE(now == files) << "the history files differ";
    const std::string seriesNow = ReadFile("VANTOMIR.DAY");
    EXPECT_TRUE(seriesNow == series) << "the series differs: " << seriesNow.size() << " bytes, not " << series.size();
    EXPECT_FALSE(AnyTemporaryFile());
  }
}

}  // namespace
}  // namespace vantomir::testing
