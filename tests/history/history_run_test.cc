// Whole runs, one per day, in a scratch directory: what the kept files and the
// "TO DATE" part of the report hold after them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <bit>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "control/run_sequence.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "support/log_lines.h"
#include "support/record_bytes.h"
#include "support/test_support.h"

namespace vantomir {
namespace {

using testing::Columns;
using testing::DosLines;
using testing::FileExists;
using testing::ReadFile;
using testing::ScopedTempDir;
using testing::WriteFile;

using testing::F32;
using testing::F64;
using testing::I16;
using testing::Text;

using testing::AnyTemporaryFile;
using testing::ArchiveIn;
using testing::BeginLine;
using testing::Day;
using testing::Dupes;
using testing::Echo;
using testing::EchoKept;
using testing::EndLine;
using testing::InKept;
using testing::OutKept;
using testing::PacketIn;
using testing::PacketOut;
using testing::Right;

std::string Header(int month, int day, float year) { return testing::HeaderRecord(month, day, year); }

const std::string kBox = "\xBA";
std::string Framed(const std::string& inner) { return kBox + inner + kBox + "\r\n"; }
std::string Blanks(std::size_t n) { return std::string(n, ' '); }

// The heading of the "TO DATE" part, with the reporting days as printed.
std::string ToDateHeading(const std::string& days) {
  const std::string stars = " " + std::string(78, '*') + "\r\n";
  return " \r\n \r\n" + stars + stars + Blanks(23) + "\xC9" + std::string(30, '\xCD') + "\xBB\r\n" + Blanks(23) + kBox +
         "  Total Reporting Days = " + days + " " + kBox + "\r\n" + Blanks(23) + "\xC8" + std::string(30, '\xCD') +
         "\xBC\r\n";
}
std::string ClosingLines(const std::string& endText) { return " \r\n \r\n" + Blanks(28) + endText + "\r\n \r\n \r\n"; }
// An echo row of the "TO DATE" box from its printed fields.
std::string ToDateEchoRow(const std::string& tag, const std::string& rcvd, const std::string& sent,
                          const std::string& avg) {
  return Framed(Blanks(10) + Text(tag, 25) + rcvd + Blanks(3) + sent + Blanks(5) + avg + Blanks(12));
}

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

const std::string kDay1 = Day("12/14/1994", {PacketIn("250/1", 100), Echo("ZULU", 3, 1), Echo("ALPHA", 12, 0),
                                             ArchiveIn("2:250/1", 2048), Dupes("ALPHA", 2), PacketOut("2:250/2", 512)});
const std::string kDay2 =
    Day("12/15/1994", {Echo("ZULU", 2, 4), Echo("BRAVO", 7, 0), PacketIn("250/1", 50), ArchiveIn("2:250/5", 1000)});

class HistoryRun : public ::testing::Test {
 protected:
  struct Outcome {
    int status;
    std::string screen;
  };

  Outcome RunDay(const std::string& log, const std::vector<std::string>& arguments = {}) {
    WriteFile("KELDO.LOG", log);
    RecordingConsole console;
    int status = RunProgram(HostFileSystem(), console, arguments);
    return {status, console.text()};
  }

