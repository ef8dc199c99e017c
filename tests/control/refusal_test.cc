// Command lines the program refuses before it touches any file: an option
// that is none, and a page that would land on one of the run's own files or
// on something that is no file. Each ends with status 2 and one line on
// standard error, and leaves every file of the directory byte for byte.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/log_lines.h"
#include "support/test_support.h"

namespace vantomir::testing {
namespace {

namespace fs = std::filesystem;

// A directory as a day's run leaves it, with the work files of a failed run
// and the leftovers of a killed one too, and the next day's log in place.
void MakeHistory() {
  WriteFile("KELDO.LOG", Day("12/14/1994", {Echo("FIDONEWS", 3, 1), PacketIn("250/1", 100)}));
  ASSERT_EQ(RunVantomir(".", {}).status, 0);
  for (const char* work : {"KELDO.ERR", "FORWARD.ERR", "REMAP.ERR", "AF.ERR", "CESTATS.DAT", "CINSTATS.DAT",
                           "CONSTATS.DAT", "ESTATS.DAT.tmp", "VANTOMIR.JNL.tmp"}) {
    WriteFile(work, std::string("left by an earlier run: ") + work);
  }
  WriteFile("KELDO.LOG", Day("12/15/1994", {Echo("FIDONEWS", 2, 0)}));
}

struct Refusal {
  std::vector<std::string> arguments;
  std::string error;  // the line on standard error, without "vantomir: "
};

void ExpectRefused(const Refusal& r, const ChildOptions& options = {}) {
  const auto before = DirectoryTree();
  const ProgramResult run = RunVantomirWith(".", r.arguments, options);
  EXPECT_EQ(run.status, 2) << r.arguments.back();
  EXPECT_EQ(run.errors, "vantomir: " + r.error + "\n");
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(DirectoryTree(), before) << r.arguments.back();
}

const std::string kOwn = ", a file of Vantomir's own in this directory";

TEST(Refused, APageOnAnyOwnFile) {
  ScopedTempDir dir;
  MakeHistory();
  const char* own[] = {"KELDO.LOG",     "KELDO.RPT",        "KELDO.ERR",        "FORWARD.ERR",  "REMAP.ERR",
                       "AF.ERR",        "CESTATS.DAT",      "CINSTATS.DAT",     "CONSTATS.DAT", "ESTATS.DAT",
                       "TINSTATS.DAT",  "TONSTATS.DAT",     "VANTOMIR.JNL",     "VANTOMIR.DAY", "ESTATS.DAT.tmp",
                       "KELDO.RPT.tmp", "VANTOMIR.JNL.tmp", "TONSTATS.DAT.tmp", "vantomir.ini"};
  for (const std::string name : own) {
    ExpectRefused({{"--html=" + name}, "--html=" + name + ": it would replace " + name + kOwn});
  }
  // The same files by other roads: a dot, a detour, the whole path, a link
  // to the file or to the directory.
  fs::create_directory("www");
  fs::create_symlink("../ESTATS.DAT", "www/index.html");
  fs::create_symlink(".", "here");
  const std::string whole = fs::current_path().string() + "/TINSTATS.DAT";
  const Refusal roads[] = {
      {{"--html=./VANTOMIR.JNL"}, "--html=./VANTOMIR.JNL: it would replace VANTOMIR.JNL" + kOwn},
      {{"--html=www/../KELDO.LOG"}, "--html=www/../KELDO.LOG: it would replace KELDO.LOG" + kOwn},
      {{"--html=" + whole}, "--html=" + whole + ": it would replace TINSTATS.DAT" + kOwn},
      {{"echo", "--html=www/index.html"}, "--html=www/index.html: it would replace ESTATS.DAT" + kOwn},
      {{"--html=here/VANTOMIR.DAY"}, "--html=here/VANTOMIR.DAY: it would replace VANTOMIR.DAY" + kOwn},
  };
  for (const Refusal& r : roads) ExpectRefused(r);
  if (TestingAnotherBuild()) {
    // Windows names ignore letter case.
    ExpectRefused({{"--html=estats.dat"}, "--html=estats.dat: it would replace ESTATS.DAT" + kOwn});
  }
}

// A file of another node's history, or any file that bears an own name,
// wherever it is and in any letter case: refused, that history untouched.
TEST(Refused, APageUnderAnOwnNameInAnyDirectory) {
  ScopedTempDir dir;
  MakeHistory();
  fs::create_directory("nodeA");
  for (const char* own : {"ESTATS.DAT", "TINSTATS.DAT", "VANTOMIR.JNL", "VANTOMIR.DAY", "KELDO.LOG"}) {
    fs::copy_file(own, std::string("nodeA/") + own);
  }
  fs::create_directory("www");
  fs::create_symlink("../nodeA/TINSTATS.DAT", "www/index.html");
  const std::string named = ", a file of Vantomir's own, which no output takes in any directory";
  const Refusal refusals[] = {
      {{"--html=nodeA/ESTATS.DAT"}, "--html=nodeA/ESTATS.DAT: it bears the name of ESTATS.DAT" + named},
      {{"--html=nodeA/estats.dat"}, "--html=nodeA/estats.dat: it bears the name of ESTATS.DAT" + named},
      {{"--html=www/vantomir.day"}, "--html=www/vantomir.day: it bears the name of VANTOMIR.DAY" + named},
      {{"--html=nodeA/Keldo.Log."}, "--html=nodeA/Keldo.Log.: it bears the name of KELDO.LOG" + named},
      {{"--html=www/VANTOMIR.JNL.tmp"}, "--html=www/VANTOMIR.JNL.tmp: it bears the name of VANTOMIR.JNL.tmp" + named},
      {{"--html=www/index.html"}, "--html=www/index.html: it bears the name of TINSTATS.DAT" + named},
      {{"--html=/tmp/VANTOMIR.INI"}, "--html=/tmp/VANTOMIR.INI: it bears the name of vantomir.ini" + named},
      {{"--html=nodeA/vantomir.pst"}, "--html=nodeA/vantomir.pst: it bears the name of VANTOMIR.PST" + named},
  };
  for (const Refusal& r : refusals) ExpectRefused(r);
}

// A history file that is a link is written at its target, and its new
// version goes beside the target: both are the run's own.
TEST(Refused, APageOnTheTargetOfALinkedHistoryFile) {
  if (TestingAnotherBuild()) GTEST_SKIP() << "POSIX links";
  ScopedTempDir dir;
  MakeHistory();
  fs::create_directory("volume");
  fs::rename("TONSTATS.DAT", "volume/outbound.dat");
  fs::create_symlink("volume/outbound.dat", "TONSTATS.DAT");
  ExpectRefused({{"--html=volume/outbound.dat"}, "--html=volume/outbound.dat: it would replace TONSTATS.DAT" + kOwn});
  ExpectRefused(
      {{"--html=volume/outbound.dat.tmp"}, "--html=volume/outbound.dat.tmp: it would replace TONSTATS.DAT.tmp" + kOwn});
}

TEST(Refused, APageOnWhatIsNoFileOrWhereNoFileCanGo) {
  if (TestingAnotherBuild()) GTEST_SKIP() << "POSIX devices and FIFOs";
  ScopedTempDir dir;
  MakeHistory();
  fs::create_directory("www");
  ASSERT_EQ(::mkfifo("pipe.html", 0644), 0);
  fs::create_symlink("gone.html", "dangling.html");
  const Refusal refusals[] = {
      {{"--html=www"}, "--html=www: it is a directory"},
      {{"--html=."}, "--html=.: it is a directory"},
      {{"--html=/dev/null"}, "--html=/dev/null: it is not a regular file (a device, a FIFO or a socket)"},
      {{"--html=pipe.html"}, "--html=pipe.html: it is not a regular file (a device, a FIFO or a socket)"},
      {{"--html=dangling.html"}, "--html=dangling.html: it is a symbolic link that leads to nothing"},
      {{"--html=nodir/page.html"}, "--html=nodir/page.html: its directory nodir does not exist"},
      {{"--html=KELDO.LOG/page.html"}, "--html=KELDO.LOG/page.html: its directory KELDO.LOG does not exist"},
  };
  for (const Refusal& r : refusals) ExpectRefused(r);
}

// As root every directory is writable, so the run is made as nobody there.
TEST(Refused, APageInADirectoryThatCannotBeWritten) {
  if (TestingAnotherBuild()) GTEST_SKIP() << "POSIX permissions";
  ScopedTempDir dir;
  MakeHistory();
  fs::create_directory("www");
  ASSERT_EQ(::chmod("www", 0555), 0);
  ChildOptions options;
  if (::geteuid() == 0) {
    constexpr uid_t kNobody = 65534;
    ASSERT_EQ(::chmod(".", 0755), 0);
    options.anyUser = true;
    options.setUp = [] {
      if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(125);
    };
  }
  ExpectRefused({{"--html=www/index.html"}, "--html=www/index.html: its directory www is not writable"}, options);
}

// The site's directory must be one the run may write to, and no page of the
// site's names in it may stand for an own file or be no file.
TEST(Refused, ASiteWhereNoPageCanGo) {
  if (TestingAnotherBuild()) GTEST_SKIP() << "POSIX links and FIFOs";
  ScopedTempDir dir;
  MakeHistory();
  WriteFile("notes.txt", "not a directory");
  fs::create_directories("www/1994.html");
  fs::create_directories("links");
  fs::create_symlink("../ESTATS.DAT", "links/1994-12.html");
  fs::create_directories("fifo");
  ASSERT_EQ(::mkfifo("fifo/index.html", 0600), 0);
  // The log a run reads, named as the site's index.
  fs::create_directories("site");
  WriteFile("site/index.html", ReadFile("KELDO.LOG"));
  for (const Refusal& r : std::vector<Refusal>{
           {{"--site=site", "--log=site/index.html"},
            "--site=site: index.html: it would replace site/index.html, the log the run reads"},
           {{"--site=./site/", "--log=site/index.html"},
            "--site=./site/: index.html: it would replace site/index.html, the log the run reads"},
           {{"--site=nowhere"}, "--site=nowhere: it does not exist"},
           {{"--site=notes.txt"}, "--site=notes.txt: it is not a directory"},
           {{"--site=www", "--title=Node"}, "--site=www: 1994.html: it is a directory"},
           {{"--site=links"}, "--site=links: 1994-12.html: it would replace ESTATS.DAT" + kOwn},
           {{"--site=fifo"}, "--site=fifo: index.html: it is not a regular file (a device, a FIFO or a socket)"},
           {{"--site="}, "--site needs the site's directory: --site=DIR (see \"man vantomir\" for the options)"},
           {{"--site=www", "--days=7"},
            "--days chooses a period for --export, --html, --summary or --post (see \"man vantomir\" for the options)"},
           {{"--summary=stats.txt", "--site=www"},
            "--site is a run's site of the log, --summary and --post read the history alone: give them in two runs"},
       }) {
    ExpectRefused(r);
  }
}

TEST(Refused, WordsThatLookLikeOptionsButAreNone) {
  ScopedTempDir dir;
  MakeHistory();
  const std::string see = " (see \"man vantomir\" for the options)";
  const Refusal refusals[] = {
      {{"--dry-run"}, "unknown option --dry-run" + see},
      {{"--Export=jsn"}, "--export takes csv or json: --Export=jsn" + see},
      {{"--export=CVS"}, "--export takes csv or json: --export=CVS" + see},
      {{"--exports=csv"}, "unknown option --exports=csv" + see},
      {{"ECHO", "--nototals"}, "unknown option --nototals" + see},
      {{"--verbose"}, "unknown option --verbose" + see},
      {{"--quiet", "ALL"}, "unknown option --quiet" + see},
      {{"--hmtl=page.html"}, "unknown option --hmtl=page.html" + see},
      {{"--html"}, "--html needs the page's file name: --html=FILE" + see},
      {{"--shwo"}, "unknown option --shwo" + see},
      {{"--show=all"}, "--show takes no value: --show=all" + see},
      {{"--versoin"}, "unknown option --versoin" + see},
  };
  for (const Refusal& r : refusals) ExpectRefused(r);
  // Option names and the export's values in any case work: the export runs.
  const ProgramResult exported = RunVantomir(".", {"--EXPORT=CSV"});
  EXPECT_EQ(exported.status, 0) << exported.errors;
  EXPECT_TRUE(exported.output.starts_with("firstReportingDay,")) << exported.output;
}

}  // namespace
}  // namespace vantomir::testing
