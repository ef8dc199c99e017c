#include "fido/packet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/packet_decoder.h"

namespace vantomir {
namespace {

using testing::DecodedMessage;
using testing::DecodedPacket;
using testing::DecodePacket;

PostSettings Settings() {
  PostSettings s;
  s.address = {2, 5020, 1042, 0};
  s.destination = {2, 5020, 1042, 0};
  s.password = "Secret";
  s.area = "VANTOMIR.STATS";
  s.fromName = "Stats Robot";
  s.subject = "Daily statistics";
  s.origin = "The Station";
  s.directory = "in";
  return s;
}

// 2026-12-24 06:15:07 UTC.
constexpr std::int64_t kChristmasEve = 1798092907;

std::string Hex(std::string_view bytes) {
  static const char* digits = "0123456789abcdef";
  std::string hex;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    hex += digits[b >> 4];
    hex += digits[b & 15];
  }
  return hex;
}

// The bytes as the standards lay them out, written down from them field by
// field rather than from the encoder, so that a field swapped or misplaced
// in both the encoder and the decoder is still caught.
TEST(PostPacket, IsLaidOutByteForByteAsTheStandardsHaveIt) {
  PostSettings s = Settings();
  s.address = {2, 5020, 1042, 7};
  s.destination = {2, 5020, 1042, 0};
  const std::string packet = EncodePostPacket(s, {"One line\r"}, {kChristmasEve, 180}, 0x12345678);
  const std::string expected =
      // origNode 1042, destNode 1042, 2026, month 11 (December), day 24, 09:15:07, baud 0, type 2
      "1204"
      "1204"
      "ea07"
      "0b00"
      "1800"
      "0900"
      "0f00"
      "0700"
      "0000"
      "0200"
      // origNet, destNet 5020; product FE, major 1; password in 8 bytes
      "9c13"
      "9c13"
      "fe"
      "01"
      "5365637265740000"
      // QOrigZone, QDestZone 2; AuxNet 0; CWvalidationCopy 0100 (stored 00 01); PrdCodH 0; minor 1
      "0200"
      "0200"
      "0000"
      "0001"
      "00"
      "01"
      // CapWord 0001; OrigZone, DestZone 2; OrigPoint 7, DestPoint 0; ProdData
      "0100"
      "0200"
      "0200"
      "0700"
      "0000"
      "00000000"
      // the packed message: type 2, origNode, destNode, origNet, destNet, attribute, cost
      "0200"
      "1204"
      "1204"
      "9c13"
      "9c13"
      "0000"
      "0000";
  ASSERT_GT(packet.size(), expected.size() / 2);
  EXPECT_EQ(Hex(packet.substr(0, expected.size() / 2)), expected);
  std::string rest = packet.substr(expected.size() / 2);
  const std::string text =
      "AREA:VANTOMIR.STATS\r"
      "\x01MSGID: 2:5020/1042.7 12345678\r"
      "\x01PID: Vantomir " VANTOMIR_VERSION
      "\r"
      "\x01"
      "CHRS: CP437 2\r"
      "\x01TZUTC: 0300\r"
      "One line\r"
      "--- Vantomir " VANTOMIR_VERSION
      "\r"
      " * Origin: The Station (2:5020/1042.7)\r"
      "SEEN-BY: 5020/1042\r";
  EXPECT_EQ(rest, std::string("24 Dec 26  09:15:07\0", 20) + std::string("All\0Stats Robot\0Daily statistics\0", 33) +
                      text + std::string("\0\0\0", 3));
}

TEST(PostPacket, EveryFieldReadsBack) {
  const DecodedPacket packet =
      DecodePacket(EncodePostPacket(Settings(), {"Line one\rLine two\r"}, {kChristmasEve, 0}, 0xfffffffe));
  const testing::DecodedHeader& h = packet.header;
  EXPECT_EQ(h.origNode, 1042);
  EXPECT_EQ(h.destNode, 1042);
  EXPECT_EQ(h.origNet, 5020);
  EXPECT_EQ(h.destNet, 5020);
  EXPECT_EQ(h.origZone, 2);
  EXPECT_EQ(h.destZone, 2);
  EXPECT_EQ(h.qOrigZone, 2);
  EXPECT_EQ(h.qDestZone, 2);
  EXPECT_EQ(h.origPoint, 0);
  EXPECT_EQ(h.destPoint, 0);
  EXPECT_EQ(h.auxNet, 0);
  EXPECT_EQ(h.capWord, 1);
  EXPECT_EQ(h.productLow, 0xFE);
  EXPECT_EQ(h.productHigh, 0);
  EXPECT_EQ(h.password, "Secret");
  EXPECT_EQ(h.productData, std::string(4, '\0'));
  EXPECT_EQ(h.baud, 0);
  EXPECT_EQ((std::vector<int>{h.year, h.month, h.day, h.hour, h.minute, h.second}),
            (std::vector<int>{2026, 11, 24, 6, 15, 7}));
  ASSERT_EQ(packet.messages.size(), 1u);
  const DecodedMessage& m = packet.messages[0];
  EXPECT_EQ(m.dateTime, "24 Dec 26  06:15:07");
  EXPECT_EQ(m.toName, "All");
  EXPECT_EQ(m.fromName, "Stats Robot");
  EXPECT_EQ(m.subject, "Daily statistics");
  EXPECT_EQ(m.attribute, 0);
  EXPECT_EQ(m.area, "VANTOMIR.STATS");
  EXPECT_EQ(m.kludges, (std::vector<std::string>{"MSGID: 2:5020/1042 fffffffe", "PID: Vantomir " VANTOMIR_VERSION,
                                                 "CHRS: CP437 2", "TZUTC: 0000"}));
  EXPECT_EQ(m.body, (std::vector<std::string>{"Line one", "Line two"}));
  EXPECT_EQ(m.tearLine, "--- Vantomir " VANTOMIR_VERSION);
  EXPECT_EQ(m.originLine, " * Origin: The Station (2:5020/1042)");
  EXPECT_EQ(m.seenBy, std::vector<std::string>{"5020/1042"});
  EXPECT_EQ(m.path, std::vector<std::string>{"5020/1042"});
}

// The message enters the net at the node: SEEN-BY the node and the one the
// packet goes to, PATH the node; a point is in neither.
TEST(PostPacket, SeenByAndPathAreThoseOfAMessageEnteringTheNetHere) {
  struct Case {
    FidoAddress from, to;
    std::vector<std::string> seenBy, path;
    std::uint16_t packetOrigNet;
  };
  for (const Case& c : {
           Case{{2, 5020, 1042, 0}, {2, 5020, 1042, 0}, {"5020/1042"}, {"5020/1042"}, 5020},
           Case{{2, 5020, 1042, 0}, {2, 5020, 52, 0}, {"5020/52 5020/1042"}, {"5020/1042"}, 5020},
           Case{{2, 5030, 10, 0}, {2, 5020, 52, 0}, {"5020/52 5030/10"}, {"5030/10"}, 5030},
           Case{{2, 5020, 1042, 3}, {2, 5020, 1042, 0}, {"5020/1042"}, {}, 5020},
           Case{{2, 5020, 1042, 3}, {2, 5020, 1042, 4}, {}, {}, 5020},
       }) {
    SCOPED_TRACE(FormatFidoAddress(c.from) + " to " + FormatFidoAddress(c.to));
    PostSettings s = Settings();
    s.address = c.from;
    s.destination = c.to;
    const DecodedPacket packet = DecodePacket(EncodePostPacket(s, {"x\r"}, {kChristmasEve, 0}, 1));
    EXPECT_EQ(packet.header.origNet, c.packetOrigNet);
    EXPECT_EQ(packet.header.origPoint, c.from.point);
    EXPECT_EQ(packet.header.destPoint, c.to.point);
    EXPECT_EQ(packet.header.destNode, c.to.node);
    EXPECT_EQ(packet.messages[0].destNode, c.to.node);
    EXPECT_EQ(packet.messages[0].seenBy, c.seenBy);
    EXPECT_EQ(packet.messages[0].path, c.path);
    EXPECT_EQ(packet.messages[0].Kludge("MSGID"), FormatFidoAddress(c.from) + " 00000001");
  }
}

// Local time in both date fields, the offset in TZUTC, whichever side of
// UTC and of midnight.
TEST(PostPacket, DatesAreLocalAndTzutcTheirOffset) {
  struct Case {
    std::int64_t at;
    int offset;
    const char* date;
    const char* tzutc;
  };
  for (const Case& c :
       {Case{kChristmasEve, -300, "24 Dec 26  01:15:07", "-0500"},
        Case{kChristmasEve, -420, "23 Dec 26  23:15:07", "-0700"},
        Case{kChristmasEve, 1080, "25 Dec 26  00:15:07", "1800"},
        Case{kChristmasEve, 345, "24 Dec 26  12:00:07", "0545"},
        Case{kChristmasEve, -210, "24 Dec 26  02:45:07", "-0330"}, Case{946684799, 0, "31 Dec 99  23:59:59", "0000"},
        Case{951782400, 0, "29 Feb 00  00:00:00", "0000"}}) {
    SCOPED_TRACE(c.date);
    const DecodedPacket packet = DecodePacket(EncodePostPacket(Settings(), {""}, {c.at, c.offset}, 1));
    EXPECT_EQ(packet.messages[0].dateTime, c.date);
    EXPECT_EQ(packet.messages[0].Kludge("TZUTC"), c.tzutc);
  }
  const DecodedPacket packet = DecodePacket(EncodePostPacket(Settings(), {""}, {kChristmasEve, -420}, 1));
  EXPECT_EQ((std::vector<int>{packet.header.year, packet.header.month, packet.header.day, packet.header.hour}),
            (std::vector<int>{2026, 11, 23, 23}));
}

TEST(PostPacket, Cp866TextKeepsItsBytesAndSaysSo) {
  PostSettings s = Settings();
  s.charset = CodePage::kCp866;
  s.area = "RU.\x91\x92\x80\x92\x88\x91\x92\x88\x8a\x80";                // RU.СТАТИСТИКА
  s.subject = "\x91\xe2\xa0\xe2\xa8\xe1\xe2\xa8\xaa\xa0";                // Статистика
  const std::string body = "\x8f\xe0\xa8\xa2\xa5\xe2 \xa2\xe1\xa5\xac";  // Привет всем
  const DecodedPacket packet = DecodePacket(EncodePostPacket(s, {body + "\r"}, {kChristmasEve, 180}, 1));
  const DecodedMessage& m = packet.messages[0];
  EXPECT_EQ(m.area, s.area);
  EXPECT_EQ(m.subject, s.subject);
  EXPECT_EQ(m.body, std::vector<std::string>{body});
  EXPECT_EQ(m.Kludge("CHRS"), "CP866 2");
}

TEST(PostPacket, PartsAreMessagesOfTheirOwnWithConsecutiveSerials) {
  const DecodedPacket packet =
      DecodePacket(EncodePostPacket(Settings(), {"a\r", "b\r", "c\r"}, {kChristmasEve, 0}, 0xffffffff));
  ASSERT_EQ(packet.messages.size(), 3u);
  const char* serials[] = {"ffffffff", "00000000", "00000001"};
  for (std::size_t i = 0; i < 3; ++i) {
    const DecodedMessage& m = packet.messages[i];
    EXPECT_EQ(m.subject, "Daily statistics (" + std::to_string(i + 1) + "/3)");
    EXPECT_EQ(m.Kludge("MSGID"), std::string("2:5020/1042 ") + serials[i]);
    EXPECT_EQ(m.body, std::vector<std::string>{std::string(1, static_cast<char>('a' + i))});
    EXPECT_EQ(m.area, "VANTOMIR.STATS");
    EXPECT_EQ(m.seenBy, std::vector<std::string>{"5020/1042"});
  }
}

TEST(PostPacket, PartSubjectsFitTheField) {
  EXPECT_EQ(PartSubject("Stats", 1, 1), "Stats");
  EXPECT_EQ(PartSubject("Stats", 2, 3), "Stats (2/3)");
  const std::string longest(71, 'S');
  EXPECT_EQ(PartSubject(longest, 1, 1), longest);
  EXPECT_EQ(PartSubject(longest, 3, 12), std::string(64, 'S') + " (3/12)");
  EXPECT_EQ(PartSubject(longest, 100, 100).size(), 71u);
}

TEST(SplitSummary, LineEndsBecomeCrAndNulsGo) {
  struct Case {
    std::string summary;
    std::string text;
  };
  for (const Case& c :
       {Case{"a\r\nb\r\n", "a\rb\r"}, Case{"a\nb\n", "a\rb\r"}, Case{"a\rb", "a\rb\r"}, Case{"a\r\n\r\nb", "a\r\rb\r"},
        Case{"a\n\r\nb\r\r\n", "a\r\rb\r\r"}, Case{std::string("a\0b\r\n", 5), "ab\r"}, Case{"", ""}}) {
    EXPECT_EQ(SplitSummary(c.summary, 1024), std::vector<std::string>{c.text}) << c.summary;
  }
}

TEST(SplitSummary, PartsEndOnLineEndsWithinTheSize) {
  std::string summary;
  std::string text;
  for (int i = 0; i < 400; ++i) {
    const std::string line = "Area " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 70), '.');
    summary += line + "\r\n";
    text += line + "\r";
  }
  const std::vector<std::string> parts = SplitSummary(summary, 1024);
  ASSERT_GT(parts.size(), 10u);
  std::string joined;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    EXPECT_LE(parts[i].size(), 1024u);
    // Full, but for the line that did not fit.
    if (i + 1 < parts.size()) EXPECT_GT(parts[i].size() + 80, 1024u);
    ASSERT_EQ(parts[i].back(), '\r');
    joined += parts[i];
  }
  EXPECT_EQ(joined, text);
  // Exactly full, then a line more.
  EXPECT_EQ(SplitSummary(std::string(1023, 'x') + "\ny\n", 1024),
            (std::vector<std::string>{std::string(1023, 'x') + "\r", "y\r"}));
  // Alone longer than a part: cut where it must.
  EXPECT_EQ(
      SplitSummary("ab\n" + std::string(2500, 'z') + "\n", 1024),
      (std::vector<std::string>{"ab\r", std::string(1024, 'z'), std::string(1024, 'z'), std::string(452, 'z') + "\r"}));
}

}  // namespace
}  // namespace vantomir
