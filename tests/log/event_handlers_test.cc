#include "log/event_handlers.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/console.h"
#include "platform/file_system.h"
#include "support/test_support.h"

namespace vantomir {
namespace {

using testing::Columns;
using testing::DosLines;
using testing::ReadFile;
using testing::ScopedTempDir;

class EventLines : public ::testing::Test {
 protected:
  void SetUp() override {
    for (SideFile side : kSideFiles) sides[side].Create(HostFileSystem(), SideFileName(side));
  }
  void TearDown() override {
    for (OutFile& side : sides.files) side.CloseQuietly();
  }

  // Closes the side file and reads back what the handlers wrote to it.
  std::string Written(SideFile which) {
    sides[which].Close();
    return ReadFile(SideFileName(which));
  }

  ScopedTempDir dir;
  RecordingConsole screen;
  LogTally tally;
  SideFiles sides;
  LineSink sink{tally, sides, screen};
};

TEST_F(EventLines, BeginAndEndLinesKeepTheirFirstCharacters) {
  HandleBeginLine(sink, "BEGIN 03-15-1995 10:30 KELDO v2.0");
  HandleEndLine(sink, "END   03-15-1995 10:45 KELDO v2.0");
  EXPECT_EQ(tally.lastBeginLine, "BEGIN 03-15-1995 10:30 KEL");
  EXPECT_EQ(tally.lastEndLine, "END   03-15-1995 10:45 K");
  // Shorter lines are kept whole; the latest line replaces the text.
  HandleBeginLine(sink, "BE");
  HandleEndLine(sink, "EN 1");
  EXPECT_EQ(tally.lastBeginLine, "BE");
  EXPECT_EQ(tally.lastEndLine, "EN 1");
}

TEST_F(EventLines, ErrorLinesWithoutABeginTextHaveNoHeader) {
  HandleErrorLine(sink, "! Error one");
  HandleErrorLine(sink, "!");
  EXPECT_EQ(Written(SideFile::kError), DosLines({"! Error one", "!"}));
  EXPECT_EQ(tally.errorsBeforeHeader, 2u);
  EXPECT_EQ(screen.text(), "");
}

TEST_F(EventLines, EveryErrorLineFollowsTheHeaderOfTheLatestBeginLine) {
  HandleErrorLine(sink, "! before");
  HandleBeginLine(sink, "BEGIN 03-15-1995 10:30 KELDO v2.0");
  HandleErrorLine(sink, "! first");
  HandleErrorLine(sink, "! second");
  HandleBeginLine(sink, "BEGIN 03-16-1995 08:00");
  HandleErrorLine(sink, "! third");
  EXPECT_EQ(Written(SideFile::kError), DosLines({"! before", "03-15-1995 10:30 KEL", "! first", "03-15-1995 10:30 KEL",
                                                 "! second", "03-16-1995 08:00", "! third"}));
  EXPECT_EQ(tally.errorsBeforeHeader, 1u);
  EXPECT_EQ(tally.lastBeginLine, "BEGIN 03-16-1995 08:00");
}

TEST_F(EventLines, MaximumMessagesLinesAreLeftOut) {
  HandleBeginLine(sink, "BEGIN 03-15-1995");
  HandleErrorLine(sink, "! Maximum messages to link 2:250/1");
  HandleErrorLine(sink, "!! Maximum messages to link");
  HandleErrorLine(sink, "! Maximum messages to lin");
  EXPECT_EQ(Written(SideFile::kError), DosLines({"03-15-1995", "! Maximum messages to lin"}));
}

// Each line a side file takes counts as its kind's event, for the series;
// a line left out counts for nothing.
TEST_F(EventLines, TheLinesTheSideFilesTakeAreCounted) {
  HandleErrorLine(sink, "! Bad password");
  HandleErrorLine(sink, "! Maximum messages to link 2:250/1");
  HandleForwardLine(sink, "% FORWARD 2:250/1 to 2:250/2 b 1234b");
  HandleRemapLine(sink, "% REMAP 2:250/1 to 2:250/9 subj: x");
  HandleRemapLine(sink, "% REMAP 2:250/1");
  HandleAreafixLine(sink, "* AF request");
  EXPECT_EQ(tally.events, (EventCounts{1, 1, 2, 1}));
}

// A begin text of 2 to 6 characters gives an empty header line, 7 gives one
// character.
TEST_F(EventLines, ShortBeginTextGivesAnEmptyHeaderLine) {
  for (const char* begin : {"BE", "BEGIN", "BEGIN ", "BEGIN 0"}) {
    HandleBeginLine(sink, begin);
    HandleErrorLine(sink, "! x");
  }
  EXPECT_EQ(Written(SideFile::kError), DosLines({"", "! x", "", "! x", "", "! x", "0", "! x"}));
}

TEST_F(EventLines, SideFilesKeepTheLogBytesAndLongLinesWhole) {
  const std::string bytes = std::string("! \x1a\xcd\xb3\x01 ") + std::string(100, 'L') + "  ";
  HandleErrorLine(sink, bytes);
  const std::string areafix = "12:00 * AF 2:250/1 +ECHO " + std::string(90, 'A') + "   ";
  HandleAreafixLine(sink, areafix);
  HandleAreafixLine(sink, "* AF");
  EXPECT_EQ(Written(SideFile::kError), bytes + "\r\n");
  EXPECT_EQ(Written(SideFile::kAreafix), DosLines({areafix, "* AF"}));
}

struct ForwardCase {
  std::string line;
  std::string written;
};

void PrintTo(const ForwardCase& c, std::ostream* os) { *os << '"' << c.line << '"'; }

class ForwardLine : public EventLines, public ::testing::WithParamInterface<ForwardCase> {};

TEST_P(ForwardLine, WritesUpToTheCharacterAfterTheFirstB) {
  HandleForwardLine(sink, GetParam().line);
  EXPECT_EQ(Written(SideFile::kForward), GetParam().written + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ForwardLine,
    ::testing::Values(ForwardCase{Columns({{1, "% FORWARDING"}, {16, "AREA1 2:250/1 bytes 100"}}), "AREA1 2:250/1 by"},
                      // A "b" in the first fifteen columns does not count.
                      ForwardCase{Columns({{1, "% FORWA b"}, {16, "xyzb"}}), "xyzb"},
                      ForwardCase{Columns({{1, "% FORWA"}, {16, "ab"}}), "ab"},
                      ForwardCase{Columns({{1, "% FORWA"}, {16, "b"}}), "b"},
                      ForwardCase{Columns({{1, "% FORWA"}, {16, "B is not b, this is"}}), "B is not b,"},
                      // No "b": the character of column 16 alone.
                      ForwardCase{Columns({{1, "% FORWA"}, {16, "XYZ 2:250/1"}}), "X"},
                      // Exactly fifteen characters, and fewer: an empty line.
                      ForwardCase{"% FORWARD 12345", ""}, ForwardCase{"% FORWA", ""}, ForwardCase{"", ""}));

struct RemapCase {
  std::string line;
  std::string written;
};

void PrintTo(const RemapCase& c, std::ostream* os) { *os << '"' << c.line << '"'; }

class RemapLine : public EventLines, public ::testing::WithParamInterface<RemapCase> {};

TEST_P(RemapLine, DropsTheSubjectAndClosesWithABracket) {
  HandleRemapLine(sink, GetParam().line);
  EXPECT_EQ(Written(SideFile::kRemap), GetParam().written + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Lines, RemapLine,
    ::testing::Values(
        RemapCase{Columns({{1, "% REMAP"}, {14, "2:250/1 -> 2:250/2 subj: hello"}}), "2:250/1 -> 2:250/2]"},
        // Only the one character before "subj:" goes, whatever it is.
        RemapCase{Columns({{1, "% REMAP"}, {14, "[Joe  subj:x"}}), "[Joe ]"},
        RemapCase{Columns({{1, "% REMAP"}, {14, "to Ann,subj: hi subj: again"}}), "to Ann]"},
        // "subj:" at the second character of the tail, and at the first.
        RemapCase{Columns({{1, "% REMAP"}, {14, " subj: x"}}), "]"},
        RemapCase{Columns({{1, "% REMAP"}, {14, "subj: x"}}), "]"},
        // No "subj:" in the tail: all of it, then the bracket.
        RemapCase{Columns({{1, "% REMAP"}, {14, "2:250/1 -> 2:250/2 Subj: hello"}}), "2:250/1 -> 2:250/2 Subj: hello]"},
        RemapCase{"% REMAP subj: 2:250/1", " 2:250/1]"}, RemapCase{"% REMAP 12345", "]"}, RemapCase{"% REMAP", "]"}));

TEST_F(EventLines, SideFileLinesKeepTheLogOrder) {
  HandleForwardLine(sink, Columns({{1, "% FORWA"}, {16, "one b"}}));
  HandleRemapLine(sink, Columns({{1, "% REMAP"}, {14, "first"}}));
  HandleForwardLine(sink, Columns({{1, "% FORWA"}, {16, "two"}}));
  HandleRemapLine(sink, Columns({{1, "% REMAP"}, {14, "second subj: s"}}));
  HandleAreafixLine(sink, "* AF one");
  HandleAreafixLine(sink, "* AF two");
  EXPECT_EQ(Written(SideFile::kForward), DosLines({"one b", "t"}));
  EXPECT_EQ(Written(SideFile::kRemap), DosLines({"first]", "second]"}));
  EXPECT_EQ(Written(SideFile::kAreafix), DosLines({"* AF one", "* AF two"}));
  EXPECT_EQ(Written(SideFile::kError), "");
}

}  // namespace
}  // namespace vantomir
