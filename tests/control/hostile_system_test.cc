// Runs of the built program on a hostile system: no thread to be had, memory
// that runs out, FIFOs and directories at the program's names, closed
// standard descriptors, a screen that goes away, planted links, another
// account's file modes, a history on a volume that is not there, a file-size
// limit, a log of NULs and system calls that a signal interrupts. Each run
// ends as it should, and leaves the history either as it was or as a plain
// run makes it.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#if defined(__linux__) && defined(__x86_64__)
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>

#include <cstddef>
#include <map>
#include <thread>
#endif

#include "support/test_support.h"

namespace vantomir::testing {
namespace {

const char* const kHistory[3] = {"ESTATS.DAT", "TINSTATS.DAT", "TONSTATS.DAT"};

constexpr uid_t kNobody = 65534;
constexpr gid_t kUsers = 100;

std::string Echo(const std::string& tag, int received, int sent) {
  return Columns({{1, "+ ECHO"}, {13, tag}, {45, std::to_string(received)}, {57, std::to_string(sent)}});
}

const std::string kDay1 =
    DosLines({"BEGIN 12/14/1994 03:00:01 Keldo toss", "   @ O=2:250/1.0 S=100b", Echo("FIDONEWS", 12, 3),
              "&  Unpacking from 2:250/1; 2048b", ">  Packing     2:250/2 (512b)", "! Bad packet password from 2:250/7",
              "END 12/14/1994 03:04:27 toss done"});
const std::string kDay2 = DosLines({"BEGIN 12/15/1994 03:00:01 Keldo toss", "   @ O=2:250/1.0 S=50b",
                                    Echo("FIDONEWS", 5, 1), Echo("COOKING", 2, 0), ">  Packing     2:250/3 (300b)",
                                    "! Bad packet password from 2:250/9", "END 12/15/1994 03:02:00 toss done"});

// A day of many packets: a log of several blocks, and a progress letter on
// the screen for each line, far more than a pipe or the screen's buffer
// holds, so that the screen is written while KELDO.ERR is open.
std::string BusyDay() {
  std::vector<std::string> lines = {"BEGIN 12/15/1994 03:00:01 Keldo toss", "! Bad packet password from 2:250/7"};
  for (int i = 0; i < 200000; ++i) lines.push_back("   @ O=2:250/" + std::to_string(i % 500) + ".0 S=100b");
  lines.push_back("END 12/15/1994 03:02:00 toss done");
  return DosLines(lines);
}

std::string Message(int code) {
  return " An error of type  " + std::to_string(code) + "  in module VANTOMIR {MAIN} has occurred.";
}

std::string LastLine(const std::string& text) {
  const std::size_t end = text.size() >= 2 ? text.size() - 2 : 0;
  const std::size_t start = text.rfind("\r\n", end == 0 ? 0 : end - 1);
  return text.substr(start == std::string::npos ? 0 : start + 2, end - (start == std::string::npos ? 0 : start + 2));
}

// Each history file's bytes; nullopt where there is none, and a mark where
// the name holds something that is not a file (reading a FIFO would wait).
using History = std::vector<std::optional<std::string>>;

History Snapshot(const std::string& directory = ".") {
  History files;
  for (const char* name : kHistory) {
    const std::string path = directory + "/" + name;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
      files.emplace_back(std::nullopt);
    } else {
      files.emplace_back(S_ISREG(st.st_mode) ? ReadFile(path) : std::string("(not a file)"));
    }
  }
  return files;
}

bool AnyTemporaryFile(const std::string& directory = ".") {
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    if (entry.path().extension() == ".tmp") return true;
  }
  return false;
}

std::set<std::string> Entries() {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) names.insert(entry.path().filename().string());
  return names;
}

// What plain runs of `first` and then `second` leave: the history after
// each, and the second day's report.
struct Plain {
  History before;
  History after;
  std::string report;
};

Plain PlainRuns(const std::string& first, const std::string& second) {
  ScopedTempDir dir;
  Plain plain;
  WriteFile("KELDO.LOG", first);
  EXPECT_EQ(RunVantomir(dir.path(), {}).status, 0);
  plain.before = Snapshot();
  WriteFile("KELDO.LOG", second);
  EXPECT_EQ(RunVantomir(dir.path(), {}).status, 0);
  plain.after = Snapshot();
  plain.report = ReadFile("KELDO.RPT");
  return plain;
}

