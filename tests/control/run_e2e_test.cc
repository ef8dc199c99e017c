// Whole runs of the built program in a scratch directory: the screen text,
// the exit status and which files a run leaves behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "control/help_pages.h"
#include "control/run_sequence.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "support/test_support.h"

namespace vantomir::testing {
namespace {

using Names = std::set<std::string>;

Names DirectoryEntries() {
  Names names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) names.insert(entry.path().filename().string());
  return names;
}

std::string Blanks(std::size_t n) { return std::string(n, ' '); }

std::string Title() {
  return "            VANTOMIR - Keldo.log Analyzer - " + std::string(kMakerCredit) + "\n" +
         "                                 Ver. 1.1\n" + " \n \n";
}

// Legend, reading banner and the BEGIN piece; `piece` is already UTF-8.
std::string ReadingBanner(const std::string& piece) {
  return Blanks(11) + "a= Unpacked Archive   u= Unpacked Packet p= Packed Packet\n" + " \n \n" +
         "                --- Reading and logging contents of KELDO.LOG --- \n" + " \n" + Blanks(28) + piece + "\n" +
         " \n";
}

std::string TodaysStage() {
  return " \n \n" + Blanks(16) + "--- Sorting Stats, Writing Current Statistics --- \n" + " \n" + Blanks(16) +
         "---    Writing Report of Current Statistics   --- \n";
}

std::string HistoryStage(bool totals) {
  std::string text = " \n                --- Consolidating Current and Historical Data --- \n";
  if (totals) text += " \n                ---        Writing Consolidated Report        --- \n \n";
  return text;
}

std::string ClosingLines(const std::string& endText) { return " \n" + Blanks(29) + endText + "\n"; }

std::string FailureMessage(const std::string& code) {
  return " An error of type  " + code + "  in module VANTOMIR {MAIN} has occurred.";
}

std::string FailureLines(const std::string& code) { return FailureMessage(code) + "\n \n \n"; }

// Report lines written at the end of every run.
std::string ReportClosing(const std::string& endText) { return " \r\n \r\n" + Blanks(28) + endText + "\r\n \r\n \r\n"; }

const std::string kTopBorder = "\xC9" + std::string(77, '\xCD') + "\xBB\r\n";

const std::string kBeginLine = "BEGIN 12/14/1994 03:00:01 Keldo 2.1 toss";
const std::string kBeginPiece = "BEGIN 12/14/1994 03:00:01 ";  // first 26 characters
const std::string kEndLine = "END 12/14/1994 03:04:27 toss done";
const std::string kEndText = "END 12/14/1994 03:04:27 ";  // first 24 characters

// What a run leaves: the log, the report, the history, its journal and, once
// a day with a BEGIN line is merged, the day series.
const Names kKeptFiles = {"KELDO.LOG",    "KELDO.RPT",    "ESTATS.DAT",  "TINSTATS.DAT",
                          "TONSTATS.DAT", "VANTOMIR.JNL", "VANTOMIR.DAY"};
const Names kKeptWithoutADay = {"KELDO.LOG", "KELDO.RPT", "ESTATS.DAT", "TINSTATS.DAT", "TONSTATS.DAT", "VANTOMIR.JNL"};
const Names kRunFiles = {"KELDO.LOG", "KELDO.RPT", "KELDO.ERR", "FORWARD.ERR", "REMAP.ERR", "AF.ERR"};

std::string Header(unsigned char month, unsigned char day, std::string yearSingle) {
  std::string bytes;
  bytes += static_cast<char>(month);
  bytes += '\0';
  bytes += static_cast<char>(day);
  bytes += '\0';
  bytes += yearSingle;
  bytes += std::string(27, '\0');
  return bytes;
}

const std::string k1994 = std::string("\x00\x40\xF9\x44", 4);  // 1994.0 as a little-endian single

TEST(RunE2e, NormalRunShowsEveryStageAndKeepsOnlyTheHistory) {
  ScopedTempDir dir;
  const std::string log = DosLines({
      "Keldo mail processor log",
      kBeginLine,
      "   @ O=2:250/1.0 S=100b",
      Columns({{1, "+ ECHO"}, {13, "FIDONEWS"}, {47, "12"}, {60, "3"}}),
      "&  Unpacking from 2:250/1; 2048b",
      ">  Packing     2:250/2 (512b)",
      "! Bad packet password from 2:250/7",
      "% FORWARD: msg to 2:250/8 sent via hub; 231b ok",
      "% REMAP: xx  Netmail to Sysop subj: hello",
      "* AF 2:250/2 +LINUX.GENERAL",
      "   @ O=2:250/3.0 S=50b",
      kEndLine,
  });
  WriteFile("KELDO.LOG", log);
  // Left over from a run that failed: each run starts them afresh and removes them.
  WriteFile("KELDO.ERR", "old error\r\n");
  WriteFile("AF.ERR", "old areafix\r\n");

  ProgramResult run = RunVantomir(dir.path(), {});

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, Title() + ReadingBanner(kBeginPiece) + "uapu" + TodaysStage() + HistoryStage(true) +
                            ClosingLines(kEndText));
  EXPECT_EQ(DirectoryEntries(), kKeptFiles);
  EXPECT_EQ(ReadFile("KELDO.LOG"), log);

