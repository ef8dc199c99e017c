// --log=FILE: the log a run reads in place of KELDO.LOG, never written to,
// and named by the journal and the day series.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "control/run_sequence.h"
#include "control/switches.h"
#include "history/day_series.h"
#include "history/journal.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "support/log_lines.h"
#include "support/series_days.h"
#include "support/test_support.h"

namespace vantomir::testing {
namespace {

struct Outcome {
  int status = -1;
  std::string screen;
  std::string alerts;
};

Outcome RunOn(const std::vector<std::string>& arguments) {
  RecordingConsole screen;
  Outcome outcome;
  outcome.status = RunProgram(HostFileSystem(), screen, arguments);
  outcome.screen = screen.text();
  outcome.alerts = screen.alerts();
  return outcome;
}

const std::string kFailure = " An error of type  70  in module VANTOMIR {MAIN} has occurred.";

// The log that --log names takes no line of a failure: it is the mailer's,
// or a copy kept; KELDO.LOG by another name is KELDO.LOG, and takes it.
TEST(LogOption, AFailureAppendsNothingToTheLogThatLogNames) {
  const std::string keldo = Day("12/14/1994", {PacketIn("250/1", 100)});
  {
    ScopedTempDir dir;
    WriteFile("other.log", keldo);
    std::filesystem::create_directory("KELDO.RPT");
    const Outcome failed = RunOn({"--log=other.log"});
    EXPECT_EQ(failed.status, 1);
    EXPECT_NE(failed.alerts.find(kFailure + "\n"), std::string::npos) << failed.alerts;
    EXPECT_NE(failed.screen.find(kFailure), std::string::npos);
    EXPECT_EQ(ReadFile("other.log"), keldo);
  }
  ScopedTempDir dir;
  WriteFile("KELDO.LOG", keldo);
  std::filesystem::create_directory("KELDO.RPT");
  EXPECT_EQ(RunOn({"--log=./KELDO.LOG"}).status, 1);
  EXPECT_EQ(ReadFile("KELDO.LOG"), keldo + kFailure + "\r\n");
}

TEST(LogOption, TheLogMustBeThereAndNoneOfTheRunsOwnFiles) {
  ScopedTempDir dir;
  WriteFile("day.log", Day("12/14/1994", {PacketIn("250/1", 100)}));
  const Outcome missing = RunOn({"--log=/nowhere/day.log"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.alerts,
            "Can't find /nowhere/day.log, the log that --log names.\n"
            "Type VANTOMIR ? for details on operation.\n");
  ASSERT_EQ(RunOn({"--log=day.log"}).status, 0);
  const std::map<std::string, std::string> before = DirectoryTree();
  const struct {
    std::vector<std::string> arguments;
    const char* line;
  } refused[] = {
      {{"--log=ESTATS.DAT"}, "vantomir: --log=ESTATS.DAT: it is ESTATS.DAT, a file of Vantomir's own\n"},
      {{"--log=./KELDO.RPT"}, "vantomir: --log=./KELDO.RPT: it is KELDO.RPT, a file of Vantomir's own\n"},
      {{"--log=day.log", "--html=./day.log"},
       "vantomir: --html=./day.log: it would replace day.log, the log the run reads\n"},
      {{"--log=day.log", "--export=csv"},
       "vantomir: --log names the log a run reads; --show, --export, --summary and --post read none (see \"man "
       "vantomir\" for the options)\n"},
      {{"--log="}, "vantomir: --log needs the log's file name: --log=FILE (see \"man vantomir\" for the options)\n"},
  };
  for (const auto& r : refused) {
    const Outcome run = RunOn(r.arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.alerts, r.line);
  }
  EXPECT_EQ(DirectoryTree(), before);
}

// The mail processor's log by another name is read as KELDO.LOG is, and the
// journal and the series name it.
TEST(LogOption, KeldoLogByAnotherNameIsReadAsKeldoLog) {
  const std::vector<std::string> days = {Day("12/14/1994", {Echo("FIDONEWS", 12, 3), PacketIn("250/1", 100)}),
                                         Day("12/15/1994", {Echo("FIDONEWS", 5, 1), PacketOut("2:250/2", 9)})};
  std::map<std::string, std::string> asKeldo;
  {
    ScopedTempDir dir;
    for (const std::string& day : days) {
      WriteFile("KELDO.LOG", day);
      ASSERT_EQ(RunOn({}).status, 0);
    }
    for (const char* name : {"ESTATS.DAT", "TINSTATS.DAT", "TONSTATS.DAT", "KELDO.RPT"}) asKeldo[name] = ReadFile(name);
  }
  ScopedTempDir dir;
  for (const std::string& day : days) {
    WriteFile("old.log", day);
    const Outcome run = RunOn({"--log=old.log"});
    ASSERT_EQ(run.status, 0);
    EXPECT_NE(run.screen.find("--- Reading and logging contents of old.log --- "), std::string::npos);
  }
  for (const auto& [name, bytes] : asKeldo) EXPECT_EQ(ReadFile(name), bytes) << name;
  const LogSource source{LogKind::kKeldo, "old.log"};
  EXPECT_EQ(DecodeJournal(ReadFile("VANTOMIR.JNL"))->log.source, source);
  EXPECT_EQ(ReadSeriesAside(ReadFile("VANTOMIR.DAY")).days.back().log->source, source);
  const Outcome again = RunOn({"--log=old.log"});
  EXPECT_NE(again.screen.find(" old.log is in the history already: nothing is added\n"), std::string::npos);
}

}  // namespace
}  // namespace vantomir::testing
