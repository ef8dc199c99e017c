#include "log/binkd_lines.h"

#include <gtest/gtest.h>

#include <string>

#include "history/calendar.h"
#include "history/history_header.h"
#include "history/reload.h"
#include "log/log_kind.h"

namespace vantomir {
namespace {

const char* const kReceived = "+ 05 Mar 08:01:09 [28202] rcvd: 65e6d13e.su0 (5529, 5529.00 CPS, 2:5020/2@fidonet)";

TEST(BinkdLine, TakesTheLayoutApart) {
  BinkdLine line;
  ASSERT_TRUE(ReadBinkdLine(kReceived, &line));
  EXPECT_EQ(line.marker, '+');
  EXPECT_EQ(line.stamp, (BinkdStamp{3, 5, 8, 1, 9}));
  EXPECT_EQ(line.pid, 28202u);
  EXPECT_EQ(line.text, "rcvd: 65e6d13e.su0 (5529, 5529.00 CPS, 2:5020/2@fidonet)");
  EXPECT_FALSE(line.IsError());
  ASSERT_TRUE(ReadBinkdLine("? 31 Dec 23:59:59 [7] x", &line));
  EXPECT_TRUE(line.IsError());
  EXPECT_EQ(line.stamp, (BinkdStamp{12, 31, 23, 59, 59}));
  ASSERT_TRUE(ReadBinkdLine("! 29 Feb 00:00:00 [1] ", &line));
  EXPECT_EQ(line.text, "");
}

TEST(BinkdLine, RefusesEveryOtherLayout) {
  const char* const lines[] = {
      "",
      "BEGIN 12/14/1994 03:00:01 Keldo 2.1 toss",
      "+ ECHO      FIDONEWS            msgs          12 in,       3 out",
      "* 05 Mar 08:01:09 [28202] a marker binkd never writes",
      "+  5 Mar 08:01:09 [28202] a day without its zero",
      "+ 05 mar 08:01:09 [28202] a month in small letters",
      "+ 05 Mrz 08:01:09 [28202] a month of another language",
      "+ 00 Mar 08:01:09 [28202] day 0",
      "+ 31 Apr 08:01:09 [28202] 31 April",
      "+ 30 Feb 08:01:09 [28202] 30 February",
      "+ 05 Mar 24:01:09 [28202] hour 24",
      "+ 05 Mar 08:60:09 [28202] minute 60",
      "+ 05 Mar 08:01:60 [28202] second 60",
      "+ 05 Mar 08:01:09 28202 no brackets",
      "+ 05 Mar 08:01:09 [] no process id",
      "+ 05 Mar 08:01:09 [28a02] a letter in it",
      "+ 05 Mar 08:01:09 [28202]no blank after it",
      "+ 05 Mar 08:01:09 [12345678901234567890] twenty digits",
      "+ 05 Mar 08:01:09 [28202",
  };
  for (const char* text : lines) {
    BinkdLine line;
    EXPECT_FALSE(ReadBinkdLine(text, &line)) << text;
  }
}

TEST(BinkdLine, ClassifiesTheTextsTheFiguresTake) {
  const struct {
    const char* text;
    BinkdText kind;
    const char* rest;
  } cases[] = {
      {"rcvd: a.pkt (1, 1.00 CPS, 2:1/2@fidonet)", BinkdText::kReceived, "a.pkt (1, 1.00 CPS, 2:1/2@fidonet)"},
      {"sent: /out/a.pkt (1, 1.00 CPS, 2:1/2@fidonet)", BinkdText::kSent, "/out/a.pkt (1, 1.00 CPS, 2:1/2@fidonet)"},
      {"addr: 2:5020/2@fidonet", BinkdText::kAddress, "2:5020/2@fidonet"},
      {"call to 2:5020/4@fidonet", BinkdText::kCall, "2:5020/4@fidonet"},
      {"incoming session with 127.0.0.1", BinkdText::kSessionStart, "127.0.0.1"},
      {"session closed, quitting...", BinkdText::kSessionEnd, ", quitting..."},
      {"BEGIN, binkd/1.1a-115/Linux -s -q /etc/binkd/binkd.conf", BinkdText::kStart,
       "binkd/1.1a-115/Linux -s -q /etc/binkd/binkd.conf"},
      {"receiving 65e6d144.pkt (3086 byte(s), off 0)", BinkdText::kOther, ""},
      {"sending /out/a.pkt as a.pkt (3086)", BinkdText::kOther, ""},
      {"done (from 2:5020/2@fidonet, OK, S/R: 1/1 (3086/5529 bytes))", BinkdText::kOther, ""},
      {"rcvd:a.pkt", BinkdText::kOther, ""},
      {"", BinkdText::kOther, ""},
  };
  for (const auto& c : cases) {
    std::string_view rest;
    EXPECT_EQ(ClassifyBinkdText(c.text, &rest), c.kind) << c.text;
    if (c.kind != BinkdText::kOther) EXPECT_EQ(rest, c.rest) << c.text;
  }
}

TEST(BinkdLine, ANodesKeyHasNeitherDomainNorPointZero) {
  const struct {
    const char* address;
    const char* key;
  } cases[] = {{"2:5020/2@fidonet", "2:5020/2"},
               {"2:5020/2.0@fidonet", "2:5020/2"},
               {"2:5020/2.0", "2:5020/2"},
               {"2:5020/2.5@fidonet", "2:5020/2.5"},
               {"2:5020/20", "2:5020/20"},
               {"2:5020/2.10", "2:5020/2.10"},
               {"@fidonet", ""}};
  for (const auto& c : cases) EXPECT_EQ(BinkdNodeKey(c.address), c.key) << c.address;
}

TEST(BinkdLine, KnowsPacketsAndBundlesByTheirNames) {
  const struct {
    const char* name;
    BinkdFile kind;
  } cases[] = {
      {"0c000006.pkt", BinkdFile::kPacket}, {"0C000006.PKT", BinkdFile::kPacket}, {"65e6d13e.su0", BinkdFile::kBundle},
      {"65E6D13E.MO9", BinkdFile::kBundle}, {"65e6d13e.sa9", BinkdFile::kBundle}, {"65e6d13e.thz", BinkdFile::kBundle},
      {"65e6d13e.we5", BinkdFile::kBundle}, {"65e6d13e.tu1", BinkdFile::kBundle}, {"65e6d13e.fr0", BinkdFile::kBundle},
      {"nodelist.z27", BinkdFile::kOther},  {"files.tic", BinkdFile::kOther},     {"65e6d13e.su", BinkdFile::kOther},
      {"65e6d13e.su0x", BinkdFile::kOther}, {"65e6d13e.xx0", BinkdFile::kOther},  {"pkt", BinkdFile::kOther},
      {"65e6d13e.su_", BinkdFile::kOther}};
  for (const auto& c : cases) EXPECT_EQ(KindOfFile(c.name), c.kind) << c.name;
}

TEST(BinkdLine, TakesATransferApart) {
  BinkdTransfer t;
  ASSERT_TRUE(ReadBinkdTransfer("/var/spool/ftn/out/65e6d144.su0 (3086, 3086.00 CPS, 2:5020/2@fidonet)", &t));
  EXPECT_EQ(t.name, "/var/spool/ftn/out/65e6d144.su0");
  EXPECT_EQ(t.bytes, 3086);
  EXPECT_EQ(t.node, "2:5020/2");
  // The fields are the last parentheses' of the line.
  ASSERT_TRUE(ReadBinkdTransfer("a (b).pkt (4294967296, 1.5 CPS, 2:5020/2.0@fidonet)", &t));
  EXPECT_EQ(t.name, "a (b).pkt");
  EXPECT_EQ(t.bytes, 4294967296.0);
  EXPECT_EQ(t.node, "2:5020/2");
  for (const char* broken : {"a.pkt", "a.pkt (3086, 3086.00 CPS, 2:5020/2@fidonet", "(3086, 1 CPS, 2:1/1)",
                             "a.pkt (x, 1 CPS, 2:1/1)", "a.pkt (3086 1 CPS 2:1/1)", "a.pkt (3086, 2:1/1)",
                             "a.pkt (3086, 1 CPS, @fidonet)", "a.pkt (12345678901234567890, 1 CPS, 2:1/1)"}) {
    EXPECT_FALSE(ReadBinkdTransfer(broken, &t)) << broken;
  }
}

TEST(BinkdLine, ADateIsOfTheRunsYearOrTheYearBeforeWhenItIsStillToCome) {
  const struct {
    BinkdStamp stamp;
    LocalDate today;
    int year;
  } cases[] = {
      {{3, 5, 23, 59, 59}, {2026, 3, 5}, 2026},  // today, whatever its time
      {{3, 4, 8, 0, 0}, {2026, 3, 5}, 2026},     // yesterday
      {{3, 6, 0, 0, 0}, {2026, 3, 5}, 2025},     // tomorrow: last year's
      {{12, 31, 23, 0, 0}, {2027, 1, 1}, 2026},  // across the new year
      {{1, 1, 0, 0, 1}, {2027, 1, 1}, 2027},     //
      {{2, 29, 12, 0, 0}, {2024, 3, 1}, 2024},   // a leap year's
      {{2, 29, 12, 0, 0}, {2025, 3, 1}, 2024},   // the latest year that has it
      {{2, 29, 12, 0, 0}, {2026, 2, 28}, 2024},  //
      {{2, 29, 12, 0, 0}, {2028, 2, 28}, 2024},  // still to come in a leap year
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BinkdYear(c.stamp, c.today), c.year) << int(c.stamp.month) << "/" << int(c.stamp.day) << " on "
                                                   << c.today.year << "-" << c.today.month << "-" << c.today.day;
  }
}

// The texts hold the date where the history's header and the day's number
// are read from, as the mail processor's BEGIN and END lines do.
TEST(BinkdLine, TheBeginAndEndTextsHoldTheDateInTheColumnsTheHistoryReads) {
  const BinkdStamp first{3, 5, 7, 59, 1}, last{12, 31, 20, 10, 3};
  const std::string begin = BinkdBeginText(first, 2026), end = BinkdEndText(last, 2026);
  EXPECT_EQ(begin, "BEGIN 03/05/2026 07:59:01 ");
  EXPECT_EQ(end, "END 12/31/2026 20:10:03 ");
  const FirstReportingDay day = EstablishFirstReportingDay("", begin, LogKind::kBinkd);
  EXPECT_EQ(day.dayNumber, DayNumber(2026, 3, 5));
  EXPECT_EQ(TodayNumber(end, begin, nullptr), DayNumber(2026, 12, 31));
  EXPECT_EQ(HistoryLogKind(day.newHeader), LogKind::kBinkd);
  EXPECT_EQ(HistoryLogKind(MakeHistoryHeader(begin)), LogKind::kKeldo);
  EXPECT_EQ(HistoryLogKind(""), std::nullopt);
  // A header cut short, before or inside its mark, is of no binkd history.
  for (std::size_t length : {1, 8, 12}) EXPECT_EQ(HistoryLogKind(day.newHeader.substr(0, length)), LogKind::kKeldo);
}

TEST(LogKind, IsToldByTheFirstLineOfText) {
  const struct {
    const char* name;
    std::string start;
    std::optional<LogKind> kind;
  } cases[] = {
      {"binkd's start", "\n  05 Mar 07:59:01 [27881] BEGIN, binkd/1.1a-115/Linux -s\n+ 05 Mar", LogKind::kBinkd},
      {"after NULs", std::string(3, '\0') + "\r\n- 05 Mar 07:59:01 [1] x\r\n", LogKind::kBinkd},
      {"the mail processor's", "BEGIN 12/14/1994 03:00:01 Keldo 2.1 toss\r\n", LogKind::kKeldo},
      {"a heading first", "Keldo mail processor log\r\n  05 Mar 07:59:01 [1] x\r\n", LogKind::kKeldo},
      {"one line of binkd's, unended", "? 05 Mar 07:59:01 [27881] x", LogKind::kBinkd},
      {"empty", "", std::nullopt},
      {"empty lines", "\n\r\n\n", std::nullopt},
      {"binkd's line half written", "+ 05 Ma", std::nullopt},
      {"up to its process id", "+ 05 Mar 07:59:01 [2788", std::nullopt},
      {"the mail processor's line half written", "BEGIN 12/1", LogKind::kKeldo},
  };
  for (const auto& c : cases) EXPECT_EQ(KindOfLogStart(c.start), c.kind) << c.name;
}

}  // namespace
}  // namespace vantomir