  const std::string report = ReadFile("KELDO.RPT");
  const std::string heading = Blanks(28) + kBeginPiece + "\r\n \r\n";
  EXPECT_EQ(report.substr(0, heading.size() + kTopBorder.size()), heading + kTopBorder);
  const std::string closing = ReportClosing(kEndText);
  ASSERT_GE(report.size(), closing.size());
  EXPECT_EQ(report.substr(report.size() - closing.size()), closing);

  const std::string estats = ReadFile("ESTATS.DAT");
  ASSERT_GE(estats.size(), 35u);
  EXPECT_EQ(estats.substr(0, 35), Header(12, 14, k1994));
}

// Log text reaches the screen as the characters code page 437 shows, so an
// escape byte in the log cannot drive the terminal; the report keeps the bytes.
TEST(RunE2e, LogTextOnScreenIsShownAsCodePage437) {
  ScopedTempDir dir;
  const std::string begin = "BEGIN 12/14/1994 \x1B[2J\x01\x81\xC9\x7F\xFF rest of line";
  const std::string end = "END 12/14/1994 03:04:27\x02 done";
  WriteFile("KELDO.LOG", DosLines({begin, end}));

  ProgramResult run = RunVantomir(dir.path(), {"NOTOTALS"});

  // ESC -> U+2190, 0x01 -> U+263A, 0x81 -> U+00FC, 0xC9 -> U+2554,
  // 0x7F -> U+2302, 0xFF -> U+00A0, 0x02 -> U+263B.
  const std::string beginShown = "BEGIN 12/14/1994 \xE2\x86\x90[2J\xE2\x98\xBA\xC3\xBC\xE2\x95\x94\xE2\x8C\x82\xC2\xA0";
  const std::string endShown = "END 12/14/1994 03:04:27\xE2\x98\xBB";
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output,
            Title() + ReadingBanner(beginShown) + TodaysStage() + HistoryStage(false) + ClosingLines(endShown));
  EXPECT_EQ(ReadFile("KELDO.RPT"), Blanks(28) + begin.substr(0, 26) + "\r\n \r\n" + ReportClosing(end.substr(0, 24)));
}

struct HeaderCase {
  const char* name;
  std::string beginLine;
  std::string shown;  // the first 26 characters
  std::string header;
};

class HistoryHeaderTest : public ::testing::TestWithParam<HeaderCase> {};

// A log with only its BEGIN line: nothing is merged, so ESTATS.DAT is its header alone.
TEST_P(HistoryHeaderTest, NewEstatsGetsTheDateOfTheFirstBeginLine) {
  const HeaderCase& c = GetParam();
  ScopedTempDir dir;
  WriteFile("KELDO.LOG", DosLines({"preamble", c.beginLine, "BEGIN 01/02/1993 later pass"}));

  ProgramResult run = RunVantomir(dir.path(), {"NOTOTALS"});

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, Title() + ReadingBanner(c.shown) + TodaysStage() + HistoryStage(false) + ClosingLines(""));
  EXPECT_EQ(ReadFile("ESTATS.DAT"), c.header);
  // No section is switched on, so the closing lines follow the heading lines.
  EXPECT_EQ(ReadFile("KELDO.RPT"), Blanks(28) + c.shown + "\r\n \r\n" + ReportClosing(""));
}

