#include "log/traffic_handlers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/failure.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "support/test_support.h"

namespace vantomir {
namespace {

using testing::Columns;
using testing::FailureOf;

// An echo line: tag from column 13, counts right-aligned in 45-48 and 57-60.
std::string EchoLine(const std::string& tag, const std::string& received, const std::string& sent,
                     const std::string& rest = "") {
  std::string line = Columns({{1, "+ EC"}, {13, tag + " "}});
  if (!received.empty()) line = Columns({{1, line}, {49 - static_cast<int>(received.size()), received}});
  if (!sent.empty()) line = Columns({{1, line}, {61 - static_cast<int>(sent.size()), sent}});
  if (!rest.empty()) line = Columns({{1, line}, {63, rest}});
  return line;
}

class TrafficLines : public ::testing::Test {
 protected:
  void ExpectTablesEmpty() {
    EXPECT_EQ(tally.tables.echo.count, 0);
    EXPECT_EQ(tally.tables.echo.Size(), 0u);
    EXPECT_EQ(tally.tables.inbound.count, 0);
    EXPECT_EQ(tally.tables.inbound.Size(), 0u);
    EXPECT_EQ(tally.tables.outbound.count, 0);
    EXPECT_EQ(tally.tables.outbound.Size(), 0u);
    EXPECT_EQ(tally.tables.inbound.dupes[0], 0);
  }

