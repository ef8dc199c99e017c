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
    for (int i = 0; i < kSideFiles; ++i) run.side[i].Create(HostFileSystem(), kSideFileNames[i]);
  }
  void TearDown() override {
    for (OutFile& side : run.side) side.CloseQuietly();
  }

  // Closes the side file and reads back what the handlers wrote to it.
  std::string Written(SideFile which) {
    run.side[which].Close();
    return ReadFile(kSideFileNames[which]);
  }

  ScopedTempDir dir;
  RecordingConsole screen;
  RunState run{HostFileSystem(), screen};
};

TEST_F(EventLines, BeginAndEndLinesKeepTheirFirstCharacters) {
  HandleBeginLine(run, "BEGIN 03-15-1995 10:30 KELDO v2.0");
  HandleEndLine(run, "END   03-15-1995 10:45 KELDO v2.0");
  EXPECT_EQ(run.lastBeginLine, "BEGIN 03-15-1995 10:30 KEL");
  EXPECT_EQ(run.lastEndLine, "END   03-15-1995 10:45 K");
  // Shorter lines are kept whole; the latest line replaces the text.
  HandleBeginLine(run, "BE");
  HandleEndLine(run, "EN 1");
  EXPECT_EQ(run.lastBeginLine, "BE");
  EXPECT_EQ(run.lastEndLine, "EN 1");
}

TEST_F(EventLines, ErrorLinesWithoutABeginTextHaveNoHeader) {
  HandleErrorLine(run, "! Error one");
  HandleErrorLine(run, "!");
  EXPECT_EQ(Written(kErrorSide), DosLines({"! Error one", "!"}));
  EXPECT_EQ(screen.text(), "");
}

TEST_F(EventLines, EveryErrorLineFollowsTheHeaderOfTheLatestBeginLine) {
  HandleBeginLine(run, "BEGIN 03-15-1995 10:30 KELDO v2.0");
  HandleErrorLine(run, "! first");
  HandleErrorLine(run, "! second");
  HandleBeginLine(run, "BEGIN 03-16-1995 08:00");
  HandleErrorLine(run, "! third");
  EXPECT_EQ(Written(kErrorSide), DosLines({"03-15-1995 10:30 KEL", "! first", "03-15-1995 10:30 KEL", "! second",
                                           "03-16-1995 08:00", "! third"}));
  EXPECT_EQ(run.lastBeginLine, "BEGIN 03-16-1995 08:00");
}

TEST_F(EventLines, MaximumMessagesLinesAreLeftOut) {
  HandleBeginLine(run, "BEGIN 03-15-1995");
  HandleErrorLine(run, "! Maximum messages to link 2:250/1");
  HandleErrorLine(run, "!! Maximum messages to link");
  HandleErrorLine(run, "! Maximum messages to lin");
  EXPECT_EQ(Written(kErrorSide), DosLines({"03-15-1995", "! Maximum messages to lin"}));
}

// A begin text of 2 to 6 characters gives an empty header line, 7 gives one
// character.
TEST_F(EventLines, ShortBeginTextGivesAnEmptyHeaderLine) {
  for (const char* begin : {"BE", "BEGIN", "BEGIN ", "BEGIN 0"}) {
    HandleBeginLine(run, begin);
    HandleErrorLine(run, "! x");
  }
  EXPECT_EQ(Written(kErrorSide), DosLines({"", "! x", "", "! x", "", "! x", "0", "! x"}));
}

TEST_F(EventLines, SideFilesKeepTheLogBytesAndLongLinesWhole) {
  const std::string bytes = std::string("! \x1a\xcd\xb3\x01 ") + std::string(100, 'L') + "  ";
  HandleErrorLine(run, bytes);
  const std::string areafix = "12:00 * AF 2:250/1 +ECHO " + std::string(90, 'A') + "   ";
  HandleAreafixLine(run, areafix);
  HandleAreafixLine(run, "* AF");
  EXPECT_EQ(Written(kErrorSide), bytes + "\r\n");
  EXPECT_EQ(Written(kAreafixSide), DosLines({areafix, "* AF"}));
}

struct ForwardCase {
  std::string line;
  std::string written;
};

void PrintTo(const ForwardCase& c, std::ostream* os) { *os << '"' << c.line << '"'; }

class ForwardLine : public EventLines, public ::testing::WithParamInterface<ForwardCase> {};

TEST_P(ForwardLine, WritesUpToTheCharacterAfterTheFirstB) {
  HandleForwardLine(run, GetParam().line);
  EXPECT_EQ(Written(kForwardSide), GetParam().written + "\r\n");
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
  HandleRemapLine(run, GetParam().line);
  EXPECT_EQ(Written(kRemapSide), GetParam().written + "\r\n");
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
  HandleForwardLine(run, Columns({{1, "% FORWA"}, {16, "one b"}}));
  HandleRemapLine(run, Columns({{1, "% REMAP"}, {14, "first"}}));
  HandleForwardLine(run, Columns({{1, "% FORWA"}, {16, "two"}}));
  HandleRemapLine(run, Columns({{1, "% REMAP"}, {14, "second subj: s"}}));
  HandleAreafixLine(run, "* AF one");
  HandleAreafixLine(run, "* AF two");
  EXPECT_EQ(Written(kForwardSide), DosLines({"one b", "t"}));
  EXPECT_EQ(Written(kRemapSide), DosLines({"first]", "second]"}));
  EXPECT_EQ(Written(kAreafixSide), DosLines({"* AF one", "* AF two"}));
  EXPECT_EQ(Written(kErrorSide), "");
}

}  // namespace
}  // namespace vantomir
