// A run killed at any instant leaves each kept file exactly as before the run
// or exactly as merged, and the next run works normally. The number of kills
// is VANTOMIR_KILLS (200 unless set).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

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

TEST(KillTest, EveryKeptFileIsOldOrNewAfterAKill) {
  ScopedTempDir dir;
  const std::string day = BigDay(14000);
  // The history the killed runs start from: one earlier day of the same keys.
  WriteFile("KELDO.LOG", day);
  ASSERT_EQ(RunVantomir(dir.path(), {}).status, 0);
  std::string before[3];
  for (int i = 0; i < 3; ++i) before[i] = ReadFile(kKept[i]);
  ASSERT_EQ(RunVantomir(dir.path(), {}).status, 0);
  std::string after[3];
  for (int i = 0; i < 3; ++i) after[i] = ReadFile(kKept[i]);

  const auto startTime = std::chrono::steady_clock::now();
  for (int i = 0; i < 3; ++i) WriteFile(kKept[i], before[i]);
  ASSERT_EQ(RunVantomir(dir.path(), {}).status, 0);
  const auto runTime = std::chrono::steady_clock::now() - startTime;
  const long runMicros = std::chrono::duration_cast<std::chrono::microseconds>(runTime).count();

  const char* wanted = std::getenv("VANTOMIR_KILLS");
  const int kills = wanted != nullptr ? std::atoi(wanted) : kDefaultKills;
  std::mt19937 random(12345);
  int sawOld = 0, sawNew = 0, damaged = 0;
  for (int k = 0; k < kills; ++k) {
    for (int i = 0; i < 3; ++i) WriteFile(kKept[i], before[i]);
    pid_t pid = Start(dir.path());
    std::this_thread::sleep_for(std::chrono::microseconds(random() % static_cast<unsigned>(runMicros + 1)));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    for (int i = 0; i < 3; ++i) {
      const std::string now = ReadFile(kKept[i]);
      if (now == before[i]) {
        ++sawOld;
      } else if (now == after[i]) {
        ++sawNew;
      } else {
        ++damaged;
        ADD_FAILURE() << kKept[i] << " is neither old nor new after kill " << k;
      }
    }
    // The next run starts over cleanly: no leftover is in its way.
    ASSERT_EQ(RunVantomir(dir.path(), {}).status, 0) << "after kill " << k;
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
      EXPECT_NE(entry.path().extension(), ".tmp") << "after kill " << k;
    }
  }
  EXPECT_EQ(damaged, 0);
  // The kills are spread over the run: some before and some after the merge.
  EXPECT_GT(sawOld, 0);
  EXPECT_GT(sawNew, 0);
  std::printf("kills %d: kept files found old %d, new %d, damaged %d\n", kills, sawOld, sawNew, damaged);
}

}  // namespace
}  // namespace vantomir