INSTANTIATE_TEST_SUITE_P(RunE2e, HistoryHeaderTest,
                         ::testing::Values(HeaderCase{"Dated", kBeginLine, kBeginPiece, Header(12, 14, k1994)},
                                           // Columns past the end of the line give no number.
                                           HeaderCase{"BareWord", "BEGIN", "BEGIN", Header(0, 0, std::string(4, '\0'))},
                                           // "BEGIN" inside the line ends the scan; the date columns still count from
                                           // 1: "N " -> 0, "2/" -> 2, "4/19" -> 4.
                                           HeaderCase{"BeginAfterText", "xxBEGIN 12/14/1994", "xxBEGIN 12/14/1994",
                                                      Header(0, 2, std::string("\x00\x00\x80\x40", 4))}),
                         [](const ::testing::TestParamInfo<HeaderCase>& info) { return std::string(info.param.name); });

TEST(RunE2e, ExistingHistoryHeaderIsKept) {
  ScopedTempDir dir;
  const std::string header = Header(12, 10, k1994);
  WriteFile("ESTATS.DAT", header);
  WriteFile("KELDO.LOG", DosLines({kBeginLine, kEndLine}));

  ProgramResult run = RunVantomir(dir.path(), {});

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(ReadFile("ESTATS.DAT"), header);
  // 10 to 14 December, both days counted.
  EXPECT_NE(ReadFile("KELDO.RPT").find("\xBA  Total Reporting Days =    5 \xBA\r\n"), std::string::npos);
}

struct NoBeginCase {
  const char* name;
  std::string log;
};

class NoBeginTest : public ::testing::TestWithParam<NoBeginCase> {};

TEST_P(NoBeginTest, RunGoesStraightToTheEndOfLog) {
  ScopedTempDir dir;
  WriteFile("KELDO.LOG", GetParam().log);

  ProgramResult run = RunVantomir(dir.path(), {"NOTOTALS"});

  EXPECT_EQ(run.status, 0);
  // No legend, and the END line is never handed over: the closing line is blank.
  EXPECT_EQ(run.output, Title() + TodaysStage() + HistoryStage(false) + ClosingLines(""));
  EXPECT_EQ(DirectoryEntries(), kKeptWithoutADay);
  EXPECT_EQ(ReadFile("ESTATS.DAT"), "");
  EXPECT_EQ(ReadFile("TINSTATS.DAT"), "");
  EXPECT_EQ(ReadFile("TONSTATS.DAT"), "");
  EXPECT_EQ(ReadFile("KELDO.RPT"), ReportClosing(""));
}

INSTANTIATE_TEST_SUITE_P(
    RunE2e, NoBeginTest,
    ::testing::Values(NoBeginCase{"EmptyLog", ""},
                      NoBeginCase{"NoBeginLine",
                                  DosLines({"Begin 12/14/1994 03:00:01 toss", "BEGI N", "   @ O=2:250/1.0 S=100b",
                                            Columns({{1, "+ ECHO"}, {13, "FIDONEWS"}, {47, "12"}}), kEndLine})}),
    [](const ::testing::TestParamInfo<NoBeginCase>& info) { return std::string(info.param.name); });

// With no BEGIN line ESTATS.DAT is created empty, which gives an echo count
// of -1; the to-date echo box then divides by a day sum of 0.
// An empty ESTATS.DAT reloads as no echo rows (not -1), so the run ends
// normally; with no BEGIN and no END line the reporting days are negative.
TEST(RunE2e, NoBeginLineWithTotalsEndsNormally) {
  ScopedTempDir dir;
  const std::string log = DosLines({"nothing to see", "more noise"});
  WriteFile("KELDO.LOG", log);

  ProgramResult run = RunVantomir(dir.path(), {});

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, Title() + TodaysStage() + HistoryStage(true) + ClosingLines(""));
  EXPECT_EQ(ReadFile("KELDO.LOG"), log);
  EXPECT_EQ(ReadFile("ESTATS.DAT"), "");
  EXPECT_NE(ReadFile("KELDO.RPT").find("\xBA  Total Reporting Days = %-727444 \xBA\r\n"), std::string::npos);
  EXPECT_EQ(DirectoryEntries(), kKeptWithoutADay);
}