  ScopedTempDir dir_;
};

TEST_F(HistoryRun, FirstRunCreatesTheKeptFilesInDayOrder) {
  ASSERT_EQ(RunDay(kDay1).status, 0);
  // 14 December 1994 is day 713 (0x02C9).
  EXPECT_EQ(ReadFile("ESTATS.DAT"),
            Header(12, 14, 1994) + EchoKept("ALPHA ", 12, 0, 713) + EchoKept("ZULU ", 3, 1, 713));
  EXPECT_EQ(ReadFile("TINSTATS.DAT"), InKept("250/1", 100, 0, 0, 713) + InKept("2:250/1", 0, 2048, 2, 713));
  EXPECT_EQ(ReadFile("TONSTATS.DAT"), OutKept("2:250/2 ", 512, 713));
  for (const char* gone :
       {"CESTATS.DAT", "CINSTATS.DAT", "CONSTATS.DAT", "KELDO.ERR", "FORWARD.ERR", "REMAP.ERR", "AF.ERR"}) {
    EXPECT_FALSE(FileExists(gone)) << gone;
  }
  EXPECT_FALSE(AnyTemporaryFile());
}

TEST_F(HistoryRun, SecondRunAddsToKnownKeysAndAppendsNewOnes) {
  ASSERT_EQ(RunDay(kDay1).status, 0);
  const std::string outboundBefore = ReadFile("TONSTATS.DAT");
  ASSERT_EQ(RunDay(kDay2).status, 0);
  // New rows carry the first reporting day, not the day they first appeared.
  EXPECT_EQ(ReadFile("ESTATS.DAT"), Header(12, 14, 1994) + EchoKept("ALPHA ", 12, 0, 713) +
                                        EchoKept("ZULU ", 5, 5, 713) + EchoKept("BRAVO ", 7, 0, 713));
  EXPECT_EQ(ReadFile("TINSTATS.DAT"),
            InKept("250/1", 150, 0, 0, 713) + InKept("2:250/1", 0, 2048, 2, 713) + InKept("2:250/5", 0, 1000, 0, 713));
  EXPECT_EQ(ReadFile("TONSTATS.DAT"), outboundBefore);
}

TEST_F(HistoryRun, ToDateEchoBoxBytes) {
  ASSERT_EQ(RunDay(kDay1).status, 0);
  ASSERT_EQ(RunDay(kDay2, {"ECHO"}).status, 0);
  const std::string report = ReadFile("KELDO.RPT");

  // Two reporting days; every row stamped 713, so each daySpan is 2 and
  // echoDaySum 6: the totals average is 3 / 6 x 24 = 12.
  const std::string single = "\xC7" + std::string(77, '\xC4') + "\xB6\r\n";
  const std::string expected =
      ToDateHeading("   2") + "\xC9" + std::string(77, '\xCD') + "\xBB\r\n" +
      Framed(Blanks(21) + "TO DATE Report by Echo Message Count" + Blanks(20)) + "\xCC" + std::string(77, '\xCD') +
      "\xB9\r\n" + Framed(Blanks(39) + "Rcvd       Sent        In" + Blanks(13)) +
      Framed(Blanks(10) + "Echo Tag" + Blanks(23) + "In        Out     (Avg/Day)" + Blanks(9)) + single +
      ToDateEchoRow("ALPHA", "      12", "       0", "     6") +
      ToDateEchoRow("BRAVO", "       7", "       0", "     4") +  // 3.5 away from zero
      ToDateEchoRow("ZULU", "       5", "       5", "     3") +   // 2.5 away from zero
      Framed(Blanks(77)) + ToDateEchoRow("[Echo Totals]", "      24", "       5", "    12") + "\xC8" +
      std::string(77, '\xC4') + "\xBC\r\n" + ClosingLines("END 12/15/1994 03:04:27 ");
  ASSERT_TRUE(EndsWith(report, expected)) << report;
  // Directly after the bottom border of the day's echo box.
  EXPECT_TRUE(EndsWith(report.substr(0, report.size() - expected.size()), std::string(77, '\xCD') + "\xBC\r\n"));
}

TEST_F(HistoryRun, ToDateNodeBoxesBytes) {
  ASSERT_EQ(RunDay(kDay1).status, 0);
  ASSERT_EQ(RunDay(kDay2).status, 0);
  const std::string top = "\xC9" + std::string(77, '\xCD') + "\xBB\r\n";
  const std::string dbl = "\xCC" + std::string(77, '\xCD') + "\xB9\r\n";
  const std::string single = "\xC7" + std::string(77, '\xC4') + "\xB6\r\n";
  const std::string bottom = "\xC8" + std::string(77, '\xC4') + "\xBC\r\n";
  auto in = [](const std::string& node, const char* pkt, const char* avg, const char* arc, const char* dupes) {
    return Framed(" " + Text(node, 16) + pkt + Blanks(5) + avg + Blanks(4) + arc + Blanks(4) + dupes + Blanks(3));
  };
  // Two reporting days. The inbound day sum starts again from 0, so its
  // totals average is 3 / 6 x 150, not 3 / 8 x 150.
  const std::string expected =
      " \r\n" + top + Framed(Blanks(21) + "   TO DATE Report by Outbound Node  " + Blanks(20)) + dbl +
      Framed(Blanks(17) + "Node No.       Pkt Bytes Out        Avg/Day" + Blanks(17)) + single +
      Framed(Blanks(15) + Text("2:250/2", 15) + "          512" + Blanks(5) + "          256" + Blanks(16)) +
      Framed(Blanks(77)) +
      Framed(Blanks(15) + Text("[Total Bytes]", 14) + "           512" + Blanks(5) + "          256" + Blanks(16)) +
      bottom + " \r\n" + top + Framed(Blanks(23) + "TO DATE Report by Inbound Node " + Blanks(23)) + dbl +
      Framed("  Node No.         Pkt Bytes In     AvgPkt/Day       Arc Bytes In    Dupes   ") + single +
      in("250/1", "          150", "         75", "            0", "      0") +
      in("2:250/1", "            0", "          0", "        2,048", "      2") +
      in("2:250/5", "            0", "          0", "        1,000", "      0") + Framed(Blanks(77)) +
      Framed(" " + Text("[Total Bytes]", 16) + "          150" + Blanks(5) + "         75" + Blanks(4) +
             "        3,048" + Blanks(14)) +
      bottom + ClosingLines("END 12/15/1994 03:04:27 ");
  EXPECT_TRUE(EndsWith(ReadFile("KELDO.RPT"), expected)) << ReadFile("KELDO.RPT");
}

TEST_F(HistoryRun, NoTotalsStillMergesButReportsNoHistory) {
  ASSERT_EQ(RunDay(kDay1).status, 0);
  const Outcome second = RunDay(kDay2, {"NOTOTALS"});
  ASSERT_EQ(second.status, 0);
  EXPECT_EQ(ReadFile("ESTATS.DAT"), Header(12, 14, 1994) + EchoKept("ALPHA ", 12, 0, 713) +
                                        EchoKept("ZULU ", 5, 5, 713) + EchoKept("BRAVO ", 7, 0, 713));
  EXPECT_EQ(ReadFile("TINSTATS.DAT"),
            InKept("250/1", 150, 0, 0, 713) + InKept("2:250/1", 0, 2048, 2, 713) + InKept("2:250/5", 0, 1000, 0, 713));
  // No section is named, so the day's part is empty too.
  EXPECT_EQ(ReadFile("KELDO.RPT"),
            Blanks(28) + "BEGIN 12/15/1994 03:00:01 \r\n \r\n" + ClosingLines("END 12/15/1994 03:04:27 "));
  EXPECT_EQ(second.screen.find("Writing Consolidated Report"), std::string::npos);
  EXPECT_TRUE(EndsWith(second.screen, " \n" + Blanks(29) + "END 12/15/1994 03:04:27 \n"));
}

TEST_F(HistoryRun, RowAverageOfTwoAndAHalfShowsThree) {
  WriteFile("ESTATS.DAT", Header(12, 14, 1994) + EchoKept("FOO", 25, 0, 713));
  ASSERT_EQ(RunDay(Day("12/23/1994", {}), {"ECHO"}).status, 0);  // day 722: ten reporting days
  const std::string report = ReadFile("KELDO.RPT");
  EXPECT_NE(report.find(ToDateHeading("  10")), std::string::npos);
  EXPECT_NE(report.find(ToDateEchoRow("FOO", "      25", "       0", "     3")), std::string::npos);
  EXPECT_NE(report.find(ToDateEchoRow("[Echo Totals]", "      25", "       0", "     3")), std::string::npos);
}

TEST_F(HistoryRun, AYearOfDailyRunsWithAHundredEchoRows) {
  // Day sums of 100 rows pass 32767 after 328 days; they must not end the run.
  static constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  std::vector<std::string> echoes;
  for (int i = 0; i < 100; ++i) echoes.push_back(Echo("T" + std::to_string(1000 + i).substr(1), 1, 0));
  int runs = 0;
  for (int month = 1; month <= 12; ++month) {
    for (int day = 1; day <= kMonthDays[month - 1]; ++day) {
      const std::string date =
          (month < 10 ? "0" : "") + std::to_string(month) + "/" + (day < 10 ? "0" : "") + std::to_string(day) + "/1995";
      ASSERT_EQ(RunDay(Day(date, echoes), {"ECHO"}).status, 0) << date;
      ++runs;
    }
  }
  ASSERT_EQ(runs, 365);
  const std::string estats = ReadFile("ESTATS.DAT");
  ASSERT_EQ(estats.size(), 101u * 35);
  // 1 January 1995 is day 731.
  EXPECT_EQ(estats.substr(35, 35), EchoKept("T000 ", 365, 0, 731));
  const std::string report = ReadFile("KELDO.RPT");
  EXPECT_NE(report.find(ToDateHeading(" 365")), std::string::npos);
  EXPECT_NE(report.find(ToDateEchoRow("T099", "     365", "       0", "     1")), std::string::npos);
  EXPECT_NE(report.find(ToDateEchoRow("[Echo Totals]", "  36,500", "       0", "   100")), std::string::npos);
}

struct NoEndCase {
  const char* name;
  std::vector<std::string> lines;
  const char* days;
  const char* average;
};

class HistoryRunWithoutEnd : public HistoryRun, public ::testing::WithParamInterface<NoEndCase> {};

TEST_P(HistoryRunWithoutEnd, TodayIsTheDateOfTheLatestBeginText) {
  ASSERT_EQ(RunDay(DosLines(GetParam().lines), {"ECHO"}).status, 0);
  const std::string report = ReadFile("KELDO.RPT");
  EXPECT_NE(report.find(ToDateHeading(GetParam().days)), std::string::npos) << report;
  EXPECT_NE(report.find(ToDateEchoRow("A", "       4", "       0", GetParam().average)), std::string::npos);
  EXPECT_TRUE(EndsWith(report, ClosingLines("")));
}

INSTANTIATE_TEST_SUITE_P(
    Logs, HistoryRunWithoutEnd,
    ::testing::Values(NoEndCase{"ScanLineOnly", {BeginLine("12/14/1994"), Echo("A", 4, 0)}, "   1", "     4"},
                      // A later line beginning "BE" wins over the one that ended the scan.
                      NoEndCase{"LaterBegin",
                                {BeginLine("12/14/1994"), Echo("A", 4, 0), "BEGIN 12/16/1994 15:30:00 second pass"},
                                "   3",
                                "     1"}),
    [](const ::testing::TestParamInfo<NoEndCase>& info) { return info.param.name; });

struct BackwardsCase {
  const char* name;
  const char* date;
  const char* days;
};

class HistoryRunBackwards : public HistoryRun, public ::testing::WithParamInterface<BackwardsCase> {};

TEST_P(HistoryRunBackwards, SpansBelowOneCountAsOneDay) {
  WriteFile("ESTATS.DAT", Header(12, 14, 1994) + EchoKept("ALPHA", 12, 0, 713) + EchoKept("ZULU", 6, 1, 713));
  ASSERT_EQ(RunDay(Day(GetParam().date, {}), {"ECHO"}).status, 0);
  const std::string report = ReadFile("KELDO.RPT");
  EXPECT_NE(report.find(ToDateHeading(GetParam().days)), std::string::npos) << report;
  EXPECT_NE(report.find(ToDateEchoRow("ALPHA", "      12", "       0", "    12")), std::string::npos);
  EXPECT_NE(report.find(ToDateEchoRow("ZULU", "       6", "       1", "     6")), std::string::npos);
  // Day sum 2: 2 / 2 x 18.
  EXPECT_NE(report.find(ToDateEchoRow("[Echo Totals]", "      18", "       1", "    18")), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Dates, HistoryRunBackwards,
                         ::testing::Values(BackwardsCase{"DayBeforeTheFirst", "12/13/1994", "   0"},
                                           BackwardsCase{"FourDaysBefore", "12/10/1994", "  -3"}),
                         [](const ::testing::TestParamInfo<BackwardsCase>& info) { return info.param.name; });

TEST_F(HistoryRun, HeaderOnlyEchoFileGivesNoEchoBox) {
  const std::string header = Header(12, 14, 1994);
  WriteFile("ESTATS.DAT", header);
  ASSERT_EQ(RunDay(Day("12/15/1994", {PacketOut("2:250/2", 512)})).status, 0);
  EXPECT_EQ(ReadFile("ESTATS.DAT"), header);
  EXPECT_EQ(ReadFile("TINSTATS.DAT"), "");  // created empty
  EXPECT_EQ(ReadFile("TONSTATS.DAT"), OutKept("2:250/2 ", 512, 713));
  const std::string report = ReadFile("KELDO.RPT");
  EXPECT_NE(report.find(ToDateHeading("   2")), std::string::npos);
  EXPECT_EQ(report.find("TO DATE Report by Echo"), std::string::npos);
  EXPECT_EQ(report.find("TO DATE Report by Inbound"), std::string::npos);
  EXPECT_NE(report.find("TO DATE Report by Outbound"), std::string::npos);
}

TEST_F(HistoryRun, EchoFileOfLengthZeroGetsItsHeaderFromTheBeginLine) {
  WriteFile("ESTATS.DAT", "");
  ASSERT_EQ(RunDay(Day("12/14/1994", {Echo("A", 1, 0)})).status, 0);
  EXPECT_EQ(ReadFile("ESTATS.DAT"), Header(12, 14, 1994) + EchoKept("A ", 1, 0, 713));
}

TEST_F(HistoryRun, LogWithoutBeginLeavesAnEmptyEchoFileAndNoEchoBox) {
  WriteFile("ESTATS.DAT", "");
  ASSERT_EQ(RunDay(DosLines({"nothing to toss today"})).status, 0);
  EXPECT_EQ(ReadFile("ESTATS.DAT"), "");
  EXPECT_EQ(ReadFile("TINSTATS.DAT"), "");
  EXPECT_EQ(ReadFile("TONSTATS.DAT"), "");
  // todayNumber -727445 and firstDayNumber 0; the count reloads as 0, not -1.
  EXPECT_TRUE(EndsWith(ReadFile("KELDO.RPT"), ToDateHeading("%-727444") + ClosingLines("")));
}

TEST_F(HistoryRun, EchoFileUnderHalfARecordGivesAnEmptyBoxWithAverageZero) {
  // Ten bytes: the header's date and no record. The count reloads as
  // 10 / 35 - 1, not 0, so the box is started; it has no row and a day sum of 0.
  WriteFile("ESTATS.DAT", Header(12, 14, 1994).substr(0, 10));
  ASSERT_EQ(RunDay(Day("12/15/1994", {}), {"ECHO"}).status, 0);
  const std::string expected =
      ToDateHeading("   2") + "\xC9" + std::string(77, '\xCD') + "\xBB\r\n" +
      Framed(Blanks(21) + "TO DATE Report by Echo Message Count" + Blanks(20)) + "\xCC" + std::string(77, '\xCD') +
      "\xB9\r\n" + Framed(Blanks(39) + "Rcvd       Sent        In" + Blanks(13)) +
      Framed(Blanks(10) + "Echo Tag" + Blanks(23) + "In        Out     (Avg/Day)" + Blanks(9)) + "\xC7" +
      std::string(77, '\xC4') + "\xB6\r\n" + Framed(Blanks(77)) +
      ToDateEchoRow("[Echo Totals]", "       0", "       0", "     0") + "\xC8" + std::string(77, '\xC4') + "\xBC\r\n" +
      ClosingLines("END 12/15/1994 03:04:27 ");
  EXPECT_TRUE(EndsWith(ReadFile("KELDO.RPT"), expected)) << ReadFile("KELDO.RPT");
}

TEST_F(HistoryRun, KeptFileWithoutDayRowsStaysByteForByte) {
  const std::string outbound = OutKept("X", 1, 700) + OutKept("Y", 2, 700) + "0123456789";  // odd tail
  WriteFile("TONSTATS.DAT", outbound);
  ASSERT_EQ(RunDay(Day("12/15/1994", {Echo("A", 1, 0)})).status, 0);
  EXPECT_EQ(ReadFile("TONSTATS.DAT"), outbound);
}

TEST_F(HistoryRun, ReadOnlyEchoFileIsStillReplaced) {
  WriteFile("ESTATS.DAT", Header(12, 14, 1994));
  ASSERT_EQ(::chmod("ESTATS.DAT", 0444), 0);
  ASSERT_EQ(RunDay(Day("12/15/1994", {Echo("A", 1, 0)})).status, 0);
  EXPECT_EQ(ReadFile("ESTATS.DAT"), Header(12, 14, 1994) + EchoKept("A ", 1, 0, 713));
}

TEST_F(HistoryRun, LastDayThatFitsAStamp) {
  ASSERT_EQ(RunDay(Day("10/09/2082", {Echo("A", 1, 0)})).status, 0);
  EXPECT_EQ(ReadFile("ESTATS.DAT"), Header(10, 9, 2082) + EchoKept("A ", 1, 0, 32767));
}

const std::string kOverflowMessage = " An error of type  6  in module VANTOMIR {MAIN} has occurred.\n";

TEST_F(HistoryRun, StampThatDoesNotFitChangesNoKeptFile) {
  const Outcome run = RunDay(Day("10/10/2082", {Echo("A", 1, 0), PacketOut("2:250/2", 5)}));
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.screen.find(kOverflowMessage), std::string::npos) << run.screen;
  // The new header goes to the disk with the merge, so that too is left out.
  EXPECT_FALSE(FileExists("ESTATS.DAT"));
  EXPECT_FALSE(FileExists("TINSTATS.DAT"));
  EXPECT_FALSE(FileExists("TONSTATS.DAT"));
  EXPECT_FALSE(AnyTemporaryFile());
}

TEST_F(HistoryRun, YearThatDoesNotFitASingleCreatesNoEchoFile) {
  const Outcome run = RunDay(DosLines({"BEGIN 12/14/9E99 03:00:01", Echo("A", 1, 0)}));
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.screen.find(kOverflowMessage), std::string::npos) << run.screen;
  EXPECT_FALSE(FileExists("ESTATS.DAT"));
  EXPECT_FALSE(AnyTemporaryFile());
}

TEST_F(HistoryRun, DamagedKeptNumberStopsTheMergeBeforeAnyChange) {
  const std::string echo =
      Header(12, 14, 1994) + EchoKept("A", 1, 0, 713) + EchoKept("B", std::bit_cast<float>(0x7FC00000u), 0, 713);
  const std::string outbound = OutKept("X", 1, 713);
  WriteFile("ESTATS.DAT", echo);
  WriteFile("TONSTATS.DAT", outbound);
  const Outcome run = RunDay(Day("12/15/1994", {Echo("A", 1, 0), PacketOut("X", 5)}));
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.screen.find(kOverflowMessage), std::string::npos) << run.screen;
  EXPECT_EQ(ReadFile("ESTATS.DAT"), echo);
  EXPECT_EQ(ReadFile("TONSTATS.DAT"), outbound);
  EXPECT_FALSE(FileExists("TINSTATS.DAT"));
  EXPECT_FALSE(AnyTemporaryFile());
}

