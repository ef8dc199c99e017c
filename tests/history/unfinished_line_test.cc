// A log that the mail processor is writing while a run reads it: the run
// may meet a line cut short anywhere, and what it merges must add up, over
// the runs, to what one run over the whole log adds, however the log was
// cut. A last line whose date may be half written waits for its line end;
// the day of a piece without an END line of its own is the last END's.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "control/run_sequence.h"
#include "history/calendar.h"
#include "history/day_series.h"
#include "history/journal.h"
#include "history/record_files.h"
#include "log/log_reader.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "support/log_lines.h"
#include "support/series_days.h"
#include "support/test_support.h"

namespace vantomir::testing {
namespace {

const std::vector<std::string> kDates = {"12/14/1994", "12/15/1994", "12/16/1994"};

// Three days, each of a session with traffic, and an error line in the
// last one, which the BEGIN handler's text heads in KELDO.ERR.
std::string ThreeDays() {
  return "Keldo mail processor log\r\n" +
         Day(kDates[0],
             {PacketIn("250/1", 100), Echo("FIDONEWS", 12, 3), Dupes("FIDONEWS", 2), PacketOut("2:250/2", 512)}) +
         Day(kDates[1], {ArchiveIn("2:250/7", 2048), Echo("COOKING", 7, 0), PacketOut("2:250/3", 90)}) +
         Day(kDates[2], {PacketIn("250/4", 70), Echo("FIDONEWS", 5, 1), "! Bad packet password from 2:250/9",
                         Echo("SYSOP", 4, 0)});
}

std::string LineOf(const std::string& text, const std::string& start) {
  const std::size_t at = text.find(start);
  return at == std::string::npos ? "(none)" : text.substr(at, text.find('\n', at) - at);
}

// What the runs left: the history by key, its header, the series' days
// (their dates, and their rows summed by key), the "TO DATE" day count, the
// summaries of the last week and of the whole history.
struct Left {
  std::map<std::string, std::string> records;
  std::string header;
  std::vector<float> dates;
  std::map<std::string, double> seriesSums;
  std::string reportingDays;
  std::string week;
  std::string whole;
};

Left RunPieces(const std::vector<std::string>& logs) {
  ScopedTempDir dir;
  for (const std::string& log : logs) {
    WriteFile("KELDO.LOG", log);
    RecordingConsole screen;
    EXPECT_EQ(RunProgram(HostFileSystem(), screen, {}), 0) << screen.text();
  }
  Left left;
  left.records = HistoryRecordsByKey();
  left.header = ReadFile("ESTATS.DAT").substr(0, 35);
  const std::string series = ReadFile(kSeriesName);
  for (const TestDay& day : ReadSeriesFile(SeriesCommit{series.size()}).days) {
    left.dates.push_back(day.dayNumber);
    const std::string& echo = day.rows[Table::kEcho];
    for (std::size_t at = 0; at + kEchoFiles.dayLength <= echo.size(); at += kEchoFiles.dayLength) {
      const EchoFields f = DecodeEcho(&echo[at], false);
      left.seriesSums["echo " + std::string(f.tag) + " in"] += f.received;
      left.seriesSums["echo " + std::string(f.tag) + " out"] += f.sent;
    }
    const std::string& in = day.rows[Table::kInbound];
    for (std::size_t at = 0; at + kInboundFiles.dayLength <= in.size(); at += kInboundFiles.dayLength) {
      const InboundFields f = DecodeInbound(&in[at], false);
      left.seriesSums["in " + std::string(f.node)] += f.packetBytes + f.archiveBytes + f.dupes;
    }
    const std::string& out = day.rows[Table::kOutbound];
    for (std::size_t at = 0; at + kOutboundFiles.dayLength <= out.size(); at += kOutboundFiles.dayLength) {
      const OutboundFields f = DecodeOutbound(&out[at], false);
      left.seriesSums["out " + std::string(f.node)] += f.packetBytes;
    }
  }
  left.reportingDays = LineOf(ReadFile("KELDO.RPT"), "Total Reporting Days");
  RecordingConsole quiet;
  EXPECT_EQ(RunProgram(HostFileSystem(), quiet, {"--summary=week.txt", "--days=7"}), 0) << quiet.alerts();
  EXPECT_EQ(RunProgram(HostFileSystem(), quiet, {"--summary=whole.txt"}), 0) << quiet.alerts();
  left.week = ReadFile("week.txt");
  left.whole = ReadFile("whole.txt");
  return left;
}

void ExpectSameHistory(const Left& pieces, const Left& whole) {
  EXPECT_EQ(pieces.records, whole.records);
  EXPECT_EQ(pieces.header, whole.header);
  EXPECT_EQ(pieces.reportingDays, whole.reportingDays);
  EXPECT_EQ(pieces.whole, whole.whole);
  ASSERT_FALSE(pieces.dates.empty());
  EXPECT_EQ(pieces.dates.back(), whole.dates.back());
}

// The cuts of a sweep over one line: as two pieces, and as three with a
// second cut further in the same line.
std::vector<std::vector<std::string>> PiecesCutIn(const std::string& log, std::size_t to, std::size_t at) {
  std::vector<std::vector<std::string>> cuts = {{log.substr(0, at), log}};
  const std::size_t second = at + (to - at + 1) / 2;
  if (second > at && second < to) cuts.push_back({log.substr(0, at), log.substr(0, second), log});
  return cuts;
}

TEST(UnfinishedLine, EveryCutOfTheFirstBeginLineAddsUpToOneRun) {
  const std::string log = ThreeDays();
  const Left whole = RunPieces({log});
  const std::size_t begin = log.find("BEGIN"), end = log.find("\r\n", begin);
  for (std::size_t at = begin; at <= end; ++at) {
    for (const std::vector<std::string>& pieces : PiecesCutIn(log, end, at)) {
      SCOPED_TRACE("cut at " + std::to_string(at - begin) + " of the BEGIN line, " + std::to_string(pieces.size()) +
                   " pieces");
      const Left left = RunPieces(pieces);
      ExpectSameHistory(left, whole);
      // Nothing before the BEGIN line is merged: the day is one run's day.
      EXPECT_EQ(left.dates, whole.dates);
      EXPECT_EQ(left.seriesSums, whole.seriesSums);
      EXPECT_EQ(left.week, whole.week);
    }
  }
}

TEST(UnfinishedLine, EveryCutOfTheLastEndLineAddsUpToOneRun) {
  const std::string log = ThreeDays();
  const Left whole = RunPieces({log});
  std::vector<float> days;
  for (const std::string& date : kDates) {
    days.push_back(DayNumber(std::stof(date.substr(6)), std::stof(date.substr(0, 2)), std::stof(date.substr(3, 2))));
  }
  const std::size_t begin = log.rfind("END"), end = log.size() - 2;
  for (std::size_t at = begin; at <= end; ++at) {
    for (const std::vector<std::string>& pieces : PiecesCutIn(log, end, at)) {
      SCOPED_TRACE("cut at " + std::to_string(at - begin) + " of the END line, " + std::to_string(pieces.size()) +
                   " pieces");
      const Left left = RunPieces(pieces);
      ExpectSameHistory(left, whole);
      // Each merge is a day of the series, dated by the END line it knew
      // last: never by half a date.
      EXPECT_EQ(left.seriesSums, whole.seriesSums);
      for (float day : left.dates) EXPECT_TRUE(day == days[1] || day == days[2]) << day;
      // With the END line's date whole in the first piece, every day is
      // the last one, as in one run.
      if (at - begin >= 14) EXPECT_EQ(left.week, whole.week);
    }
  }
}

// The processor's next line written straight after a line cut short (a
// crash, a full disk): the rest from "BEGIN" on is its own line, whose
// session counts.
TEST(UnfinishedLine, ABeginLineRightAfterACutLineStartsItsSession) {
  const std::string first =
      "Keldo mail processor log\r\n" + Day(kDates[0], {Echo("FIDONEWS", 12, 3)}) + "+ EC        fido.test           8";
  const std::string next = "      BEGIN 04-17-1999 02:05:59 Tosser/DOS 1.99\r\n" +
                           DosLines({Echo("NEWAREA", 5, 2), PacketIn("250/4", 70), EndLine(kDates[1])});
  ScopedTempDir dir;
  WriteFile("KELDO.LOG", first);
  RecordingConsole screen;
  ASSERT_EQ(RunProgram(HostFileSystem(), screen, {}), 0);
  WriteFile("KELDO.LOG", first + next);
  screen = RecordingConsole();
  ASSERT_EQ(RunProgram(HostFileSystem(), screen, {}), 0);
  EXPECT_EQ(screen.text().find("Skipped"), std::string::npos) << screen.text();
  const std::string report = ReadFile("KELDO.RPT");
  EXPECT_NE(report.find("NEWAREA"), std::string::npos) << report;
  EXPECT_NE(report.find("250/4"), std::string::npos) << report;
  EXPECT_NE(report.find("                            END 12/15/1994 03:04:27 \r\n"), std::string::npos) << report;
}

// A piece with no BEGIN and no END line of its own, after a merged day (the
// failure exit's line, a processor's note): the day and its END line are
// those of the last merge, as one run over the whole log has them.
TEST(UnfinishedLine, APieceWithoutASessionKeepsTheLastDayAndEndLine) {
  const std::string day = Day(kDates[0], {Echo("FIDONEWS", 12, 3), PacketIn("250/1", 100)});
  for (const std::string& after : {std::string("Mail processor starting\r\n"),
                                   std::string(" An error of type  61  in module VANTOMIR {MAIN} has occurred.\r\n")}) {
    SCOPED_TRACE(after);
    ScopedTempDir dir;
    WriteFile("KELDO.LOG", day);
    RecordingConsole screen;
    ASSERT_EQ(RunProgram(HostFileSystem(), screen, {}), 0);
    WriteFile("KELDO.LOG", day + after);
    screen = RecordingConsole();
    ASSERT_EQ(RunProgram(HostFileSystem(), screen, {"--html=page.html"}), 0) << screen.alerts();
    const std::string report = ReadFile("KELDO.RPT");
    EXPECT_EQ(LineOf(report, "Total Reporting Days"), "Total Reporting Days =    1 \xBA\r");
    EXPECT_NE(report.find("                            END 12/14/1994 03:04:27 \r\n"), std::string::npos) << report;
    EXPECT_EQ(ReadFile("page.html").find("727"), std::string::npos);
    const std::optional<Journal> journal = DecodeJournal(ReadFile("VANTOMIR.JNL"));
    ASSERT_TRUE(journal && journal->log.state);
    EXPECT_EQ(journal->log.state->lastEndLine, EndLine(kDates[0]).substr(0, 24));
  }
}

// A run that meets nothing new but a line being written finds the log as
// merged; the line counts once it is whole.
TEST(UnfinishedLine, OnlyALineBeingWrittenAfterTheMergedPartIsNothingNew) {
  const std::string day = Day(kDates[0], {Echo("FIDONEWS", 12, 3)});
  ScopedTempDir dir;
  WriteFile("KELDO.LOG", day);
  RecordingConsole screen;
  ASSERT_EQ(RunProgram(HostFileSystem(), screen, {}), 0);
  const std::string journal = ReadFile("VANTOMIR.JNL"), series = ReadFile(kSeriesName);
  const std::string next = Day(kDates[1], {Echo("COOKING", 7, 0)});
  for (std::size_t cut : {1, 5, 15}) {
    WriteFile("KELDO.LOG", day + next.substr(0, cut));
    screen = RecordingConsole();
    ASSERT_EQ(RunProgram(HostFileSystem(), screen, {}), 0);
    EXPECT_NE(screen.text().find(" KELDO.LOG is in the history already: nothing is added"), std::string::npos)
        << screen.text();
    EXPECT_EQ(ReadFile("VANTOMIR.JNL"), journal);
    EXPECT_EQ(ReadFile(kSeriesName), series);
  }
  WriteFile("KELDO.LOG", day + next);
  ASSERT_EQ(RunProgram(HostFileSystem(), screen, {}), 0);
  EXPECT_EQ(HistoryRecordsByKey(), RunPieces({day + next}).records);
}

// The DOS end-of-file mark ends the log: its last line is whole.
TEST(UnfinishedLine, ALogEndedByTheDosMarkIsWhole) {
  ScopedTempDir dir;
  WriteFile("KELDO.LOG", DosLines({BeginLine(kDates[0]), Echo("FIDONEWS", 12, 3)}) + "END 12/14/19\x1a");
  RecordingConsole screen;
  ASSERT_EQ(RunProgram(HostFileSystem(), screen, {}), 0);
  EXPECT_NE(ReadFile("KELDO.RPT").find("                            END 12/14/19\x1a\r\n"), std::string::npos);
  ScopedTempDir other;
  WriteFile("KELDO.LOG", DosLines({BeginLine(kDates[0]), Echo("FIDONEWS", 12, 3)}) + "END 12/14/19");
  ASSERT_EQ(RunProgram(HostFileSystem(), screen, {}), 0);
  EXPECT_EQ(ReadFile("KELDO.RPT").find("END 12/14/19"), std::string::npos);
}

// A last line that may be half written waits; any other counts as it stood.
TEST(UnfinishedLine, WhichLastLinesWait) {
  const struct {
    const char* line;
    bool beginInEffect;
    char lastByte;
    bool waits;
  } cases[] = {
      {"B", true, 'B', true},
      {"BE", true, 'E', true},
      {"BEGIN 12/14/199", true, '9', true},
      {"BEGIN 12/14/1994", true, '4', false},
      {"E", true, 'E', true},
      {"END 12/14/199", true, '9', true},
      {"END 12/14/1994", true, '4', false},
      {"+ ECHO      FIDO", true, 'O', false},
      {"! Bad", true, 'd', false},
      {"", true, 'x', false},
      {"+ ECHO      FIDO", false, 'O', true},
      {"BEGIN 12/14/1994 03:00", false, '0', true},
      {"BEGIN 12/1\x1a", false, '\x1a', false},
      {"END 12\x1a", true, '\x1a', false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LastLineWaits(c.line, c.beginInEffect, c.lastByte), c.waits) << c.line << " " << c.beginInEffect;
  }
}

}  // namespace
}  // namespace vantomir::testing