struct SkipCase {
  const char* name;
  std::string log;
  std::string marks;
  std::string message;
};

class SkippedLinesTest : public ::testing::TestWithParam<SkipCase> {};

TEST_P(SkippedLinesTest, CountIsTheVeryLastScreenOutput) {
  const SkipCase& c = GetParam();
  ScopedTempDir dir;
  WriteFile("KELDO.LOG", c.log);

  ProgramResult run = RunVantomir(dir.path(), {});

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, Title() + ReadingBanner(kBeginPiece) + c.marks + TodaysStage() + HistoryStage(true) +
                            ClosingLines(kEndText) + " \n" + c.message + "\n");
  EXPECT_EQ(DirectoryEntries(), kKeptFiles);
}

INSTANTIATE_TEST_SUITE_P(RunE2e, SkippedLinesTest,
                         ::testing::Values(
                             // The echo tag has no blank to end it.
                             SkipCase{"One", DosLines({"preamble", kBeginLine, "+ ECHO      FIDONEWS", kEndLine}), "",
                                      " Skipped 1 malformed line of KELDO.LOG (line 3)"},
                             // LF alone ends line 1; CR NUL LF ends lines 3 and 4; the marks of
                             // skipped packet lines stay; the last line has no line end.
                             SkipCase{"SeveralAfterMixedLineEnds",
                                      "preamble\n" + kBeginLine + std::string("\r\nx\r\0\n", 6) +
                                          ">  Packing     2:250/2 512b\r\n" + "   @ O=2:250/1.0 S=100b\r\n" +
                                          "   @ O=2:250/1.0 S=100\r\n" + "+ ECHO      FIDONEWS\r\n" + kEndLine,
                                      "puu", " Skipped 3 malformed lines of KELDO.LOG (first: line 5)"}),
                         [](const ::testing::TestParamInfo<SkipCase>& info) { return std::string(info.param.name); });

std::string HelpText() {
  return std::string(" \n") + "     Vantomir (VANTOMIR) v. 0.9c --- " + kMakerCredit + "\n" +
         " \n"
         "        The Vantomir can be configured from command line switches :\n"
         " \n"
         "        NODAILY and NOTOTALS eliminate report generation for the current\n"
         "          and cumulative reporting in KELDO.RPT, respectively.  However,\n"
         "          full statistical information is kept on all fields regardless of\n"
         "          whether or not these are actually being reported upon.  This\n"
         "          allows later reporting of previously recorded data.\n"
         " \n"
         "        The following may be used to modify the content of the reports.\n"
         "        They will effect both current and cumulative reports:\n"
         " \n"
         "          ALL        Reports generated on all of the following (default):\n"
         "          ECHO       Reports on echo traffic in and out\n"
         "          INBOUND    Reports on inbound traffic in packets and archives\n"
         "          OUTBOUND   Reports on outbound traffic in packets\n"
         "          ERRORS     Reports all logged errors\n"
         "          AREAFIX    Reports all AREAFIX activity\n"
         "          REMAP      Reports all remapping activity\n"
         "          FORWARD    Reports all forwarding activity\n"
         "                            (- Press any key to continue -)\n"
         " \n"
         "   The files ESTATS.DAT, TINSTATS.DAT and TONSTATS.DAT are\n"
         "   created by this program as permanent records of the activity\n"
         "   of your KELDO logs.  If you wish to reinitialize the cumulative\n"
         "   data, these files can be deleted to do so.  If you do not wish\n"
         "   to reinitialize the cumulative data, these files must *not* be\n"
         "   deleted.  The report that results from running this program is\n"
         "   saved as KELDO.RPT.  This is an ASCII file and may be viewed with\n"
         "   your choice of file editors/viewers, or printed on any printer that\n"
         "   supports the IBM extended graphic character set.\n"
         " \n"
         "   Vantomir is maintained by a small team of FidoNet sysops.  Questions,\n"
         "   bug reports and ideas are welcome in the project's issue tracker.\n";
}

class HelpWordTest : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(HelpWordTest, ShowsBothPagesAndTouchesNoFile) {
  ScopedTempDir dir;

