// A run killed at any instant — the kills spread over the whole run and
// gathered around the commit — leaves the three history files, once the next
// run has recovered, all as before the run or all as merged; running the same
// log again until a run succeeds counts the day exactly once. The number of
// kills is VANTOMIR_KILLS (200 unless set).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "history/history_step.h"
#include "platform/file_system.h"
#include "support/test_support.h"

namespace vantomir {
namespace {

using testing::DosLines;
using testing::ReadFile;
using testing::RunVantomir;
using testing::ScopedTempDir;
using testing::WriteFile;

const char* const kKept[3] = {"ESTATS.DAT", "TINSTATS.DAT", "TONSTATS.DAT"};

// Under the sanitizers every run is several times slower; the plain build
// makes the full count.
#ifdef VANTOMIR_SANITIZED
constexpr int kDefaultKills = 40;
#else
constexpr int kDefaultKills = 200;
#endif

// A day with many keys, half of them already in the history, so that the
// merge and the report take long enough to be killed in the middle.
std::string BigDay(int rows) {
  std::vector<std::string> lines = {"BEGIN 12/14/1994 03:00:01 Keldo"};
  for (int i = 0; i < rows; ++i) {
    const std::string key = std::to_string(i % 2 == 0 ? i : rows * 10 + i);
    std::string echo = "+ ECHO      T" + key + " ";
    echo.resize(44, ' ');
    lines.push_back(echo + "   5" + std::string(8, ' ') + "   1");
    lines.push_back("   @ O=1:" + key + "/1.0 S=100b");
    lines.push_back(">  Packing     1:" + key + "/2 (50b)");
  }
  lines.push_back("END 12/20/1994 03:04:27 done");
  return DosLines(lines);
}

pid_t Start(const std::string& directory) {
  pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(directory.c_str()) != 0) ::_exit(127);
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::execl(VANTOMIR_BINARY, VANTOMIR_BINARY, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return pid;
}

using Files = std::vector<std::string>;

Files Snapshot() {
  Files files;
  for (const char* name : kKept) files.push_back(ReadFile(name));
  return files;
}

void Restore(const Files& files) {
  for (int i = 0; i < 3; ++i) WriteFile(kKept[i], files[i]);
  // Without its journal, so that each killed run merges the day once more.
  std::filesystem::remove("VANTOMIR.JNL");
}

long MicrosSince(std::chrono::steady_clock::time_point start) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count());
}

TEST(KillTest, TheHistoryIsAllOldOrAllNewAfterAKillAndTheDayCountsOnce) {
  ScopedTempDir dir;
  WriteFile("KELDO.LOG", BigDay(14000));
  // The history the killed runs start from: one earlier day of the same keys.
  ASSERT_EQ(RunVantomir(dir.path(), {}).status, 0);
  const Files before = Snapshot();
  Restore(before);
  ASSERT_EQ(RunVantomir(dir.path(), {}).status, 0);
  const Files after = Snapshot();
  ASSERT_NE(before, after);

  // How long a run takes, and when its journal appears: the commit point.
  Restore(before);
  const auto startTime = std::chrono::steady_clock::now();
  pid_t timed = Start(dir.path());
  long commitMicros = -1;
  for (int status = 0; ::waitpid(timed, &status, WNOHANG) == 0;) {
    if (commitMicros < 0 && std::filesystem::exists("VANTOMIR.JNL")) commitMicros = MicrosSince(startTime);
  }
  const long runMicros = MicrosSince(startTime);
  ASSERT_GT(commitMicros, 0);

  const char* wanted = std::getenv("VANTOMIR_KILLS");
  const int kills = wanted != nullptr ? std::atoi(wanted) : kDefaultKills;
  std::mt19937 random(12345);
  int sawOld = 0, sawNew = 0, damaged = 0, reruns = 0, midCommit = 0;
  for (int k = 0; k < kills; ++k) {
    SCOPED_TRACE("kill " + std::to_string(k));
    Restore(before);
    pid_t pid = Start(dir.path());
    if (k % 2 == 0) {
      std::this_thread::sleep_for(std::chrono::microseconds(random() % static_cast<unsigned>(runMicros + 1)));
    } else {
      // Every other kill gathered around the commit, however busy the
      // machine: within 3 ms after the run starts writing the new versions.
      const auto start = std::chrono::steady_clock::now();
      while (!std::filesystem::exists("VANTOMIR.JNL.tmp") && !std::filesystem::exists("VANTOMIR.JNL") &&
             MicrosSince(start) < 20 * runMicros) {
      }
      std::this_thread::sleep_for(std::chrono::microseconds(random() % 3001));
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Each file on its own is whole, whatever the instant.
    for (int i = 0; i < 3; ++i) {
      const std::string now = ReadFile(kKept[i]);
      if (now != before[i] && now != after[i]) {
        ++damaged;
        ADD_FAILURE() << kKept[i] << " is neither old nor new";
      }
    }
    // Killed between writing the new versions and renaming the last of them.
    for (const char* name : kKept) {
      if (std::filesystem::exists(std::string(name) + ".tmp")) {
        ++midCommit;
        break;
      }
    }
    // Once the next run has recovered, the three are one history.
    OpenHistory(HostFileSystem());
    const Files recovered = Snapshot();
    if (recovered == before) {
      ++sawOld;
    } else if (recovered == after) {
      ++sawNew;
    } else {
      ++damaged;
      ADD_FAILURE() << "the three files are neither all old nor all new";
    }
    for (const auto& entry : std::filesystem::directory_iterator(".")) EXPECT_NE(entry.path().extension(), ".tmp");
    // Run again until a run succeeds, and once more: the day counts once.
    for (int tries = 0; tries < 3 && RunVantomir(dir.path(), {}).status != 0; ++tries) ++reruns;
    ASSERT_EQ(RunVantomir(dir.path(), {}).status, 0);
    EXPECT_EQ(Snapshot(), after);
  }
  EXPECT_EQ(damaged, 0);
  // The kills reach both sides of the commit.
  EXPECT_GT(sawOld, 0);
  EXPECT_GT(sawNew, 0);
  std::printf(
      "kills %d (run %ld us, commit at %ld us), %d amid the commit: history old %d, new %d, damaged %d; "
      "failed re-runs %d\n",
      kills, runMicros, commitMicros, midCommit, sawOld, sawNew, damaged, reruns);
}

}  // namespace
}  // namespace vantomir
