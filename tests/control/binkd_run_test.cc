// binkd's log as runs read it: the report, the history, the series and the
// journal of a day, the page and the summary of that history; the log read
// in pieces against one run; a history of one kind of log; a log never
// written to.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "control/run_sequence.h"
#include "control/run_state.h"
#include "history/calendar.h"
#include "history/day_series.h"
#include "history/journal.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "support/log_lines.h"
#include "support/page_tables.h"
#include "support/record_bytes.h"
#include "support/series_days.h"
#include "support/test_support.h"

namespace vantomir::testing {
namespace {

constexpr LocalDate kRunDate{2026, 3, 6};

struct Outcome {
  int status = -1;
  std::string screen;
  std::string alerts;
};

// A run in this directory, binkd's lines dated by `date`.
Outcome RunOn(const std::vector<std::string>& arguments, LocalDate date = kRunDate) {
  RecordingConsole screen;
  RunState run(HostFileSystem(), screen);
  run.date = date;
  Outcome outcome;
  outcome.status = RunProgram(run, arguments);
  outcome.screen = screen.text();
  outcome.alerts = screen.alerts();
  return outcome;
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// A day of binkd's log as the issue shows it: a session that sends and
// receives, one that only receives, a refused call and a wrong password.
const std::vector<std::string> kDay = {
    "",
    "  05 Mar 07:59:01 [27881] BEGIN, binkd/1.1a-115/Linux -s -q /etc/binkd/binkd.conf",
    "+ 05 Mar 08:01:09 [28202] incoming session with 127.0.0.1",
    "+ 05 Mar 08:01:09 [28202] addr: 2:5020/2@fidonet",
    "+ 05 Mar 08:01:09 [28202] sent: /var/spool/ftn/out/65e6d144.su0 (3086, 3086.00 CPS, 2:5020/2@fidonet)",
    "+ 05 Mar 08:01:09 [28202] rcvd: 65e6d13e.su0 (5529, 5529.00 CPS, 2:5020/2@fidonet)",
    "+ 05 Mar 08:01:09 [28202] done (from 2:5020/2@fidonet, OK, S/R: 1/1 (3086/5529 bytes))",
    "  05 Mar 08:01:09 [28202] session closed, quitting...",
    "+ 05 Mar 13:05:04 [28833] incoming session with 127.0.0.1",
    "+ 05 Mar 13:05:04 [28833] addr: 2:5020/2@fidonet",
    "+ 05 Mar 13:05:05 [28833] rcvd: 0c000006.pkt (20505, 20505.00 CPS, 2:5020/2@fidonet)",
    "+ 05 Mar 13:05:05 [28833] done (from 2:5020/2@fidonet, OK, S/R: 0/1 (0/20505 bytes))",
    "  05 Mar 13:05:05 [28833] session closed, quitting...",
    "+ 05 Mar 20:10:02 [16800] incoming session with 127.0.0.1",
    "+ 05 Mar 20:10:02 [16800] addr: 2:5020/3@fidonet",
    "? 05 Mar 20:10:03 [16800] `CRAM-MD5-e819': incorrect password",
    "  05 Mar 20:10:03 [16800] session closed, quitting...",
    "+ 05 Mar 20:10:03 [16459] call to 2:5020/4@fidonet",
    "? 05 Mar 20:10:03 [16459] connection to 2:5020/4@fidonet failed: Connection refused",
};

std::string Framed(const std::string& inner) { return "\xBA" + Text(inner, 77) + "\xBA\r\n"; }

TEST(BinkdRun, ADayMakesTheReportTheHistoryTheSeriesAndTheJournal) {
  ScopedTempDir dir;
  const std::string log = Lines(kDay);
  WriteFile("binkd.log", log);
  const Outcome run = RunOn({"--log=binkd.log", "--html=page.html"});
  ASSERT_EQ(run.status, 0) << run.alerts;
  EXPECT_EQ(run.alerts, "");
  EXPECT_NE(run.screen.find("--- Reading and logging contents of binkd.log --- "), std::string::npos);

  const std::string report = ReadFile("KELDO.RPT");
  const std::string blanks(28, ' ');
  EXPECT_EQ(report.substr(0, 28 + 26 + 2), blanks + "BEGIN 03/05/2026 07:59:01 \r\n");
  EXPECT_NE(report.find("\r\n" + blanks + "END 03/05/2026 20:10:03 \r\n"), std::string::npos);
  EXPECT_NE(report.find(Framed("        No echo mail: binkd moves the mail, and the tosser tosses it.")),
            std::string::npos);
  std::map<std::string, TableText> tables = ReportTables(report);
  EXPECT_EQ(tables.count("TODAY'S Report by Echo Message Count"), 0u) << "no empty table";
  using Rows = std::vector<std::vector<std::string>>;
  EXPECT_EQ(tables["TODAY'S Report by Inbound Node"].rows, (Rows{{"2:5020/2", "20,505", "5,529", "0"}}));
  EXPECT_EQ(tables["TODAY'S Report by Outbound Node"].rows, (Rows{{"2:5020/2", "3,086"}}));
  EXPECT_EQ(tables["TO DATE Report by Inbound Node"].rows, (Rows{{"2:5020/2", "20,505", "20,505", "5,529", "0"}}));
  EXPECT_NE(report.find(Framed("2:5020/3") + Framed("? 05 Mar 20:10:03 [16800] `CRAM-MD5-e819': incorrect password") +
                        Framed("2:5020/4") +
                        Framed("? 05 Mar 20:10:03 [16459] connection to 2:5020/4@fidonet failed: Connection refused")),
            std::string::npos)
      << report;

  const int first = static_cast<int>(DayNumber(2026, 3, 5));
  EXPECT_EQ(ReadFile("ESTATS.DAT"), I16(3) + I16(5) + F32(2026) + "binkd" + std::string(22, '\0'));
  EXPECT_EQ(ReadFile("TINSTATS.DAT"), InKept("2:5020/2", 20505, 5529, 0, first));
  EXPECT_EQ(ReadFile("TONSTATS.DAT"), OutKept("2:5020/2", 3086, first));
  const std::vector<TestDay> days = ReadSeriesAside(ReadFile("VANTOMIR.DAY")).days;
  ASSERT_EQ(days.size(), 1u);
  EXPECT_EQ(days[0].dayNumber, DayNumber(2026, 3, 5));
  EXPECT_EQ(days[0].log->source, (LogSource{LogKind::kBinkd, "binkd.log"}));
  EXPECT_EQ(days[0].rows[Table::kInbound], InDay("2:5020/2", 20505, 5529, 0));
  EXPECT_EQ(days[0].rows[Table::kOutbound], OutDay("2:5020/2", 3086));
  const std::optional<Journal> journal = DecodeJournal(ReadFile("VANTOMIR.JNL"));
  ASSERT_TRUE(journal);
  EXPECT_EQ(journal->log.source, days[0].log->source);
  EXPECT_EQ(journal->log.bytes, log.size());
  EXPECT_EQ(journal->log.lineEnds, kDay.size());

  // The page and the summary take the figures as they take KELDO.LOG's.
  tables = PageTables(ReadFile("page.html"));
  EXPECT_EQ(tables["TODAY'S Report by Inbound Node"].rows, (Rows{{"2:5020/2", "20,505", "5,529", "0"}}));
  EXPECT_EQ(tables["TODAY'S Report by Outbound Node"].rows, (Rows{{"2:5020/2", "3,086"}}));
  const std::string page = HtmlText(ReadFile("page.html"));
  EXPECT_NE(page.find("connection to 2:5020/4@fidonet failed: Connection refused"), std::string::npos);
  EXPECT_NE(page.find("2:5020/4"), std::string::npos);
  ASSERT_EQ(RunOn({"--summary=summary.txt"}).status, 0);
  const std::string summary = ReadFile("summary.txt");
  EXPECT_NE(summary.find("Period: the whole history, 2026-03-05\r\n"), std::string::npos) << summary;
  EXPECT_NE(summary.find("  Links in: 20,505 packet bytes, 5,529 archive bytes, 0 duplicates, from 1 link\r\n"),
            std::string::npos)
      << summary;
  EXPECT_NE(summary.find("  Links out: 3,086 bytes, to 1 link\r\n"), std::string::npos) << summary;
  // The error box's two lines are the day's error lines, as the views count them.
  EXPECT_NE(summary.find("  Events: 2 error lines, 0 forward lines, 0 remap lines, 0 AREAFIX lines\r\n"),
            std::string::npos)
      << summary;
}

// The records of the three history files by file and key, and the day
// series' rows summed by key with the last day's number: what a log adds up
// to, whatever the order its pieces made the rows in.
using Kept = std::map<std::string, std::string>;
Kept KeptFigures() {
  Kept kept = HistoryRecordsByKey();
  kept["header"] = ReadFile("ESTATS.DAT").substr(0, 35);
  std::map<std::string, double> sums;
  float last = 0;
  for (const TestDay& day : ReadSeriesAside(ReadFile("VANTOMIR.DAY")).days) {
    last = day.dayNumber;
    for (Table t : {Table::kInbound, Table::kOutbound}) {
      const std::size_t length = kLayouts[t]->dayLength;
      for (std::size_t at = 0; at + length <= day.rows[t].size(); at += length) {
        const std::string row = day.rows[t].substr(at, length);
        if (t == Table::kInbound) {
          const InboundFields f = DecodeInbound(row.data(), false);
          sums["in " + std::string(f.node) + " packets"] += f.packetBytes;
          sums["in " + std::string(f.node) + " archives"] += f.archiveBytes;
        } else {
          const OutboundFields f = DecodeOutbound(row.data(), false);
          sums["out " + std::string(f.node)] += f.packetBytes;
        }
      }
    }
  }
  for (const auto& [key, sum] : sums) kept["series " + key] = std::to_string(sum);
  kept["series last day"] = std::to_string(last);
  return kept;
}

// Each of `logs` in turn as binkd.log, one run after the other.
Kept RunEach(const std::vector<std::string>& logs, std::string* lastReport = nullptr) {
  ScopedTempDir dir;
  for (const std::string& log : logs) {
    WriteFile("binkd.log", log);
    const Outcome run = RunOn({"--log=binkd.log"});
    EXPECT_EQ(run.status, 0) << run.alerts;
    EXPECT_EQ(run.alerts, "") << "no line is skipped: a line cut waits for its end";
  }
  if (lastReport != nullptr) *lastReport = ReadFile("KELDO.RPT");
  return KeptFigures();
}

// Three days of sessions of three nodes side by side.
std::string ThreeDays() {
  std::vector<std::string> lines = {"", "  04 Mar 00:00:01 [100] BEGIN, binkd/1.1a-115/Linux -s"};
  std::mt19937 random(5);
  const char* const days[] = {"04", "05", "06"};
  for (int i = 0; i < 240; ++i) {
    const std::string at =
        std::string(days[i / 80]) + " Mar " + std::to_string(10 + i % 80 / 8) + ":00:0" + std::to_string(i % 10);
    const std::string pid = "[" + std::to_string(200 + i % 3) + "] ";
    const std::string node = "2:5020/" + std::to_string(1 + i % 3) + "@fidonet";
    switch (i % 6) {
      case 0:
        lines.push_back("+ " + at + " " + pid + "incoming session with 127.0.0.1");
        break;
      case 1:
        lines.push_back("+ " + at + " " + pid + "addr: " + node);
        break;
      case 2:
        lines.push_back("+ " + at + " " + pid + "rcvd: " + std::to_string(i) + (i % 4 ? ".pkt" : ".th0") + " (" +
                        std::to_string(random() % 90000) + ", 1.00 CPS, " + node + ")");
        break;
      case 3:
        lines.push_back("+ " + at + " " + pid + "sent: /out/" + std::to_string(i) + ".pkt (" +
                        std::to_string(random() % 90000) + ", 1.00 CPS, " + node + ")");
        break;
      case 4:
        lines.push_back("? " + at + " " + pid + "an error of the session");
        break;
      default:
        lines.push_back("  " + at + " " + pid + "session closed, quitting...");
        break;
    }
  }
  return Lines(lines);
}

TEST(BinkdRun, ALogReadInPiecesAddsUpToOneRunOverIt) {
  const std::string log = ThreeDays();
  const Kept whole = RunEach({log});
  std::mt19937 random(11);
  for (int cut = 0; cut < 24; ++cut) {
    const std::size_t at = 1 + random() % (log.size() - 1);
    SCOPED_TRACE("cut at byte " + std::to_string(at));
    EXPECT_EQ(RunEach({log.substr(0, at), log}), whole);
  }
  const std::size_t a = log.size() / 3, b = log.size() / 3 * 2 + 7;
  EXPECT_EQ(RunEach({log.substr(0, a), log.substr(0, b), log.substr(0, b), log}), whole);
}

// A session named in one piece keeps its node for its errors in the next.
TEST(BinkdRun, AReadThatGoesOnKeepsTheSessionsLeftOpen) {
  const std::string log = Lines(kDay);
  const std::size_t cut = log.find("? 05 Mar 20:10:03 [16800]");
  std::string report;
  RunEach({log.substr(0, cut), log}, &report);
  EXPECT_NE(report.find(Framed("2:5020/3") + Framed("? 05 Mar 20:10:03 [16800] `CRAM-MD5-e819': incorrect password")),
            std::string::npos)
      << report;
}

// binkd writes no year: a line's date is of the run's year, or of the year
// before when it would lie after the run's date.
TEST(BinkdRun, ALogAcrossTheNewYearIsDatedFromTheRunsDate) {
  ScopedTempDir dir;
  WriteFile("binkd.log", Lines({"  31 Dec 23:59:58 [1] BEGIN, binkd/1.1a-115/Linux -s",
                                "+ 01 Jan 00:00:02 [2] rcvd: a.pkt (10, 1.00 CPS, 2:5020/2@fidonet)"}));
  ASSERT_EQ(RunOn({"--log=binkd.log"}, LocalDate{2027, 1, 1}).status, 0);
  const std::string report = ReadFile("KELDO.RPT");
  EXPECT_EQ(report.substr(28, 26), "BEGIN 12/31/2026 23:59:58 ");
  EXPECT_NE(report.find("END 01/01/2027 00:00:02 \r\n"), std::string::npos);
  EXPECT_NE(report.find("Total Reporting Days =    2"), std::string::npos) << report;
}

// One history, one kind of log: the other kind is refused before any file
// is made or changed.
TEST(BinkdRun, AHistoryOfOneKindRefusesALogOfTheOther) {
  const std::string keldo = Day("12/14/1994", {PacketIn("250/1", 100)});
  const struct {
    const char* name;
    std::vector<std::string> first, second;
    std::string line;
  } cases[] = {
      {"binkd's log after KELDO.LOG",
       {},
       {"--log=binkd.log"},
       "vantomir: binkd.log is binkd's log, and the history in this directory holds the mail processor's log "
       "(KELDO.LOG): a history holds one kind of log\n"},
      {"KELDO.LOG after binkd's log",
       {"--log=binkd.log"},
       {},
       "vantomir: KELDO.LOG is the mail processor's log (KELDO.LOG), and the history in this directory holds "
       "binkd's log: a history holds one kind of log\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    WriteFile("KELDO.LOG", keldo);
    WriteFile("binkd.log", Lines(kDay));
    ASSERT_EQ(RunOn(c.first).status, 0);
    const std::map<std::string, std::string> before = DirectoryTree();
    const Outcome refused = RunOn(c.second);
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.alerts, c.line);
    EXPECT_EQ(DirectoryTree(), before);
  }
}

// binkd's log is binkd's: a failure says why on the screen and standard
// error alone.
TEST(BinkdRun, AFailureAppendsNothingToBinkdsLog) {
  ScopedTempDir dir;
  const std::string log = Lines(kDay);
  WriteFile("binkd.log", log);
  std::filesystem::create_directory("KELDO.RPT");
  const Outcome failed = RunOn({"--log=binkd.log"});
  EXPECT_EQ(failed.status, 1);
  EXPECT_NE(failed.alerts.find(" An error of type  70  in module VANTOMIR {MAIN} has occurred.\n"), std::string::npos)
      << failed.alerts;
  EXPECT_EQ(ReadFile("binkd.log"), log);
}

}  // namespace
}  // namespace vantomir::testing