// Compares files of megabytes without printing them: on a difference, the
// sizes and where it starts.
::testing::AssertionResult Same(const std::string& actual, const std::string& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  const auto at = static_cast<std::size_t>(
      std::mismatch(actual.begin(), actual.begin() + static_cast<long>(std::min(actual.size(), expected.size())),
                    expected.begin())
          .first -
      actual.begin());
  return ::testing::AssertionFailure() << actual.size() << " bytes for " << expected.size()
                                       << ", the first difference at byte " << at;
}

::testing::AssertionResult Same(const History& actual, const History& expected) {
  for (int i = 0; i < 3; ++i) {
    if (actual[i].has_value() != expected[i].has_value()) {
      return ::testing::AssertionFailure() << kHistory[i] << (actual[i] ? " is there" : " is missing");
    }
    if (actual[i]) {
      const ::testing::AssertionResult same = Same(*actual[i], *expected[i]);
      if (!same) return ::testing::AssertionFailure() << kHistory[i] << ": " << same.message();
    }
  }
  return ::testing::AssertionSuccess();
}

// A run that completed: the exit status, no failure line, the history and
// the report just as plain runs make them.
void ExpectCompleted(const ProgramResult& run, const std::string& log, const Plain& plain) {
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.signal, 0);
  EXPECT_TRUE(Same(ReadFile("KELDO.LOG"), log));
  EXPECT_TRUE(Same(ReadFile("KELDO.RPT"), plain.report));
  EXPECT_TRUE(Same(Snapshot(), plain.after));
  EXPECT_FALSE(AnyTemporaryFile());
}

// A run that failed with `code`: the message on the screen and at the end
// of KELDO.LOG, the history as it was.
void ExpectFailed(const ProgramResult& run, int code, const std::string& log, const History& before) {
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.signal, 0);
  EXPECT_NE(run.output.find(Message(code) + "\n"), std::string::npos) << run.output.substr(0, 2000);
  const std::string now = ReadFile("KELDO.LOG");
  EXPECT_TRUE(Same(now, log + Message(code) + "\r\n"));
  EXPECT_EQ(LastLine(now), Message(code));
  EXPECT_TRUE(Same(Snapshot(), before));
  EXPECT_FALSE(AnyTemporaryFile());
}

void SetLimit(int resource, rlim_t value) {
  const struct rlimit limit = {value, value};
  if (::setrlimit(resource, &limit) != 0) ::_exit(125);
}

// ---------------------------------------------------------------- threads

// Under a limit of one process for its user the program gets no thread at
// all; it reads the log on its own and reports exactly as with threads. As
// root the limit holds only for another user, who then runs the program.
TEST(NoThreadToBeHad, ARunUnderAProcessLimitCompletesAsWithThreads) {
  if (TestingAnotherBuild()) GTEST_SKIP() << "POSIX limits";
  const std::string log = BusyDay();
  const Plain plain = PlainRuns(kDay1, log);
  ScopedTempDir dir;
  WriteFile("KELDO.LOG", kDay1);
  ASSERT_EQ(RunVantomir(dir.path(), {}).status, 0);
  WriteFile("KELDO.LOG", log);
  // A user that runs nothing else, so that its one process is this run.
  constexpr uid_t kLoneUser = 60999;
  const bool root = ::geteuid() == 0;
  if (root) {
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
      ASSERT_EQ(::lchown(entry.path().c_str(), kLoneUser, kLoneUser), 0);
    }
    ASSERT_EQ(::chown(".", kLoneUser, kLoneUser), 0);
  }
  ChildOptions options;
  options.anyUser = true;
  options.setUp = [root] {
#ifdef VANTOMIR_SANITIZED
    // The leak check at the exit needs a thread of its own.
    const char* asan = std::getenv("ASAN_OPTIONS");
    ::setenv("ASAN_OPTIONS", (std::string(asan != nullptr ? asan : "") + ":detect_leaks=0").c_str(), 1);
#endif
    if (root && (::setgroups(0, nullptr) != 0 || ::setgid(kLoneUser) != 0 || ::setuid(kLoneUser) != 0)) ::_exit(125);
    SetLimit(RLIMIT_NPROC, 1);
    // Where the limit does not hold, the test would show nothing.
    const pid_t probe = ::fork();
    if (probe == 0) ::_exit(0);
    if (probe > 0) ::_exit(126);
  };

  const ProgramResult run = RunVantomirWith(dir.path(), {}, options);

  ASSERT_NE(run.status, 126) << "the process limit does not hold here";
  ExpectCompleted(run, log, plain);
}