  ProgramResult run = RunVantomir(dir.path(), GetParam());

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, HelpText());
  EXPECT_EQ(DirectoryEntries(), Names{});
}

INSTANTIATE_TEST_SUITE_P(RunE2e, HelpWordTest,
                         ::testing::Values(std::vector<std::string>{"?"}, std::vector<std::string>{"/h"},
                                           std::vector<std::string>{"-help"}, std::vector<std::string>{"Help"},
                                           std::vector<std::string>{"/HOLD"},
                                           std::vector<std::string>{"echo", "why?"}));

TEST(RunE2e, HelpLeavesExistingFilesAlone) {
  ScopedTempDir dir;
  WriteFile("KELDO.LOG", DosLines({kBeginLine, kEndLine}));
  WriteFile("KELDO.RPT", "old report\r\n");

  ProgramResult run = RunVantomir(dir.path(), {"ALL", "-h"}, "k");

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, HelpText());
  EXPECT_EQ(DirectoryEntries(), (Names{"KELDO.LOG", "KELDO.RPT"}));
  EXPECT_EQ(ReadFile("KELDO.LOG"), DosLines({kBeginLine, kEndLine}));
  EXPECT_EQ(ReadFile("KELDO.RPT"), "old report\r\n");
}

const std::string kLogMissing =
    " \n"
    "Can't find KELDO.LOG.  VANTOMIR must be executed\n"
    "from the directory where KELDO.LOG resides.\n"
    " \n"
    "Type VANTOMIR ? for details on operation.\n";

struct MissingCase {
  const char* name;
  void (*stage)();
  Names entries;
};

class LogMissingTest : public ::testing::TestWithParam<MissingCase> {};

TEST_P(LogMissingTest, ShowsTheMessageAndCreatesNothing) {
  ScopedTempDir dir;
  GetParam().stage();

  ProgramResult run = RunVantomir(dir.path(), {"ECHO"});

  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.output, kLogMissing);
  EXPECT_EQ(DirectoryEntries(), GetParam().entries);
}

INSTANTIATE_TEST_SUITE_P(
    RunE2e, LogMissingTest,
    ::testing::Values(
        MissingCase{"NoLog", [] {}, {}},
        MissingCase{"LogIsADirectory", [] { std::filesystem::create_directory("KELDO.LOG"); }, {"KELDO.LOG"}},
        MissingCase{
            "LogIsADanglingLink", [] { std::filesystem::create_symlink("GONE.LOG", "KELDO.LOG"); }, {"KELDO.LOG"}}),
    [](const ::testing::TestParamInfo<MissingCase>& info) { return std::string(info.param.name); });

TEST(RunE2e, UnreadableLogCountsAsMissing) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  ScopedTempDir dir;
  WriteFile("KELDO.LOG", DosLines({kBeginLine}));
  ASSERT_EQ(::chmod("KELDO.LOG", 0), 0);

  ProgramResult run = RunVantomir(dir.path(), {});

  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.output, kLogMissing);
  EXPECT_EQ(DirectoryEntries(), Names{"KELDO.LOG"});
}

// A year that does not fit single precision fails while the history header
// is made, after the legend and the report's heading lines.
TEST(RunE2e, GeneralFailureIsShownAtTheCursorAndAppendedToTheLog) {
  ScopedTempDir dir;
  const std::string begin = "BEGIN 12/14/9E99 03:00:01 toss";
  const std::string log = DosLines({"preamble", begin, "   @ O=2:250/1.0 S=100b", kEndLine});
  WriteFile("KELDO.LOG", log);

  ProgramResult run = RunVantomir(dir.path(), {});

  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, Title() + ReadingBanner("BEGIN 12/14/9E99 03:00:01 ") + FailureLines("6"));
  EXPECT_EQ(ReadFile("KELDO.LOG"), log + FailureMessage("6") + "\r\n");
  EXPECT_EQ(DirectoryEntries(), kRunFiles);
  EXPECT_EQ(ReadFile("KELDO.RPT"), Blanks(28) + "BEGIN 12/14/9E99 03:00:01 \r\n \r\n");
  for (const char* side : {"KELDO.ERR", "FORWARD.ERR", "REMAP.ERR", "AF.ERR"}) EXPECT_EQ(ReadFile(side), "") << side;
}

