#include "log/traffic_lines.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace vantomir {
namespace {

// ReadTrafficLineInBlockAs of the selector `kind`, for the tables below.
TrafficFields InBlockAs(Selector kind, std::string_view line) {
  switch (kind) {
    case Selector::kEcho:
      return ReadTrafficLineInBlockAs<Selector::kEcho>(line);
    case Selector::kPacketIn:
      return ReadTrafficLineInBlockAs<Selector::kPacketIn>(line);
    case Selector::kArchiveIn:
      return ReadTrafficLineInBlockAs<Selector::kArchiveIn>(line);
    case Selector::kPacketOut:
      return ReadTrafficLineInBlockAs<Selector::kPacketOut>(line);
    case Selector::kNetmailIn:
      return ReadTrafficLineInBlockAs<Selector::kNetmailIn>(line);
    default:
      return ReadTrafficLineInBlockAs<Selector::kNetmailOut>(line);
  }
}

// The same fields, the hash aside, which a line in a block leaves 0.
void ExpectSameFields(const TrafficFields& a, const TrafficFields& b, const std::string& line) {
  ASSERT_EQ(a.counts.malformed, b.counts.malformed) << "line \"" << line << "\"";
  ASSERT_EQ(a.key.text, b.key.text) << "line \"" << line << "\"";
  ASSERT_EQ(a.counts.received, b.counts.received) << "line \"" << line << "\"";
  ASSERT_EQ(a.counts.sent, b.counts.sent) << "line \"" << line << "\"";
  ASSERT_EQ(a.counts.amount, b.counts.amount) << "line \"" << line << "\"";
  ASSERT_EQ(a.counts.hasDupes, b.counts.hasDupes) << "line \"" << line << "\"";
  ASSERT_EQ(a.counts.smallCounts, b.counts.smallCounts) << "line \"" << line << "\"";
}

// The reading of a line in a block, whose searches look past the line's
// end, against the plain one, on lines made of the pieces the searches look
// for, followed by bytes that would be found if the searches ran on.
TEST(TrafficLineInBlock, ReadsAsThePlainReading) {
  const std::vector<std::string> pieces = {"+ ECHO", "   @", "O=",   "S=",  ":",      " ",  "  ",   "@", "b",
                                           "from",   ";",    "(",    ")",   "Dupes=", ".0", "12",   "7", "300",
                                           "2:5000", "/1",   "AREA", "1E3", "-4",     "&H", "    ", "x"};
  // What a search would take for the rest of its text or for its hit.
  const std::vector<std::string> tails = {"=", "upes=", "rom", "b", " ", ":", ";", "@", "(", "12"};
  const std::vector<Selector> kinds = {Selector::kEcho,      Selector::kPacketIn,  Selector::kArchiveIn,
                                       Selector::kPacketOut, Selector::kNetmailIn, Selector::kNetmailOut};
  std::mt19937_64 random(424242);
  int sound = 0;
  for (int i = 0; i < 200000; ++i) {
    std::string line;
    const int parts = static_cast<int>(random() % 16);
    for (int p = 0; p < parts; ++p) line += pieces[random() % pieces.size()];
    const Selector kind = kinds[random() % kinds.size()];
    std::string block = line;
    while (block.size() < line.size() + 16) block += tails[random() % tails.size()];
    const TrafficFields plain = ReadTrafficLine(kind, line);
    const TrafficFields inBlock = ReadTrafficLineInBlock(kind, std::string_view(block.data(), line.size()));
    ExpectSameFields(InBlockAs(kind, std::string_view(block.data(), line.size())), inBlock, line);
    ASSERT_EQ(inBlock.counts.malformed, plain.counts.malformed) << "line \"" << line << "\"";
    if (plain.counts.malformed) continue;
    ++sound;
    ASSERT_EQ(inBlock.key.text, plain.key.text) << "line \"" << line << "\"";
    ASSERT_EQ(inBlock.counts.received, plain.counts.received);
    ASSERT_EQ(inBlock.counts.sent, plain.counts.sent);
    ASSERT_EQ(inBlock.counts.amount, plain.counts.amount);
    ASSERT_EQ(inBlock.counts.hasDupes, plain.counts.hasDupes);
  }
  // The lines must be read whole often, not only turned away.
  EXPECT_GT(sound, 20000);
}

// Every four bytes of digits, blanks and the bytes next to them in value:
// where the word at a time reads a count, FourDigitsAndBlanks reads the same,
// and it reads every count of blanks and then digits.
TEST(TrafficLineInBlock, ReadsRightAlignedCountsAsFourDigitsAndBlanks) {
  const std::string bytes = std::string(" 0123456789/:\x1f!\xb0\xa0p") + '\0';
  int read = 0;
  char text[4];
  for (const char a : bytes) {
    for (const char b : bytes) {
      for (const char c : bytes) {
        for (const char d : bytes) {
          text[0] = a;
          text[1] = b;
          text[2] = c;
          text[3] = d;
          unsigned quick = 0;
          unsigned plain = 0;
          if (!traffic_in_block::RightAlignedCount(text, &quick)) continue;
          ++read;
          ASSERT_TRUE(FourDigitsAndBlanks(text, &plain)) << std::string(text, 4);
          ASSERT_EQ(quick, plain) << std::string(text, 4);
        }
      }
    }
  }
  EXPECT_EQ(read, 1 + 10 + 100 + 1000 + 10000);
}

// Echo lines of every width around their count fields, with tags that end
// anywhere and counts of digits, blanks and other characters, and
// duplicates counts of every form after them.
TEST(TrafficLineInBlock, ReadsEchoLinesAsThePlainReading) {
  const std::string chars = "0000123456789          +-.Ex";
  // Duplicates counts read at once and those left to the general steps.
  const std::vector<std::string> dupes = {"Dupes=",  "Dupes=7",   "Dupes=0009", "Dupes=12345", "Dupes=12 ",
                                          "Dupes=x", "Dupes=1.5", "DDupes=3",   "Dupes",       " D Dupes=4"};
  std::mt19937_64 random(99);
  for (int i = 0; i < 100000; ++i) {
    std::string line = "+ ECHO      ";
    const int tag = static_cast<int>(random() % 50);
    for (int k = 0; k < tag; ++k) line += "AREA.1D"[random() % 7];
    const auto width = static_cast<std::size_t>(40 + random() % 30);
    while (line.size() < width) line += chars[random() % chars.size()];
    if (random() % 4 == 0) line += "Dupes=" + std::to_string(random() % 20);
    if (random() % 4 == 0) line += dupes[random() % dupes.size()];
    const std::string block = line + "\r\n" + std::string(16, ' ');
    const TrafficFields plain = ReadTrafficLine(Selector::kEcho, line);
    const TrafficFields inBlock = ReadTrafficLineInBlock(Selector::kEcho, std::string_view(block.data(), line.size()));
    ExpectSameFields(InBlockAs(Selector::kEcho, std::string_view(block.data(), line.size())), inBlock, line);
    ASSERT_EQ(inBlock.counts.malformed, plain.counts.malformed) << "line \"" << line << "\"";
    if (plain.counts.malformed) continue;
    ASSERT_EQ(inBlock.key.text, plain.key.text) << "line \"" << line << "\"";
    ASSERT_EQ(inBlock.counts.received, plain.counts.received) << "line \"" << line << "\"";
    ASSERT_EQ(inBlock.counts.sent, plain.counts.sent) << "line \"" << line << "\"";
    ASSERT_EQ(inBlock.counts.amount, plain.counts.amount);
    ASSERT_EQ(inBlock.counts.hasDupes, plain.counts.hasDupes);
  }
}

// Packet, archive and packed packet lines as the log writes them and bent
// every way: nodes with and without a zone, "@" and ".0" in them, byte
// amounts of up to eleven digits, with blanks, signs, hexadecimal, or none.
TEST(TrafficLineInBlock, ReadsPacketLinesAsThePlainReading) {
  const std::vector<std::string> amounts = {"0",   "7",   "675299",   "12345678", "123456789", "99999999999",
                                            "",    "1 2", "&H1",      "&H1F",     "-5",        "1e3",
                                            "0.5", "b",   "00000042", "2048 ",    " 99"};
  const std::vector<std::string> nodes = {
      "2:5001/26.0", "2:5001/26", "5001/7", "2:5000/1.0@fidonet", "1:2/3.01", "", ":", "a b", "2:5000/9.0.0"};
  std::mt19937_64 random(7);
  for (int i = 0; i < 100000; ++i) {
    const std::string& node = nodes[random() % nodes.size()];
    const std::string& amount = amounts[random() % amounts.size()];
    const std::string tail = random() % 4 == 0 ? "" : random() % 2 == 0 ? "b packet" : "b";
    std::string line;
    Selector kind;
    switch (random() % 3) {
      case 0:
        kind = Selector::kPacketIn;
        line = "   @ O=" + node + (random() % 5 == 0 ? "" : " ") + (random() % 6 == 0 ? "X=" : "S=") + amount + tail;
        break;
      case 1:
        kind = Selector::kArchiveIn;
        line = "&  Unpacking from " + node + (random() % 5 == 0 ? "" : ";") + (random() % 2 == 0 ? " " : "") + amount +
               tail;
        break;
      default:
        kind = Selector::kPacketOut;
        line = ">  Packing     " + node + (random() % 5 == 0 ? "" : " ") + (random() % 5 == 0 ? "" : "(") + amount +
               tail + (random() % 2 == 0 ? ")" : "");
        break;
    }
    const std::string block = line + "\r\nb:;(@ S=" + std::string(16, ' ');
    const TrafficFields plain = ReadTrafficLine(kind, line);
    const TrafficFields inBlock = ReadTrafficLineInBlock(kind, std::string_view(block.data(), line.size()));
    ExpectSameFields(InBlockAs(kind, std::string_view(block.data(), line.size())), inBlock, line);
    // The general steps alone, on the usual forms too, as the quick ones.
    const TrafficFields inFull = ReadTrafficLineInBlockInFull(kind, std::string_view(block.data(), line.size()));
    ASSERT_EQ(inFull.counts.malformed, plain.counts.malformed) << "line \"" << line << "\"";
    if (!plain.counts.malformed) {
      ASSERT_EQ(inFull.key.text, plain.key.text) << "line \"" << line << "\"";
      ASSERT_EQ(inFull.counts.amount, plain.counts.amount) << "line \"" << line << "\"";
    }
    ASSERT_EQ(inBlock.counts.malformed, plain.counts.malformed) << "line \"" << line << "\"";
    if (plain.counts.malformed) continue;
    ASSERT_EQ(inBlock.key.text, plain.key.text) << "line \"" << line << "\"";
    ASSERT_EQ(inBlock.counts.amount, plain.counts.amount) << "line \"" << line << "\"";
  }
}

}  // namespace
}  // namespace vantomir