// ---------------------------------------------------------------- memory

// Many keys, so that the tables outgrow any of the limits below: memory runs
// out on the main thread or on a thread that reads lines, wherever the limit
// falls.
const std::string& ManyKeys() {
  static const std::string log = [] {
    std::vector<std::string> lines = {"BEGIN 12/15/1994 03:00:01 Keldo toss"};
    for (int i = 0; i < 300000; ++i) {
      lines.push_back(Echo("T" + std::to_string(i), 5, 1));
      lines.push_back("   @ O=1:" + std::to_string(i / 1000) + "/" + std::to_string(i % 1000) + ".0 S=100b");
    }
    lines.push_back("END 12/15/1994 03:02:00 toss done");
    return DosLines(lines);
  }();
  return log;
}

class OutOfMemory : public ::testing::TestWithParam<int> {};

TEST_P(OutOfMemory, IsTheGeneralFailureWithCode7) {
#ifdef VANTOMIR_SANITIZED
  GTEST_SKIP() << "the sanitizers reserve more address space than any limit here";
#endif
  if (TestingAnotherBuild()) GTEST_SKIP() << "POSIX limits";
  ScopedTempDir dir;
  WriteFile("KELDO.LOG", kDay1);
  ASSERT_EQ(RunVantomir(dir.path(), {}).status, 0);
  const History before = Snapshot();
  WriteFile("KELDO.LOG", ManyKeys());
  const rlim_t megabytes = static_cast<rlim_t>(GetParam());
  ChildOptions options;
  options.setUp = [megabytes] { SetLimit(RLIMIT_AS, megabytes << 20); };

  const ProgramResult run = RunVantomirWith(dir.path(), {}, options);

  ExpectFailed(run, 7, ManyKeys(), before);
}

// In megabytes of address space: from too little for the first blocks of
// the log to enough for every thread to start.
INSTANTIATE_TEST_SUITE_P(AddressSpace, OutOfMemory, ::testing::Values(40, 48, 64, 96, 128),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "MiB"; });

// ------------------------------------------------- names that are not files

struct NotAFileCase {
  const char* name;
  const char* at;
  bool directory;  // a directory there, else a FIFO
};

class NotAFile : public ::testing::TestWithParam<NotAFileCase> {};

// Opening a FIFO would wait for a writer that never comes, and writing into
// one would feed whatever reads it. A log that is not a file counts as
// missing; at any other name the run ends with code 70 before it opens the
// name for writing or reads on.
TEST_P(NotAFile, EndsTheRunWithoutWaiting) {
  if (TestingAnotherBuild()) GTEST_SKIP() << "POSIX FIFOs";
  const NotAFileCase& c = GetParam();
  ScopedTempDir dir;
  WriteFile("KELDO.LOG", kDay1);
  ASSERT_EQ(RunVantomir(dir.path(), {}).status, 0);
  WriteFile("KELDO.LOG", kDay2);
  std::filesystem::remove(c.at);
  if (c.directory) {
    ASSERT_TRUE(std::filesystem::create_directory(c.at));
  } else {
    ASSERT_EQ(::mkfifo(c.at, 0666), 0);
  }
  const History before = Snapshot();
  const std::set<std::string> entries = Entries();
  const std::string report = std::filesystem::is_regular_file("KELDO.RPT") ? ReadFile("KELDO.RPT") : "";

  const ProgramResult run = RunVantomir(dir.path(), {});

  if (std::string(c.at) == "KELDO.LOG") {
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.output.find("Can't find KELDO.LOG."), std::string::npos) << run.output;
    EXPECT_EQ(Entries(), entries);
    EXPECT_EQ(ReadFile("KELDO.RPT"), report);
    EXPECT_TRUE(Same(Snapshot(), before));
  } else {
    ExpectFailed(run, 70, kDay2, before);
  }
  struct stat st;
  ASSERT_EQ(::lstat(c.at, &st), 0);
  EXPECT_TRUE(c.directory ? S_ISDIR(st.st_mode) : S_ISFIFO(st.st_mode));
}