// Kept files of a megabyte and more merge as small ones do.
class LargeHistoryRun : public HistoryRun {
 protected:
  static constexpr int kRows = 50000;

  void SetUp() override {
    for (int i = 0; i < kRows; ++i) {
      const std::string n = std::to_string(i);
      echo_.push_back(EchoKept("T" + n, 10, 1, 700));
      inbound_.push_back(InKept("250/" + n, 100, 0, 0, 700));
      outbound_.push_back(OutKept("2:250/" + n + " ", 50, 700));
    }
  }

  void WriteHistory() {
    WriteFile("ESTATS.DAT", Header(12, 14, 1994) + Joined(echo_));
    WriteFile("TINSTATS.DAT", Joined(inbound_));
    WriteFile("TONSTATS.DAT", Joined(outbound_));
  }

  static std::string Joined(const std::vector<std::string>& records) {
    std::string all;
    for (const std::string& r : records) all += r;
    return all;
  }

  std::vector<std::string> echo_, inbound_, outbound_;
};

TEST_F(LargeHistoryRun, MergesAsASmallOne) {
  WriteHistory();
  ASSERT_EQ(RunDay(Day("12/15/1994", {Echo("T7", 3, 1), Echo("NEW", 2, 0), PacketIn("250/49999", 5),
                                      PacketIn("250/new", 7), PacketOut("2:250/7", 9)}))
                .status,
            0);
  echo_[7] = EchoKept("T7", 13, 2, 700);
  echo_.push_back(EchoKept("NEW", 2, 0, 713));
  inbound_[49999] = InKept("250/49999", 105, 0, 0, 700);
  inbound_.push_back(InKept("250/new", 7, 0, 0, 713));
  outbound_[7] = OutKept("2:250/7 ", 59, 700);
  EXPECT_EQ(ReadFile("ESTATS.DAT"), Header(12, 14, 1994) + Joined(echo_));
  EXPECT_EQ(ReadFile("TINSTATS.DAT"), Joined(inbound_));
  EXPECT_EQ(ReadFile("TONSTATS.DAT"), Joined(outbound_));
}

TEST_F(LargeHistoryRun, DamagedNumberDeepInOneFileChangesNone) {
  inbound_[40000] = InKept("250/40000", 1e300, 0, 0, 700);
  WriteHistory();
  const std::string before[3] = {ReadFile("ESTATS.DAT"), ReadFile("TINSTATS.DAT"), ReadFile("TONSTATS.DAT")};
  const Outcome run = RunDay(Day("12/15/1994", {Echo("T7", 3, 1), PacketIn("250/7", 5), PacketOut("2:250/7", 9)}));
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.screen.find(kOverflowMessage), std::string::npos) << run.screen;
  EXPECT_EQ(ReadFile("ESTATS.DAT"), before[0]);
  EXPECT_EQ(ReadFile("TINSTATS.DAT"), before[1]);
  EXPECT_EQ(ReadFile("TONSTATS.DAT"), before[2]);
  EXPECT_FALSE(AnyTemporaryFile());
}

}  // namespace
}  // namespace vantomir