  RecordingConsole screen;
  LogTally tally;
  SideFiles sides;
  LineSink sink{tally, sides, screen};
};

TEST_F(TrafficLines, EchoLineAddsBothCountsToTheTagWithItsClosingBlank) {
  HandleEchoLine(sink, EchoLine("ABC", "12", "3"));
  ASSERT_EQ(tally.tables.echo.count, 1);
  EXPECT_EQ(tally.tables.echo.tag[1], "ABC ");
  EXPECT_EQ(tally.tables.echo.received[1], 12);
  EXPECT_EQ(tally.tables.echo.sent[1], 3);
  HandleEchoLine(sink, EchoLine("ABC", "1 0", ""));
  EXPECT_EQ(tally.tables.echo.received[1], 22);
  EXPECT_EQ(tally.tables.echo.sent[1], 3);
  EXPECT_EQ(tally.tables.echo.count, 1);
  EXPECT_EQ(tally.tables.echo.currentRow, 1u);
  EXPECT_EQ(screen.text(), "");
}

TEST_F(TrafficLines, EchoCountsComeOnlyFromTheirFourColumns) {
  // Digits in column 49 and 61 are outside the count fields.
  HandleEchoLine(sink, Columns({{1, "+ EC"}, {13, "AREA"}, {45, "  12"}, {49, "9"}, {57, "   3"}, {61, "9"}}));
  EXPECT_EQ(tally.tables.echo.received[1], 12);
  EXPECT_EQ(tally.tables.echo.sent[1], 3);
  // A tag long enough to reach column 45 lends its characters to the count.
  HandleEchoLine(sink, Columns({{1, "+ EC"}, {13, std::string(32, 'T') + "7"}, {46, " "}, {60, "1"}}));
  EXPECT_EQ(tally.tables.echo.tag[2], std::string(32, 'T') + "7 ");
  EXPECT_EQ(tally.tables.echo.received[2], 7);
  EXPECT_EQ(tally.tables.echo.sent[2], 1);
}

TEST_F(TrafficLines, EchoTagOfABlankAtColumnThirteen) {
  HandleEchoLine(sink, Columns({{1, "+ EC"}, {48, "5"}}));
  ASSERT_EQ(tally.tables.echo.count, 1);
  EXPECT_EQ(tally.tables.echo.tag[1], " ");
  EXPECT_EQ(tally.tables.echo.received[1], 5);
}

TEST_F(TrafficLines, DuplicatesGoToTheLastUnpackedPacketOrArchiveNode) {
  HandlePacketInLine(sink, "   @ O=2:250/1.0 S=100b");
  HandleArchiveInLine(sink, "&  Unpa from 2:250/9; 10b");
  HandleEchoLine(sink, EchoLine("ABC", "", "", "Dupes=5"));
  EXPECT_EQ(tally.tables.inbound.dupes[2], 5);
  EXPECT_EQ(tally.tables.inbound.dupes[1], 0);
  HandlePacketInLine(sink, "   @ O=2:250/1.0 S=100b");
  HandleEchoLine(sink, EchoLine("XYZ", "0", "0", "Dupes= 1 2"));
  EXPECT_EQ(tally.tables.inbound.dupes[1], 12);
  // The echo rows exist and carry no counts.
  ASSERT_EQ(tally.tables.echo.count, 2);
  EXPECT_EQ(tally.tables.echo.tag[1], "ABC ");
  EXPECT_EQ(tally.tables.echo.tag[2], "XYZ ");
  EXPECT_EQ(tally.tables.echo.received[1], 0);
  EXPECT_EQ(tally.tables.echo.sent[1], 0);
  EXPECT_EQ(tally.tables.echo.currentRow, 2u);
}

TEST_F(TrafficLines, DuplicatesBeforeAnyPacketLineGoToRowZero) {
  HandleEchoLine(sink, EchoLine("ABC", "", "", "Dupes=5"));
  EXPECT_EQ(tally.tables.inbound.dupes[0], 5);
  EXPECT_EQ(tally.tables.inbound.count, 0);
  EXPECT_EQ(tally.tables.echo.count, 1);
}

TEST_F(TrafficLines, DuplicatesReadFourCharactersAfterTheEqualsSign) {
  HandlePacketInLine(sink, "   @ O=2:250/1 S=1b");
  HandleEchoLine(sink, EchoLine("ABC", "", "", "Dupes=123456"));
  EXPECT_EQ(tally.tables.inbound.dupes[1], 1234);
}

TEST_F(TrafficLines, ZeroCountsWithoutDupesAddNothingButCreateTheEchoRow) {
  HandlePacketInLine(sink, "   @ O=2:250/1 S=1b");
  HandleEchoLine(sink, EchoLine("ABC", "", ""));
  HandleEchoLine(sink, "+ EC        SHORT ");  // ends before column 45
  ASSERT_EQ(tally.tables.echo.count, 2);
  EXPECT_EQ(tally.tables.echo.tag[2], "SHORT ");
  EXPECT_EQ(tally.tables.echo.received[2], 0);
  EXPECT_EQ(tally.tables.inbound.dupes[0], 0);
  EXPECT_EQ(tally.tables.inbound.dupes[1], 0);
}

TEST_F(TrafficLines, NetmailInAndOutCountColumns45To48InOneRow) {
  HandleEchoLine(sink, EchoLine("ABC", "1", "1"));
  HandleNetmailInLine(sink, Columns({{1, "# Netmail"}, {48, "7"}}));
  HandleNetmailOutLine(sink, Columns({{1, "% PACK: Found"}, {47, "3"}, {60, "9"}}));
  ASSERT_EQ(tally.tables.echo.count, 2);
  EXPECT_EQ(tally.tables.echo.tag[2], "**NETMAIL**");
  EXPECT_EQ(tally.tables.echo.received[2], 7);
  EXPECT_EQ(tally.tables.echo.sent[2], 3);
  EXPECT_EQ(tally.tables.echo.currentRow, 2u);
}

TEST_F(TrafficLines, NetmailLineWithBlankCountStillCreatesTheRow) {
  HandleNetmailOutLine(sink, "% PACK: Found");
  ASSERT_EQ(tally.tables.echo.count, 1);
  EXPECT_EQ(tally.tables.echo.tag[1], "**NETMAIL**");
  EXPECT_EQ(tally.tables.echo.received[1], 0);
  EXPECT_EQ(tally.tables.echo.sent[1], 0);
}

TEST_F(TrafficLines, PacketInNodeSkipsTheZoneAndDropsPointZero) {
  HandlePacketInLine(sink, "   @ O=2:250/1.0 S=100b");
  ASSERT_EQ(tally.tables.inbound.count, 1);
  EXPECT_EQ(tally.tables.inbound.node[1], "250/1");
  EXPECT_EQ(tally.tables.inbound.packetBytes[1], 100);
  EXPECT_EQ(tally.tables.inbound.currentRow, 1u);
  EXPECT_EQ(screen.text(), "u");
}

struct PacketInCase {
  std::string line;
  std::string node;
  float bytes;
};

void PrintTo(const PacketInCase& c, std::ostream* os) { *os << '"' << c.line << '"'; }

class PacketInLine : public TrafficLines, public ::testing::WithParamInterface<PacketInCase> {};

TEST_P(PacketInLine, TakesNodeAndBytes) {
  HandlePacketInLine(sink, GetParam().line);
  ASSERT_EQ(tally.tables.inbound.count, 1);
  EXPECT_EQ(tally.tables.inbound.node[1], GetParam().node);
  EXPECT_EQ(tally.tables.inbound.packetBytes[1], GetParam().bytes);
  EXPECT_EQ(tally.skippedLines, 0u);
}

INSTANTIATE_TEST_SUITE_P(Lines, PacketInLine,
                         ::testing::Values(
                             // An "@" ends the node when a blank follows further on.
                             PacketInCase{"   @ O=2:250/1.0@fidonet S=100b", "250/1", 100},
                             PacketInCase{"   @ O=2:250/1 x@y S=100b", "250/1", 100},
                             PacketInCase{"   @ O=2:250/1.1 S=100b", "250/1.1", 100},
                             PacketInCase{"   @ O=2:250/1.01 S=100b", "250/1.01", 100},
                             PacketInCase{"   @ O=2:250/1.0.0 S=100b", "250/1.0", 100},
                             PacketInCase{"   @ O=2:250/0 S=100b", "250/0", 100},
                             // A colon before "O=" is not the zone's.
                             PacketInCase{"   @ 12:30 O=2:250/1 S=100b", "250/1", 100},
                             // No colon: the node starts at column 1 and ends at its blank.
                             PacketInCase{"   @ O=250/1 S=100b", "", 100},
                             // Bytes with blanks inside, or a letter after the first digits.
                             PacketInCase{"   @ O=2:250/1 S=1 024b", "250/1", 1024},
                             PacketInCase{"   @ O=2:250/1 S=12x4b", "250/1", 12},
                             // "S=" is searched from the end of the node on.
                             PacketInCase{"   @ S=5b O=2:250/1 S=100b", "250/1", 100},
                             PacketInCase{"   @ O=2:250/1 S=100 bytes", "250/1", 100},
                             // The byte text ends before the "b", which a hexadecimal numeral would take.
                             PacketInCase{"   @ O=2:250/1 S=&H1Fb", "250/1", 31},
                             // A count that single precision cannot hold exactly is rounded.
                             PacketInCase{"   @ O=2:250/1 S=16777217b", "250/1", 16777216.0f}));

// Writes each colour change into the text, as "[foreground/background]".
class ColourConsole : public RecordingConsole {
 public:
  void SetColours(int foreground, int background) override {
    Write("[" + std::to_string(foreground) + "/" + std::to_string(background) + "]");
  }
};

TEST(TrafficMarks, EachMarkInItsColoursWithNoLineEnd) {
  ColourConsole colours;
  LogTally tally;
  SideFiles sides;
  LineSink sink{tally, sides, colours};
  HandlePacketInLine(sink, "   @ O=2:250/1 S=1b");
  HandleArchiveInLine(sink, "&  Unpa from 2:250/1; 1b");
  HandlePacketOutLine(sink, ">  Pack        2:250/1 (1b)");
  HandleEchoLine(sink, EchoLine("ABC", "1", "1"));
  HandleNetmailInLine(sink, Columns({{1, "# Netma"}, {48, "1"}}));
  HandleNetmailOutLine(sink, Columns({{1, "% PACK: F"}, {48, "1"}}));
  EXPECT_EQ(colours.text(), "[15/3]u[15/2]a[15/4]p");
}

TEST_F(TrafficLines, ArchiveInNodeKeepsTheZone) {
  HandleArchiveInLine(sink, "&  Unpa from 2:250/1; 2048b");
  ASSERT_EQ(tally.tables.inbound.count, 1);
  EXPECT_EQ(tally.tables.inbound.node[1], "2:250/1");
  EXPECT_EQ(tally.tables.inbound.archiveBytes[1], 2048);
  EXPECT_EQ(tally.tables.inbound.packetBytes[1], 0);
  EXPECT_EQ(screen.text(), "a");
  // Packets and archives of one node share its row.
  HandlePacketInLine(sink, "   @ O=1:2:250/1 S=10b");
  HandleArchiveInLine(sink, "&  Unpacked ARC from 2:250/1; 1 000 bytes");
  EXPECT_EQ(tally.tables.inbound.count, 1);
  EXPECT_EQ(tally.tables.inbound.packetBytes[1], 10);
  EXPECT_EQ(tally.tables.inbound.archiveBytes[1], 3048);
  EXPECT_EQ(screen.text(), "aua");
}

TEST_F(TrafficLines, ArchiveInNodeIsTakenUnchanged) {
  // Five columns after the "f", up to the ";", blanks and all.
  HandleArchiveInLine(sink, "&  Unpa from  2:250/1 ; 5b");
  // Without "from" the node starts at column 5.
  HandleArchiveInLine(sink, "&  Unpa 2:250/1; 7b");
  ASSERT_EQ(tally.tables.inbound.count, 2);
  EXPECT_EQ(tally.tables.inbound.node[1], " 2:250/1 ");
  EXPECT_EQ(tally.tables.inbound.archiveBytes[1], 5);
  EXPECT_EQ(tally.tables.inbound.node[2], "npa 2:250/1");
  EXPECT_EQ(tally.tables.inbound.archiveBytes[2], 7);
  // The byte text ends before the "b".
  HandleArchiveInLine(sink, "&  Unpa from 2:250/1; &H1Fb");
  EXPECT_EQ(tally.tables.inbound.node[3], "2:250/1");
  EXPECT_EQ(tally.tables.inbound.archiveBytes[3], 31);
}

TEST_F(TrafficLines, PacketOutNodeEndsWithItsBlank) {
  HandlePacketOutLine(sink, ">  Pack        2:250/1 (512b)");
  ASSERT_EQ(tally.tables.outbound.count, 1);
  EXPECT_EQ(tally.tables.outbound.node[1], "2:250/1 ");
  EXPECT_EQ(tally.tables.outbound.packetBytes[1], 512);
  EXPECT_EQ(tally.tables.outbound.currentRow, 1u);
  HandlePacketOutLine(sink, ">  Packed      2:250/1 to 2:250/2 (1 024 bytes)");
  EXPECT_EQ(tally.tables.outbound.count, 1);
  EXPECT_EQ(tally.tables.outbound.packetBytes[1], 1536);
  HandlePacketOutLine(sink, ">  Pack        2:250/2 (x12b)");
  ASSERT_EQ(tally.tables.outbound.count, 2);
  EXPECT_EQ(tally.tables.outbound.packetBytes[2], 0);
  // Here the byte text ends with the "b": a hexadecimal numeral takes it.
  HandlePacketOutLine(sink, ">  Pack        2:250/3 (&H1Fb)");
  ASSERT_EQ(tally.tables.outbound.count, 3);
  EXPECT_EQ(tally.tables.outbound.packetBytes[3], 0x1FB);
  EXPECT_EQ(screen.text(), "pppp");
  EXPECT_EQ(tally.tables.inbound.count, 0);
}

// Every line a traffic handler cannot take apart, and every number too large
// for single precision: the line is skipped whole and counted, and only the
// progress mark shown first remains.
struct SkipCase {
  const char* name;
  void (*handler)(LineSink&, std::string_view);
  std::string line;
  std::string mark;
};

void PrintTo(const SkipCase& c, std::ostream* os) { *os << c.name << " \"" << c.line << '"'; }

class SkippedLine : public TrafficLines, public ::testing::WithParamInterface<SkipCase> {};

TEST_P(SkippedLine, CreatesNoRowAndAddsNothing) {
  const SkipCase& c = GetParam();
  tally.lineNumber = 7;
  c.handler(sink, c.line);
  ExpectTablesEmpty();
  EXPECT_EQ(tally.tables.echo.currentRow, 0u);
  EXPECT_EQ(tally.tables.inbound.currentRow, 0u);
  EXPECT_EQ(tally.tables.outbound.currentRow, 0u);
  EXPECT_EQ(tally.skippedLines, 1u);
  EXPECT_EQ(tally.firstSkippedLine, 7u);
  EXPECT_EQ(screen.text(), c.mark);

  // A second one counts, the first line number stays.
  tally.lineNumber = 12;
  c.handler(sink, c.line);
  ExpectTablesEmpty();
  EXPECT_EQ(tally.skippedLines, 2u);
  EXPECT_EQ(tally.firstSkippedLine, 7u);
  EXPECT_EQ(screen.text(), c.mark + c.mark);
}

INSTANTIATE_TEST_SUITE_P(
    Unreadable, SkippedLine,
    ::testing::Values(
        SkipCase{"EchoNoBlankAfterTag", HandleEchoLine, "+ EC        ABCDEF", ""},
        SkipCase{"EchoShorterThanTagColumn", HandleEchoLine, "+ EC", ""},
        SkipCase{"EchoBlankOnlyBeforeColumn13", HandleEchoLine, "+ EC      xxxxxxxxxxxxxxx", ""},
        SkipCase{"PacketInNoBlankAfterNode", HandlePacketInLine, "   @ O=2:250/1", "u"},
        // An "@" ends the node only when a blank follows.
        SkipCase{"PacketInAtButNoBlank", HandlePacketInLine, "   @ O=2:250/1@fidonet,S=100b", "u"},
        SkipCase{"PacketInNoB", HandlePacketInLine, "   @ O=2:250/1 S=100", "u"},
        SkipCase{"PacketInBOnlyBeforeS", HandlePacketInLine, "   @ O=2:250/1b S=100", "u"},
        SkipCase{"ArchiveNoSemicolon", HandleArchiveInLine, "&  Unpa from 2:250/1 2048b", "a"},
        SkipCase{"ArchiveSemicolonBeforeNode", HandleArchiveInLine, "&  Unpa; from 2:250/1 2048b", "a"},
        SkipCase{"ArchiveNoB", HandleArchiveInLine, "&  Unpa from 2:250/1; 2048", "a"},
        SkipCase{"ArchiveBRightAfterSemicolon", HandleArchiveInLine, "&  Unpa from 2:250/1;b", "a"},
        SkipCase{"ArchiveEndsAtSemicolon", HandleArchiveInLine, "&  Unpa from 2:250/1;", "a"},
        SkipCase{"ArchiveNoFromShortLine", HandleArchiveInLine, "&  Unpa", "a"},
        SkipCase{"PacketOutShort", HandlePacketOutLine, ">  Pack", "p"},
        SkipCase{"PacketOutNoBlankAfterNode", HandlePacketOutLine, ">  Pack        2:250/1(512b)", "p"},
        SkipCase{"PacketOutNoParenthesis", HandlePacketOutLine, ">  Pack        2:250/1 512b", "p"},
        SkipCase{"PacketOutNoBAfterParenthesis", HandlePacketOutLine, ">  Pack        b:250/1 (512)", "p"},
        // Numbers beyond single precision.
        SkipCase{"EchoReceivedTooLarge", HandleEchoLine, EchoLine("ABC", "1E39", "1"), ""},
        SkipCase{"EchoSentTooLarge", HandleEchoLine, EchoLine("ABC", "1", "1D99"), ""},
        SkipCase{"EchoDupesTooLarge", HandleEchoLine, EchoLine("ABC", "", "", "Dupes=1E39"), ""},
        SkipCase{"NetmailInTooLarge", HandleNetmailInLine, Columns({{1, "# Netma"}, {45, "1E39"}}), ""},
        SkipCase{"NetmailOutTooLarge", HandleNetmailOutLine, Columns({{1, "% PACK: F"}, {45, "9E99"}}), ""},
        SkipCase{"PacketInTooLarge", HandlePacketInLine, "   @ O=2:250/1 S=" + std::string(40, '9') + "b", "u"},
        SkipCase{"ArchiveTooLarge", HandleArchiveInLine, "&  Unpa from 2:250/1; 1E39b", "a"},
        SkipCase{"PacketOutTooLarge", HandlePacketOutLine, ">  Pack        2:250/1 (&H" + std::string(40, 'F') + "b)",
                 "p"},
        SkipCase{"PacketOutInfinite", HandlePacketOutLine, ">  Pack        2:250/1 (1E999b)", "p"}),
    [](const ::testing::TestParamInfo<SkipCase>& info) { return std::string(info.param.name); });

TEST_F(TrafficLines, SkippedPacketLineLeavesTheDupesRowWhereItWas) {
  HandlePacketInLine(sink, "   @ O=2:250/1 S=1b");
  HandlePacketInLine(sink, "   @ O=2:250/2 S=1");  // skipped
  HandleEchoLine(sink, EchoLine("ABC", "", "", "Dupes=4"));
  EXPECT_EQ(tally.tables.inbound.count, 1);
  EXPECT_EQ(tally.tables.inbound.currentRow, 1u);
  EXPECT_EQ(tally.tables.inbound.dupes[1], 4);
  EXPECT_EQ(tally.skippedLines, 1u);
}

TEST_F(TrafficLines, SkippedLinesLeaveExistingRowsUnchanged) {
  HandleEchoLine(sink, EchoLine("ABC", "2", "3"));
  HandleArchiveInLine(sink, "&  Unpa from 2:250/1; 10b");
  HandlePacketOutLine(sink, ">  Pack        2:250/1 (5b)");
  HandleEchoLine(sink, EchoLine("ABC", "1E39", "1"));
  HandleNetmailInLine(sink, Columns({{1, "# Netma"}, {45, "1E39"}}));
  HandleArchiveInLine(sink, "&  Unpa from 2:250/1; 9");
  HandlePacketOutLine(sink, ">  Pack        2:250/1 (1E39b)");
  EXPECT_EQ(tally.skippedLines, 4u);
  EXPECT_EQ(tally.tables.echo.count, 1);
  EXPECT_EQ(tally.tables.echo.received[1], 2);
  EXPECT_EQ(tally.tables.echo.sent[1], 3);
  EXPECT_EQ(tally.tables.inbound.archiveBytes[1], 10);
  EXPECT_EQ(tally.tables.outbound.packetBytes[1], 5);
}

// A number that fits is added; a line whose sum would no longer fit single
// precision is skipped like a malformed one: counted, and nothing added.
TEST_F(TrafficLines, ALineThatWouldOverflowItsCellIsSkipped) {
  const std::string echo = EchoLine("ABC", "1E38", "1");
  for (int i = 0; i < 3; ++i) HandleEchoLine(sink, echo);
  const float received = tally.tables.echo.received[1];
  EXPECT_GT(received, 2.9e38f);
  tally.lineNumber = 4;
  EXPECT_EQ(FailureOf([&] { HandleEchoLine(sink, echo); }), 0);
  EXPECT_EQ(tally.tables.echo.received[1], received);
  EXPECT_EQ(tally.tables.echo.sent[1], 3) << "the count that fits is not added either";
  EXPECT_EQ(tally.skippedLines, 1u);
  EXPECT_EQ(tally.firstSkippedLine, 4u);

  struct Case {
    std::string line;
    const std::vector<float>& cell;
  };
  const DayTables& day = tally.tables;
  const Case cases[] = {{Columns({{1, "# Netmail"}, {45, "3E38"}}), day.echo.received},
                        {Columns({{1, "% PACK: Found"}, {45, "3E38"}}), day.echo.sent},
                        {"   @ O=2:250/1 S=3E38b", day.inbound.packetBytes},
                        {"&  Unpa from 2:250/1; 3E38b", day.inbound.archiveBytes},
                        {">  Pack        2:250/1 (3E38b)", day.outbound.packetBytes}};
  std::uint64_t skipped = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    HandleTrafficLine(sink, Classify(c.line), c.line);
    const std::size_t rows = c.cell.size();
    const float sum = c.cell.back();
    EXPECT_EQ(FailureOf([&] { HandleTrafficLine(sink, Classify(c.line), c.line); }), 0);
    EXPECT_EQ(c.cell.size(), rows);
    EXPECT_EQ(c.cell.back(), sum);
    EXPECT_EQ(tally.skippedLines, ++skipped);
  }

  // Duplicates go to the last node: a count that would overflow it adds
  // nothing, and not even the echo row of its tag.
  HandlePacketInLine(sink, "   @ O=2:250/1 S=1b");
  HandleEchoLine(sink, EchoLine("DUPES", "", "", "Dupes=3E38"));
  const float dupes = day.inbound.dupes[day.inbound.currentRow];
  const std::size_t echoRows = day.echo.tag.size();
  HandleEchoLine(sink, EchoLine("OTHER", "", "", "Dupes=3E38"));
  EXPECT_EQ(day.echo.tag.size(), echoRows);
  EXPECT_EQ(day.inbound.dupes[day.inbound.currentRow], dupes);
  EXPECT_EQ(tally.skippedLines, skipped + 1);
}

}  // namespace
}  // namespace vantomir
