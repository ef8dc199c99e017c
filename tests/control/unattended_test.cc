// What a run leaves for a sysop who is not watching: the lines that need
// attention on standard error, progress letters that wrap when the screen is
// a file or a pipe, and a refused second run that leaves the log alone.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/failure.h"
#include "control/failure_exits.h"
#include "control/run_sequence.h"
#include "platform/console.h"
#include "support/test_support.h"

namespace vantomir::testing {
namespace {

const std::string kBeginLine = "BEGIN 12/14/1994 03:00:01 Keldo 2.1 toss";
const std::string kEndLine = "END 12/14/1994 03:04:27 toss done";
// One traffic line of each kind of progress letter, in the order "uap".
const char* const kTrafficLines[] = {"   @ O=2:250/1.0 S=100b", "&  Unpacking from 2:250/1; 2048b",
                                     ">  Packing     2:250/2 (512b)"};
const std::string kLetters = "uap";

// A day with `marks` traffic lines between its BEGIN and END lines, and
// `after` further lines behind them.
std::string DayLog(int marks, const std::vector<std::string>& after = {}) {
  std::vector<std::string> lines = {"preamble", kBeginLine};
  for (int i = 0; i < marks; ++i) lines.push_back(kTrafficLines[i % 3]);
  lines.insert(lines.end(), after.begin(), after.end());
  lines.push_back(kEndLine);
  return DosLines(lines);
}

std::string Letters(int marks) {
  std::string letters;
  for (int i = 0; i < marks; ++i) letters += kLetters[static_cast<std::size_t>(i % 3)];
  return letters;
}

// True when another build runs under Wine ("wine /path/to/vantomir.exe"),
// whose server writes files of its own under the run's limits.
bool TestingUnderWine() {
  if (!TestingAnotherBuild()) return false;
  std::istringstream words(std::getenv("VANTOMIR_TEST_COMMAND"));
  std::string runner;
  words >> runner;
  return std::filesystem::path(runner).filename().string().rfind("wine", 0) == 0;
}

// The screen of a day without traffic lines, and where the letters would stand in it.
struct Reference {
  std::string screen;
  std::size_t letters;
};

Reference ScreenWithoutLetters() {
  ScopedTempDir dir;
  WriteFile("KELDO.LOG", DayLog(0));
  ProgramResult run = RunVantomir(dir.path(), {});
  EXPECT_EQ(run.status, 0);
  const std::size_t at = run.output.find(" \n \n                --- Sorting Stats");
  EXPECT_NE(at, std::string::npos) << run.output;
  return {run.output, at};
}

const std::string kFailure6 = " An error of type  6  in module VANTOMIR {MAIN} has occurred.";

struct ErrorsCase {
  const char* name;
  std::optional<std::string> log;  // none: there is no KELDO.LOG
  std::vector<std::string> words;
  int status;
  std::string errors;
  // The failure's reason: on standard error after its message, not on the screen.
  std::string reason = "";
};

class StandardErrorTest : public ::testing::TestWithParam<ErrorsCase> {};

TEST_P(StandardErrorTest, HoldsOnlyTheLinesThatNeedAttention) {
  const ErrorsCase& c = GetParam();
  ScopedTempDir dir;
  if (c.log) WriteFile("KELDO.LOG", *c.log);

  ProgramResult run = RunVantomir(dir.path(), c.words, "k");

  EXPECT_EQ(run.status, c.status);
  EXPECT_EQ(run.errors, c.errors + c.reason);
  if (!c.reason.empty()) EXPECT_EQ(run.output.find(c.reason), std::string::npos);
  // Each line sent there also stands on the screen.
  std::size_t from = 0;
  for (std::size_t end; (end = c.errors.find('\n', from)) != std::string::npos; from = end + 1) {
    EXPECT_NE(run.output.find(c.errors.substr(from, end - from) + "\n"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(
    StandardError, StandardErrorTest,
    ::testing::Values(ErrorsCase{"CleanRun", DayLog(4), {}, 0, ""}, ErrorsCase{"HelpPages", std::nullopt, {"?"}, 0, ""},
                      ErrorsCase{"Version", std::nullopt, {"--version"}, 0, ""},
                      // A year that does not fit single precision.
                      ErrorsCase{"Failure",
                                 DosLines({"BEGIN 12/14/9E99 03:00:01 toss", kTrafficLines[0], kEndLine}),
                                 {},
                                 1,
                                 kFailure6 + "\n",
                                 "the date of the first BEGIN line does not fit the header of ESTATS.DAT\n"},
                      // The text lines of the message, without its blank lines.
                      ErrorsCase{"LogMissing",
                                 std::nullopt,
                                 {"ECHO"},
                                 2,
                                 "Can't find KELDO.LOG.  VANTOMIR must be executed\n"
                                 "from the directory where KELDO.LOG resides.\n"
                                 "Type VANTOMIR ? for details on operation.\n"},
                      ErrorsCase{"SkippedLines",
                                 DayLog(2, {"+ ECHO      FIDONEWS", "   @ O=2:250/1.0 S=100"}),
                                 {},
                                 0,
                                 " Skipped 2 malformed lines of KELDO.LOG (first: line 5)\n"}),
    [](const ::testing::TestParamInfo<ErrorsCase>& info) { return std::string(info.param.name); });

// Files may not grow past 16 KiB, so KELDO.ERR fills up as a full disk
// would; far more error text than any write buffer holds makes the failure
// surface while the log is read, on the line of the progress letters or,
// once that is full, on the next one.
TEST(StandardError, FailureBehindProgressLettersIsItsTextAlone) {
  if (TestingUnderWine()) GTEST_SKIP() << "the file-size limit would stop wineserver's registry writes as well";
  const Reference reference = ScreenWithoutLetters();
  testing::ChildOptions limited;
  limited.setUp = [] {
    const rlimit size{16384, 16384};
    ::setrlimit(RLIMIT_FSIZE, &size);
  };
  const std::string message = " An error of type  61  in module VANTOMIR {MAIN} has occurred.";
  for (int marks : {3, 80}) {
    ScopedTempDir dir;
    WriteFile("KELDO.LOG",
              DayLog(marks, std::vector<std::string>(4000, "! Bad packet password " + std::string(60, 'x'))));
    ProgramResult run = testing::RunVantomirWith(dir.path(), {}, limited);

    EXPECT_EQ(run.status, 1) << marks;
    EXPECT_EQ(run.errors, message + "\nKELDO.ERR: " + std::strerror(EFBIG) + "\n") << marks;
    EXPECT_EQ(run.output, reference.screen.substr(0, reference.letters) + Letters(marks) + (marks == 80 ? "\n" : "") +
                              message + "\n \n \n")
        << marks;
  }
}

struct WrapCase {
  int marks;
  std::string shown;
};

class LetterWrapTest : public ::testing::TestWithParam<WrapCase> {};

// Standard output is a pipe here: the screen is the one of a day without
// traffic, with the letters where they belong, 80 to a line.
TEST_P(LetterWrapTest, LettersWrapAtEightyOnAPipe) {
  const WrapCase& c = GetParam();
  const Reference reference = ScreenWithoutLetters();
  ScopedTempDir dir;
  WriteFile("KELDO.LOG", DayLog(c.marks));

  ProgramResult run = RunVantomir(dir.path(), {});

  EXPECT_EQ(run.status, 0);
  std::string expected = reference.screen;
  expected.insert(reference.letters, c.shown);
  EXPECT_EQ(run.output, expected);
}

INSTANTIATE_TEST_SUITE_P(
    LetterWrap, LetterWrapTest,
    ::testing::Values(WrapCase{79, Letters(79)},
                      // The blank line that follows stands on a line of its own.
                      WrapCase{80, Letters(80) + "\n"}, WrapCase{81, Letters(80) + "\n" + Letters(81).substr(80)},
                      WrapCase{241, Letters(80) + "\n" + Letters(160).substr(80) + "\n" + Letters(240).substr(160) +
                                        "\n" + Letters(241).substr(240)}),
    [](const ::testing::TestParamInfo<WrapCase>& info) { return "Marks" + std::to_string(info.param.marks); });

// The run's standard output on the pseudo-terminal `screen`, read through its
// other side `terminal`; line ends pass through unchanged, so that the text is
// what the program wrote.
std::string ScreenOnATerminal(const std::string& directory, int terminal, int screen) {
  struct termios modes;
  ::tcgetattr(screen, &modes);
  modes.c_oflag &= static_cast<tcflag_t>(~OPOST);
  ::tcsetattr(screen, TCSANOW, &modes);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(screen, 1);
    ::close(terminal);
    ::close(screen);
    if (::chdir(directory.c_str()) != 0) ::_exit(127);
    ::setenv("TERM", "dumb", 1);
    ::execl(VANTOMIR_BINARY, VANTOMIR_BINARY, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(screen);
  std::string text;
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(terminal, buffer, sizeof buffer);
    if (n > 0) {
      text.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;  // EIO once the program has closed its side
    }
  }
  ::close(terminal);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return text;
}

TEST(LetterWrap, TerminalWrapsTheLettersItself) {
  if (TestingAnotherBuild()) GTEST_SKIP() << "a POSIX terminal";
  int terminal = -1;
  int screen = -1;
  if (::openpty(&terminal, &screen, nullptr, nullptr, nullptr) != 0) GTEST_SKIP() << "no pseudo-terminal";
  const Reference reference = ScreenWithoutLetters();
  ScopedTempDir dir;
  WriteFile("KELDO.LOG", DayLog(161));

  std::string expected = reference.screen;
  expected.insert(reference.letters, Letters(161));
  EXPECT_EQ(ScreenOnATerminal(dir.path(), terminal, screen), expected);
}

// Plays the run that holds the directory, or a lock that fails for another reason.
class LockingFileSystem : public FaultInjectingFileSystem {
 public:
  LockingFileSystem(FileSystem& inner, int code) : FaultInjectingFileSystem(inner), code_(code) {}
  void LockDirectory() override { throw Failure{code_, "the lock: as played by the test"}; }

 private:
  int code_;
};

struct LockCase {
  const char* name;
  int code;
  bool appended;
};

class ActiveRunTest : public ::testing::TestWithParam<LockCase> {};

TEST_P(ActiveRunTest, OnlyARefusedRunLeavesTheLogAlone) {
  const LockCase& c = GetParam();
  ScopedTempDir dir;
  const std::string log = DayLog(1);
  WriteFile("KELDO.LOG", log);
  LockingFileSystem fs(HostFileSystem(), c.code);
  RecordingConsole screen;

  EXPECT_EQ(RunProgram(fs, screen, {}), kExitFailure);

  const std::string message = FailureMessage(c.code);
  EXPECT_EQ(screen.text(), message + "\n \n \n");
  EXPECT_EQ(screen.alerts(), message + "\nthe lock: as played by the test\n");
  EXPECT_EQ(ReadFile("KELDO.LOG"), c.appended ? log + message + "\r\n" : log);
  EXPECT_FALSE(FileExists("KELDO.RPT"));
}

INSTANTIATE_TEST_SUITE_P(ActiveRun, ActiveRunTest,
                         ::testing::Values(LockCase{"AnotherRunIsActive", kFileAlreadyOpen, false},
                                           LockCase{"LockNotPermitted", kPermissionDenied, true}),
                         [](const ::testing::TestParamInfo<LockCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantomir::testing