// A row whose amounts take the box's total beyond single precision is
// printed before the run ends: the report shows every row up to it.
TEST(RunE2e, TodaysRowThatOverflowsTheTotalIsPrintedFirst) {
  ScopedTempDir dir;
  const auto echo = [](const std::string& tag) {
    return Columns({{1, "+ ECHO"}, {13, tag}, {45, "3E38"}, {49, " in,"}, {57, "   1"}, {61, " out"}});
  };
  WriteFile("KELDO.LOG", DosLines({kBeginLine, echo("FIRST"), echo("SECOND"), kEndLine}));

  ProgramResult run = RunVantomir(dir.path(), {});

  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.errors, FailureMessage("6") +
                            "\nTODAY'S report: the echo box's total of messages received goes "
                            "beyond single precision\n");
  const std::string report = ReadFile("KELDO.RPT");
  const std::size_t first = report.find("FIRST ");
  const std::size_t second = report.find("SECOND ");
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(second, std::string::npos) << report;
  EXPECT_LT(first, second);
  EXPECT_EQ(report.find("[Total Traffic]"), std::string::npos);
}

// The disk is full at the first write after the new history's header:
// KELDO.ERR's, as far more error text than any write buffer holds makes the
// failure surface while the log is read.
TEST(RunE2e, FailureAfterProgressMarksStaysOnTheirLine) {
  ScopedTempDir dir;
  std::vector<std::string> lines = {kBeginLine, "   @ O=2:250/1.0 S=100b"};
  for (int i = 0; i < 4000; ++i) lines.push_back("! Bad packet password from 2:250/7 " + std::string(60, 'x'));
  lines.push_back(kEndLine);
  const std::string log = DosLines(lines);
  WriteFile("KELDO.LOG", log);
  FaultInjectingFileSystem full(HostFileSystem());
  full.FailAtKind("write", 2, ENOSPC);
  RecordingConsole screen;

  EXPECT_EQ(RunProgram(full, screen, {}), 1);
  EXPECT_EQ(screen.text(), Title() + ReadingBanner(kBeginPiece) + "u" + FailureLines("61"));
  EXPECT_EQ(ReadFile("KELDO.LOG"), log + FailureMessage("61") + "\r\n");
}

struct WordsCase {
  const char* name;
  std::vector<std::string> arguments;
  bool totals;
};

class CommandLineTest : public ::testing::TestWithParam<WordsCase> {};

TEST_P(CommandLineTest, WordsDecideWhetherTheToDateStageRuns) {
  const WordsCase& c = GetParam();
  ScopedTempDir dir;
  WriteFile("KELDO.LOG", DosLines({kBeginLine, "   @ O=2:250/1.0 S=100b", kEndLine}));

  ProgramResult run = RunVantomir(dir.path(), c.arguments);

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, Title() + ReadingBanner(kBeginPiece) + "u" + TodaysStage() + HistoryStage(c.totals) +
                            ClosingLines(kEndText));
  EXPECT_EQ(DirectoryEntries(), kKeptFiles);
}

INSTANTIATE_TEST_SUITE_P(RunE2e, CommandLineTest,
                         ::testing::Values(WordsCase{"LowerCase", {"nototals"}, false},
                                           // Arguments are joined with a blank, which breaks the word.
                                           WordsCase{"SplitWord", {"NO", "TOTALS"}, true},
                                           // Neither a help word nor a switch word: an ordinary non-empty
                                           // command line that reads the log with every section off.
                                           WordsCase{"UnknownWord", {"verbose"}, true}),
                         [](const ::testing::TestParamInfo<WordsCase>& info) { return std::string(info.param.name); });

// "--version" prints the version alone, in any case, and touches no file;
// a help word still wins.
TEST(RunE2e, VersionWordPrintsTheVersionOnly) {
  ScopedTempDir dir;
  ProgramResult run = RunVantomir(dir.path(), {"--Version"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, std::string("VANTOMIR ") + kVersion + "\n");
  EXPECT_TRUE(DirectoryEntries().empty());

  ProgramResult help = RunVantomir(dir.path(), {"--version", "-h"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.output.find("(- Press any key to continue -)"), std::string::npos);
}

}  // namespace
}  // namespace vantomir::testing