INSTANTIATE_TEST_SUITE_P(Names, NotAFile,
                         ::testing::Values(NotAFileCase{"FifoAsLog", "KELDO.LOG", false},
                                           NotAFileCase{"FifoAsEchoHistory", "ESTATS.DAT", false},
                                           NotAFileCase{"FifoAsOutboundHistory", "TONSTATS.DAT", false},
                                           NotAFileCase{"FifoAsReport", "KELDO.RPT", false},
                                           NotAFileCase{"DirectoryAsReport", "KELDO.RPT", true},
                                           NotAFileCase{"FifoAsErrorFile", "KELDO.ERR", false},
                                           NotAFileCase{"DirectoryAsAreafixFile", "AF.ERR", true},
                                           NotAFileCase{"FifoAsCurrentDayFile", "CESTATS.DAT", false}),
                         [](const ::testing::TestParamInfo<NotAFileCase>& info) { return info.param.name; });

// ------------------------------------------------ the descriptors and screen

class ClosedDescriptors : public ::testing::TestWithParam<std::vector<int>> {};

// The run's files must not take the numbers of closed standard descriptors:
// KELDO.ERR as descriptor 1 would get the title and the progress letters.
TEST_P(ClosedDescriptors, LeaveTheReportAsWithThemOpen) {
  if (TestingAnotherBuild()) GTEST_SKIP() << "POSIX descriptors";
  const std::string log = BusyDay();
  const Plain plain = PlainRuns(kDay1, log);
  ScopedTempDir dir;
  WriteFile("KELDO.LOG", kDay1);
  ASSERT_EQ(RunVantomir(dir.path(), {}).status, 0);
  WriteFile("KELDO.LOG", log);
  const std::vector<int> closed = GetParam();
  ChildOptions options;
  options.setUp = [closed] {
    for (int fd : closed) ::close(fd);
  };

  ExpectCompleted(RunVantomirWith(dir.path(), {}, options), log, plain);
}

INSTANTIATE_TEST_SUITE_P(Standard, ClosedDescriptors,
                         ::testing::Values(std::vector<int>{0, 1}, std::vector<int>{0, 1, 2}),
                         [](const ::testing::TestParamInfo<std::vector<int>>& info) {
                           std::string name = "Closed";
                           for (int fd : info.param) name += std::to_string(fd);
                           return name;
                         });

struct BrokenScreenCase {
  const char* name;
  bool neverRead;  // no reader at all, else one that reads once and goes
};

class BrokenScreen : public ::testing::TestWithParam<BrokenScreenCase> {};

// `vantomir | head` on a busy day: the screen goes away while far more is
// still to be shown; the run completes all the same.
TEST_P(BrokenScreen, TheRunCompletes) {
  if (TestingAnotherBuild()) GTEST_SKIP() << "POSIX pipes";
  const std::string log = BusyDay();
  const Plain plain = PlainRuns(kDay1, log);
  ScopedTempDir dir;
  WriteFile("KELDO.LOG", kDay1);
  ASSERT_EQ(RunVantomir(dir.path(), {}).status, 0);
  WriteFile("KELDO.LOG", log);
  ChildOptions options;
  if (GetParam().neverRead) {
    options.setUp = [] {
      int screen[2];
      if (::pipe(screen) != 0) ::_exit(125);
      ::dup2(screen[1], 1);
      ::close(screen[0]);
      ::close(screen[1]);
    };
  } else {
    options.readLimit = 1;
  }

  const ProgramResult run = RunVantomirWith(dir.path(), {}, options);

  ExpectCompleted(run, log, plain);
}

INSTANTIATE_TEST_SUITE_P(Pipe, BrokenScreen,
                         ::testing::Values(BrokenScreenCase{"NeverRead", true},
                                           BrokenScreenCase{"ClosedAfterTheFirstRead", false}),
                         [](const ::testing::TestParamInfo<BrokenScreenCase>& info) { return info.param.name; });

