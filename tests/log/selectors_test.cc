#include "log/selectors.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace vantomir {
namespace {

struct SelectorCase {
  std::string line;
  Selector expected;
};

void PrintTo(const SelectorCase& c, std::ostream* os) {
  *os << '"' << c.line << "\" -> " << static_cast<int>(c.expected);
}

// ScanLine on the line as a block holds it: ended by `end` and followed by
// the next line's bytes, which must not count. The line ends at `end` where
// it holds no NUL.
Selector Scanned(const std::string& line, const std::string& end = "\r\n") {
  const std::string block = line + end + "+ EC &  Unpa" + std::string(16, 'x');
  const ScannedLine scanned = ScanLine(block.data());
  const auto at = static_cast<std::size_t>(scanned.stop - block.data());
  const std::size_t nul = line.find('\0');
  EXPECT_EQ(at, nul != std::string::npos ? nul : line.size()) << "line \"" << line << "\"";
  // Where the usual lines' scan answers, it answers as ScanLine.
  const ScannedLine usual = ScanUsualLine(block.data());
  if (usual.kind != Selector::kNone) {
    EXPECT_EQ(usual.stop, scanned.stop) << "line \"" << line << "\"";
    EXPECT_EQ(usual.kind, scanned.kind) << "line \"" << line << "\"";
  }
  return nul != std::string::npos ? Classify(line) : scanned.kind;
}

class ClassifyLine : public ::testing::TestWithParam<SelectorCase> {};

TEST_P(ClassifyLine, PicksTheFirstSelectorInOrder) {
  const SelectorCase& c = GetParam();
  EXPECT_EQ(Classify(c.line), c.expected);
  EXPECT_EQ(ClassifyInOrder(c.line), c.expected);
  EXPECT_EQ(Scanned(c.line), c.expected);
  EXPECT_EQ(Scanned(c.line, "\n"), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    EachSelectorAlone, ClassifyLine,
    ::testing::Values(
        SelectorCase{"xx+ ECHO", Selector::kEcho}, SelectorCase{"   @ O=2:250/1", Selector::kPacketIn},
        SelectorCase{"12:00 &  Unpacked", Selector::kArchiveIn}, SelectorCase{"12:00 >  Packed", Selector::kPacketOut},
        SelectorCase{"12:00 # Netmail", Selector::kNetmailIn}, SelectorCase{"12:00 % PACK: FOO", Selector::kNetmailOut},
        SelectorCase{"12:00 % FORWARD", Selector::kForward}, SelectorCase{"12:00 % REMAP", Selector::kRemap},
        SelectorCase{"12:00 * AF", Selector::kAreafix}, SelectorCase{"BEGIN", Selector::kBegin},
        SelectorCase{"BE", Selector::kBegin}, SelectorCase{"END", Selector::kEnd}, SelectorCase{"EN", Selector::kEnd},
        SelectorCase{"! error", Selector::kError}, SelectorCase{"!", Selector::kError}));

INSTANTIATE_TEST_SUITE_P(
    NoSelector, ClassifyLine,
    ::testing::Values(SelectorCase{"", Selector::kNone}, SelectorCase{"plain text", Selector::kNone},
                      // Exact, case-sensitive texts.
                      SelectorCase{"+ ec", Selector::kNone}, SelectorCase{"+EC", Selector::kNone},
                      SelectorCase{"% Remap", Selector::kNone}, SelectorCase{"%  FORWA", Selector::kNone},
                      SelectorCase{"% PACK: f", Selector::kNone}, SelectorCase{"&  Unp", Selector::kNone},
                      SelectorCase{"Begin", Selector::kNone}, SelectorCase{"B", Selector::kNone},
                      // "begins with" texts anywhere but at the start.
                      SelectorCase{"xBE", Selector::kNone}, SelectorCase{" EN", Selector::kNone},
                      SelectorCase{" !", Selector::kNone}, SelectorCase{"  @", Selector::kNone},
                      SelectorCase{"    @", Selector::kNone}, SelectorCase{"x  @", Selector::kNone},
                      SelectorCase{"+ E", Selector::kNone}, SelectorCase{"*AF", Selector::kNone}));

// Lines that match several selectors go to the one tried first, wherever the
// texts stand in the line.
INSTANTIATE_TEST_SUITE_P(
    SeveralSelectors, ClassifyLine,
    ::testing::Values(
        SelectorCase{"!+ EC", Selector::kEcho}, SelectorCase{"   @ * AF", Selector::kPacketIn},
        SelectorCase{"   @ + EC", Selector::kEcho}, SelectorCase{"   @ &  Unpa", Selector::kPacketIn},
        SelectorCase{"   @ % PACK: F", Selector::kPacketIn}, SelectorCase{"* AF &  Unpa", Selector::kArchiveIn},
        SelectorCase{">  Pack &  Unpa", Selector::kArchiveIn}, SelectorCase{"# Netma >  Pack", Selector::kPacketOut},
        SelectorCase{"% PACK: F # Netma", Selector::kNetmailIn},
        SelectorCase{"% FORWA % PACK: F", Selector::kNetmailOut}, SelectorCase{"% REMAP % FORWA", Selector::kForward},
        SelectorCase{"* AF % REMAP", Selector::kRemap}, SelectorCase{"BE* AF", Selector::kAreafix},
        SelectorCase{"EN% FORWA", Selector::kForward}, SelectorCase{"!% REMAP", Selector::kRemap},
        SelectorCase{"BE! x", Selector::kBegin}, SelectorCase{"ENBE", Selector::kEnd},
        SelectorCase{"% PACK: % FORWA", Selector::kForward}, SelectorCase{"%% REMAP", Selector::kRemap},
        SelectorCase{"++ EC", Selector::kEcho},
        // Far into a long line, past the first sixteen characters.
        SelectorCase{std::string(40, 'x') + "% REMAP" + std::string(20, 'y') + "+ EC", Selector::kEcho},
        SelectorCase{std::string(31, ' ') + "* AF" + std::string(33, '-') + "&  Unpa", Selector::kArchiveIn},
        SelectorCase{"!" + std::string(100, '%') + "% PACK: F", Selector::kNetmailOut},
        SelectorCase{"   @" + std::string(13, ' ') + "+ EC", Selector::kEcho},
        SelectorCase{"BE" + std::string(14, ' ') + "* AF", Selector::kAreafix}));

// The usual traffic lines' beginnings, and texts after them that outrank
// them or only look like it.
INSTANTIATE_TEST_SUITE_P(
    UsualBeginnings, ClassifyLine,
    ::testing::Values(SelectorCase{"+ ECHO      AREA.1  % REMAP &  Unpa", Selector::kEcho},
                      SelectorCase{"   @ O=2:5001/26.0 S=675299b packet", Selector::kPacketIn},
                      SelectorCase{"   @ O=2:5001/26.0 S=1b" + std::string(20, ' ') + "+ EC", Selector::kEcho},
                      SelectorCase{"   @ O=+ E &  Unpa", Selector::kPacketIn},
                      SelectorCase{"&  Unpacking from 2:5001/107; 806373b archive", Selector::kArchiveIn},
                      SelectorCase{"&  Unpacking from + EC", Selector::kEcho},
                      SelectorCase{"&  Unpacking from >  Pack # Netma", Selector::kArchiveIn},
                      SelectorCase{">  Packing     2:5000/230 (137500b)", Selector::kPacketOut},
                      SelectorCase{">  Packing     2:5000/230 (1b) &  Unpa", Selector::kArchiveIn},
                      SelectorCase{">  Pack&  Unp >>#", Selector::kPacketOut},
                      SelectorCase{"# Netmail   for 2:5001/1" + std::string(21, ' ') + "3", Selector::kNetmailIn},
                      SelectorCase{"# Netma >  Pack", Selector::kPacketOut},
                      SelectorCase{"# Netma #  x", Selector::kNetmailIn},
                      SelectorCase{"% PACK: Found      netmail" + std::string(18, ' ') + "2", Selector::kNetmailOut},
                      SelectorCase{"% PACK: F" + std::string(30, '.') + "# Netma", Selector::kNetmailIn},
                      SelectorCase{"% PACK: F % FORWA * AF", Selector::kNetmailOut},
                      SelectorCase{"   @ O", Selector::kPacketIn},
                      SelectorCase{"&  Unpacking fro", Selector::kArchiveIn}));

// The one-pass Classify and ScanLine against the plain tests in order, on lines built from
// the selector texts, pieces of them and noise, at every length and offset.
TEST(SelectorOrder, OnePassAgreesWithTestsInOrderOnRandomLines) {
  const std::vector<std::string> pieces = {
      "+ EC", "   @", "&  Unpa", ">  Pack", "# Netma", "% PACK: F", "% FORWA", "% REMAP", "* AF", "BE", "EN",
      "!",    "+ E",  "&  Unp",  ">  Pac",  "# Net",   "% PACK: ",  "% FORW",  "% REMA",  "* A",  "B",  "E",
      " ",    "  ",   "@",       "%",       "+",       "&",         ">",       "#",       "*",    "\t", "x"};
  const std::string noise = " +&>#%*@!BENCFAPRUKM:ab\x01\xff";
  std::mt19937_64 random(20240611);
  int matched = 0;
  for (int i = 0; i < 200000; ++i) {
    std::string line;
    const int parts = static_cast<int>(random() % 12);
    for (int p = 0; p < parts; ++p) {
      if (random() % 3 == 0) {
        line += noise[random() % noise.size()];
      } else {
        line += pieces[random() % pieces.size()];
      }
    }
    const Selector expected = ClassifyInOrder(line);
    if (expected != Selector::kNone) ++matched;
    ASSERT_EQ(Classify(line), expected) << "line \"" << line << "\"";
    ASSERT_EQ(Scanned(line, random() % 2 == 0 ? "\r" : "\n"), expected) << "line \"" << line << "\"";
  }
  // The lines must exercise the selectors, not only miss them.
  EXPECT_GT(matched, 50000);
}

// Lines that begin as the usual traffic lines, followed by pieces of the
// texts that outrank them, marks, NULs, other control characters and line
// ends of either kind: the usual lines' scan must answer as ScanLine
// wherever it answers, and answer often.
TEST(SelectorOrder, UsualLinesScanAsScanLine) {
  const std::vector<std::string> beginnings = {"+ EC",      "   @ O=", "&  Unpacking from ", ">  Pack", "# Netma",
                                               "% PACK: F", "   @ O",  "&  Unpacking"};
  const std::vector<std::string> pieces = {"+ EC",
                                           "&  Unpa",
                                           ">  Pack",
                                           "# Netma",
                                           "% PACK: F",
                                           "* AF",
                                           "+",
                                           "&",
                                           ">",
                                           "#",
                                           "%",
                                           "@",
                                           "2:5001/7",
                                           "12b",
                                           " ",
                                           "AREA.1",
                                           std::string(1, '\0'),
                                           std::string(17, ' '),
                                           "\t",
                                           "\x01\x0b\x0c\x0e"};
  std::mt19937_64 random(8080);
  int answered = 0;
  for (int i = 0; i < 100000; ++i) {
    std::string line = beginnings[random() % beginnings.size()];
    const int parts = static_cast<int>(random() % 8);
    for (int p = 0; p < parts; ++p) line += pieces[random() % pieces.size()];
    const std::string end = random() % 3 == 0 ? "\r" : random() % 2 == 0 ? "\n" : "\r\n";
    const std::string block = line + end + "+ EC &  Unpa" + std::string(16, 'x');
    const ScannedLine usual = ScanUsualLine(block.data());
    if (usual.kind == Selector::kNone) continue;
    ++answered;
    const ScannedLine scanned = ScanLine(block.data());
    ASSERT_EQ(usual.stop, scanned.stop) << "line \"" << line << "\"";
    ASSERT_EQ(usual.kind, scanned.kind) << "line \"" << line << "\"";
    ASSERT_EQ(usual.kind, ClassifyInOrder(line)) << "line \"" << line << "\"";
  }
  EXPECT_GT(answered, 20000);
}

}  // namespace
}  // namespace vantomir