// ---------------------------------------------------------------- links

const char* const kCreated[] = {"KELDO.RPT", "KELDO.ERR",   "FORWARD.ERR",  "REMAP.ERR",
                                "AF.ERR",    "CESTATS.DAT", "CINSTATS.DAT", "CONSTATS.DAT"};

class PlantedLinks : public ::testing::TestWithParam<bool> {};

// Every file the run creates anew, under a symbolic link (true) or a second
// name of another file (false) planted there: the run makes its own file
// and the other one keeps its bytes.
TEST_P(PlantedLinks, AreNotWrittenThrough) {
  if (TestingAnotherBuild()) GTEST_SKIP() << "POSIX links";
  const Plain plain = PlainRuns(kDay1, kDay2);
  ScopedTempDir dir;
  WriteFile("KELDO.LOG", kDay1);
  ASSERT_EQ(RunVantomir(dir.path(), {}).status, 0);
  WriteFile("KELDO.LOG", kDay2);
  std::filesystem::create_directory("victims");
  for (const char* name : kCreated) {
    const std::string victim = std::string("victims/") + name;
    WriteFile(victim, "precious");
    std::filesystem::remove(name);
    if (GetParam()) {
      std::filesystem::create_symlink(victim, name);
    } else {
      std::filesystem::create_hard_link(victim, name);
    }
  }

  ExpectCompleted(RunVantomir(dir.path(), {}), kDay2, plain);
  for (const char* name : kCreated) EXPECT_EQ(ReadFile(std::string("victims/") + name), "precious") << name;
  EXPECT_FALSE(std::filesystem::is_symlink("KELDO.RPT"));
}

INSTANTIATE_TEST_SUITE_P(Kinds, PlantedLinks, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& info) {
  return std::string(info.param ? "Symbolic" : "Hard");
});

// The history kept on another volume through links, one of them a link to a
// link: each is read through and replaced at its target, so the links stay.
TEST(HistoryLinks, AreReplacedAtTheirTargets) {
  if (TestingAnotherBuild()) GTEST_SKIP() << "POSIX links";
  const Plain plain = PlainRuns(kDay1, kDay2);
  ScopedTempDir dir;
  std::filesystem::create_directory("volume");
  for (int i = 0; i < 3; ++i) {
    const std::string target = std::string("volume/") + kHistory[i];
    WriteFile(target, *plain.before[i]);
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  }
  const std::string links[3][2] = {{"ESTATS.DAT", "volume/ESTATS.DAT"},
                                   {"TINSTATS.DAT", dir.path() + "/volume/TINSTATS.DAT"},
                                   {"TONSTATS.DAT", "TONSTATS.LNK"}};
  std::filesystem::create_symlink("volume/TONSTATS.DAT", "TONSTATS.LNK");
  for (const auto& [name, target] : links) std::filesystem::create_symlink(target, name);
  WriteFile("KELDO.LOG", kDay2);

  const ProgramResult run = RunVantomir(dir.path(), {});

  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(Same(ReadFile("KELDO.RPT"), plain.report));
  EXPECT_TRUE(Same(Snapshot("volume"), plain.after));
  for (const auto& [name, target] : links) EXPECT_EQ(std::filesystem::read_symlink(name).string(), target);
  struct stat st;
  ASSERT_EQ(::stat("volume/ESTATS.DAT", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_FALSE(AnyTemporaryFile());
  EXPECT_FALSE(AnyTemporaryFile("volume"));
}

// A history on a volume that is not mounted is not "no history": the run
// ends with code 53 before it creates or changes anything.
TEST(HistoryLinks, ALinkToNothingEndsTheRunFirst) {
  if (TestingAnotherBuild()) GTEST_SKIP() << "POSIX links";
  ScopedTempDir dir;
  WriteFile("KELDO.LOG", kDay1);
  ASSERT_EQ(RunVantomir(dir.path(), {}).status, 0);
  std::filesystem::remove("TINSTATS.DAT");
  std::filesystem::create_symlink("volume/TINSTATS.DAT", "TINSTATS.DAT");
  WriteFile("KELDO.LOG", kDay2);
  const std::string report = ReadFile("KELDO.RPT");
  const History before = Snapshot();
  const std::set<std::string> entries = Entries();

  const ProgramResult run = RunVantomir(dir.path(), {});

  ExpectFailed(run, 53, kDay2, before);
  EXPECT_EQ(Entries(), entries);
  EXPECT_EQ(ReadFile("KELDO.RPT"), report);
  EXPECT_TRUE(std::filesystem::is_symlink("TINSTATS.DAT"));
}

// ---------------------------------------------------------------- modes

mode_t ModeOf(const std::string& name) {
  struct stat st;
  if (::stat(name.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

// Under a strict umask the new history keeps the modes the sysop gave the
// old one, and the new report that of the old report.
TEST(Modes, AreKeptUnderAStrictUmask) {
  if (TestingAnotherBuild()) GTEST_SKIP() << "POSIX modes";
  const Plain plain = PlainRuns(kDay1, kDay2);
  ScopedTempDir dir;
  WriteFile("KELDO.LOG", kDay1);
  ASSERT_EQ(RunVantomir(dir.path(), {}).status, 0);
  for (const char* name : kHistory) ASSERT_EQ(::chmod(name, 0664), 0);
  ASSERT_EQ(::chmod("KELDO.RPT", 0644), 0);
  WriteFile("KELDO.LOG", kDay2);
  ChildOptions options;
  options.setUp = [] { ::umask(077); };

  ExpectCompleted(RunVantomirWith(dir.path(), {}, options), kDay2, plain);
  for (const char* name : kHistory) EXPECT_EQ(ModeOf(name), 0664u) << name;
  EXPECT_EQ(ModeOf("KELDO.RPT"), 0644u);
}

// Two accounts share the history through the group users, each running
// with umask 077: each run keeps the files' mode and group (and, as root,
// their owner), so the other account's next run still reads them.
TEST(Modes, TwoAccountsShareTheHistoryThroughTheirGroup) {
  if (TestingAnotherBuild()) GTEST_SKIP() << "POSIX owners";
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to play two accounts";
  ScopedTempDir dir;
  ASSERT_EQ(::chown(".", 0, kUsers), 0);
  ASSERT_EQ(::chmod(".", 0775), 0);
  WriteFile("KELDO.LOG", kDay1);
  ASSERT_EQ(RunVantomir(dir.path(), {}).status, 0);
  // The history as the sysop shares it: its files, journal and day series.
  for (const char* name : {kHistory[0], kHistory[1], kHistory[2], "VANTOMIR.JNL", "VANTOMIR.DAY"}) {
    ASSERT_EQ(::chown(name, 0, kUsers), 0);
    ASSERT_EQ(::chmod(name, 0664), 0);
  }
  ASSERT_EQ(::chown("KELDO.LOG", 0, kUsers), 0);
  ASSERT_EQ(::chmod("KELDO.LOG", 0664), 0);
  const auto as = [](bool nobody) {
    ChildOptions options;
    options.anyUser = true;
    options.setUp = [nobody] {
      ::umask(077);
      const gid_t groups[] = {kUsers};
      if (nobody && (::setgroups(1, groups) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(125);
    };
    return options;
  };
  // The owner each run leaves: root keeps whoever had the files, nobody
  // cannot give them to root.
  const struct {
    bool nobody;
    uid_t owner;
  } runs[] = {{false, 0}, {true, kNobody}, {false, kNobody}, {true, kNobody}};
  int day = 15;
  for (const auto& run : runs) {
    SCOPED_TRACE(run.nobody ? "as nobody" : "as root");
    // A new day each time: a log merged already would change no file.
    WriteFile("KELDO.LOG", DosLines({"BEGIN 12/" + std::to_string(day++) + "/1994 03:00:01", Echo("FIDONEWS", 1, 0),
                                     "   @ O=2:250/1.0 S=50b", ">  Packing     2:250/3 (300b)"}));
    const ProgramResult result = RunVantomirWith(dir.path(), {}, as(run.nobody));
    ASSERT_EQ(result.status, 0) << result.output;
    for (const char* name : kHistory) {
      struct stat st;
      ASSERT_EQ(::stat(name, &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0664u) << name;
      EXPECT_EQ(st.st_gid, kUsers) << name;
      EXPECT_EQ(st.st_uid, run.owner) << name;
    }
  }
}

// ---------------------------------------------------------------- limits

// Under a file-size limit smaller than the new history, its write fails as
// on a full disk: code 61, the history as it was, no temporary file left.
TEST(FileSizeLimit, IsAFullDisk) {
  if (TestingAnotherBuild()) GTEST_SKIP() << "POSIX limits";
  ScopedTempDir dir;
  std::vector<std::string> lines = {"BEGIN 12/14/1994 03:00:01 Keldo toss"};
  for (int i = 0; i < 20000; ++i) lines.push_back(Echo("AREA" + std::to_string(i), 1, 1));
  lines.push_back("END 12/14/1994 03:04:27 toss done");
  WriteFile("KELDO.LOG", DosLines(lines));
  ASSERT_EQ(RunVantomir(dir.path(), {}).status, 0);
  const History before = Snapshot();
  ASSERT_GT(before[0]->size(), 512u * 1024);
  WriteFile("KELDO.LOG", kDay2);
  ChildOptions options;
  options.setUp = [] { SetLimit(RLIMIT_FSIZE, 256 * 1024); };

  ExpectFailed(RunVantomirWith(dir.path(), {}, options), 61, kDay2, before);
}

// A gigabyte of NULs without a line end, as a file with a hole: the NULs are
// dropped as they are read, so the run fits in an address space where every
// thread still starts but not a tenth of the run held whole.
TEST(NulRun, TakesNoMemory) {
  if (TestingAnotherBuild()) GTEST_SKIP() << "sparse file";
  const std::string begin = "BEGIN 12/15/1994 03:00:01 Keldo toss\r\n";
  const std::string end = "\r\nEND 12/15/1994 03:02:00 toss done\r\n";
  const Plain plain = PlainRuns(kDay1, begin + end);
  ScopedTempDir dir;
  WriteFile("KELDO.LOG", kDay1);
  ASSERT_EQ(RunVantomir(dir.path(), {}).status, 0);
  {
    const int log = ::open("KELDO.LOG", O_WRONLY | O_TRUNC);
    ASSERT_GE(log, 0);
    ASSERT_EQ(::pwrite(log, begin.data(), begin.size(), 0), static_cast<ssize_t>(begin.size()));
    const off_t at = static_cast<off_t>(begin.size()) + (off_t{1} << 30);
    ASSERT_EQ(::pwrite(log, end.data(), end.size(), at), static_cast<ssize_t>(end.size()));
    ::close(log);
  }
  ChildOptions options;
#ifndef VANTOMIR_SANITIZED
  options.setUp = [] { SetLimit(RLIMIT_AS, rlim_t{192} << 20); };
#endif

  const ProgramResult run = RunVantomirWith(dir.path(), {}, options);

  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(Same(ReadFile("KELDO.RPT"), plain.report));
  EXPECT_TRUE(Same(Snapshot(), plain.after));
}

// ------------------------------------------------------- interrupted calls

#if defined(__linux__) && defined(__x86_64__)

// Makes every call of the listed system calls fail with EINTR once, as NFS
// and FUSE may: a seccomp filter hands each call to this process, which
// interrupts it and lets the same call through when it is repeated.
class Interrupter {
 public:
  Interrupter() {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel_) != 0) throw std::runtime_error("socketpair");
  }
  ~Interrupter() {
    if (thread_.joinable()) thread_.join();
    ::close(channel_[0]);
    ::close(channel_[1]);
  }

  // In the child, just before the program starts.
  void Install() const {
    static const int kCalls[] = {SYS_fsync,     SYS_fdatasync, SYS_rename,   SYS_renameat,
                                 SYS_renameat2, SYS_unlink,    SYS_unlinkat, SYS_flock};
    std::vector<sock_filter> filter = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
    };
    for (int call : kCalls) {
      filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<__u32>(call), 0, 1));
      filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF));
    }
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    const sock_fprog program = {static_cast<unsigned short>(filter.size()), filter.data()};
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) ::_exit(124);
    const int listener =
        static_cast<int>(::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &program));
    if (listener < 0) ::_exit(124);
    char byte = 0;
    iovec data = {&byte, 1};
    alignas(cmsghdr) char room[CMSG_SPACE(sizeof(int))] = {};
    msghdr message = {};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = room;
    message.msg_controllen = sizeof room;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(header), &listener, sizeof(int));
    if (::sendmsg(channel_[1], &message, 0) != 1) ::_exit(124);
    ::close(listener);
  }

  // Serves the child's calls until it ends; a minute at most.
  void Serve() {
    thread_ = std::thread([this] {
      pollfd wait = {channel_[0], POLLIN, 0};
      if (::poll(&wait, 1, 60000) != 1) return;
      char byte;
      iovec data = {&byte, 1};
      alignas(cmsghdr) char room[CMSG_SPACE(sizeof(int))] = {};
      msghdr message = {};
      message.msg_iov = &data;
      message.msg_iovlen = 1;
      message.msg_control = room;
      message.msg_controllen = sizeof room;
      if (::recvmsg(channel_[0], &message, 0) != 1) return;
      int listener;
      std::memcpy(&listener, CMSG_DATA(CMSG_FIRSTHDR(&message)), sizeof(int));
      // Sized as the kernel has them, which may be larger than this header's.
      seccomp_notif_sizes sizes = {};
      if (::syscall(SYS_seccomp, SECCOMP_GET_NOTIF_SIZES, 0, &sizes) != 0) return;
      std::vector<char> requestRoom(std::max<std::size_t>(sizes.seccomp_notif, sizeof(seccomp_notif)));
      std::vector<char> responseRoom(std::max<std::size_t>(sizes.seccomp_notif_resp, sizeof(seccomp_notif_resp)));
      seccomp_data last = {};
      bool interruptedLast = false;
      for (;;) {
        pollfd call = {listener, POLLIN, 0};
        if (::poll(&call, 1, 60000) != 1 || (call.revents & POLLIN) == 0) break;
        std::fill(requestRoom.begin(), requestRoom.end(), 0);
        auto* request = reinterpret_cast<seccomp_notif*>(requestRoom.data());
        if (::ioctl(listener, SECCOMP_IOCTL_NOTIF_RECV, request) != 0) continue;
        // The same call again right after its interruption is its repetition.
        const bool repeated =
            interruptedLast && request->data.nr == last.nr &&
            std::equal(std::begin(request->data.args), std::end(request->data.args), std::begin(last.args));
        std::fill(responseRoom.begin(), responseRoom.end(), 0);
        auto* response = reinterpret_cast<seccomp_notif_resp*>(responseRoom.data());
        response->id = request->id;
        if (repeated) {
          response->flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
          interruptedLast = false;
        } else {
          response->error = -EINTR;
          interruptedLast = true;
          ++interrupted[request->data.nr];
        }
        last = request->data;
        ::ioctl(listener, SECCOMP_IOCTL_NOTIF_SEND, response);
      }
      ::close(listener);
    });
  }

  void Wait() {
    if (thread_.joinable()) thread_.join();
  }

  std::map<int, int> interrupted;  // calls interrupted, by system call number

 private:
  int channel_[2];
  std::thread thread_;
};

// fsync, fdatasync, rename, unlink and flock each interrupted once at every
// call: the run repeats them and completes as if nothing had happened.
TEST(InterruptedCalls, AreRepeated) {
  if (TestingAnotherBuild()) GTEST_SKIP() << "Linux system calls";
  const Plain plain = PlainRuns(kDay1, kDay2);
  ScopedTempDir dir;
  WriteFile("KELDO.LOG", kDay1);
  ASSERT_EQ(RunVantomir(dir.path(), {}).status, 0);
  WriteFile("KELDO.LOG", kDay2);
  Interrupter interrupter;
  interrupter.Serve();
  ChildOptions options;
  options.setUp = [&interrupter] { interrupter.Install(); };

  const ProgramResult run = RunVantomirWith(dir.path(), {}, options);
  interrupter.Wait();

  ASSERT_NE(run.status, 124) << "no seccomp listener here";
  ExpectCompleted(run, kDay2, plain);
  for (int call : {SYS_fsync, SYS_fdatasync, SYS_rename, SYS_unlink, SYS_flock}) {
    EXPECT_GT(interrupter.interrupted[call], 0) << "system call " << call;
  }
}

#endif

}  // namespace
}  // namespace vantomir::testing
