// Damaged history files never crash the program: a kept file truncated at
// any length, or with any byte changed, is read as its records say (missing
// bytes as zeros), and a number that is not finite or does not fit single
// precision ends the run with code 6 before any kept file changes.
#include <gtest/gtest.h>

#include <string>

#include "control/run_sequence.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "support/test_support.h"

namespace vantomir {
namespace {

using testing::DosLines;
using testing::ReadFile;
using testing::ScopedTempDir;
using testing::WriteFile;

const char* const kKept[3] = {"ESTATS.DAT", "TINSTATS.DAT", "TONSTATS.DAT"};

const std::string kDay = DosLines({"BEGIN 12/14/1994 03:00:01 Keldo", "+ ECHO      AAA" + std::string(29, ' ') + "   5",
                                   "+ ECHO      BBB" + std::string(29, ' ') + "   7", "   @ O=2:250/1.0 S=100b",
                                   "&  Unpacking from 2:250/3; 2048b", ">  Packing     2:250/2 (512b)",
                                   ">  Packing     2:250/9 (16b)", "END 12/16/1994 03:04:27 toss done"});

class DamageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Two days make a history of a few records in each file.
    WriteFile("KELDO.LOG", kDay);
    for (int day = 0; day < 2; ++day) ASSERT_EQ(Run(), 0);
    for (int i = 0; i < 3; ++i) history_[i] = ReadFile(kKept[i]);
  }

  int Run() {
    RecordingConsole screen;
    int status = RunProgram(HostFileSystem(), screen, {});
    screen_ = screen.text();
    return status;
  }

  // Runs with file `which` replaced by `damaged` (the others intact) and
  // checks the outcome: a normal end, or code 6 with nothing changed.
  void RunDamaged(int which, const std::string& damaged, const std::string& what) {
    for (int i = 0; i < 3; ++i) WriteFile(kKept[i], i == which ? damaged : history_[i]);
    WriteFile("KELDO.LOG", kDay);
    const int status = Run();
    if (status == 0) return;
    ASSERT_EQ(status, 1) << what;
    EXPECT_NE(screen_.find(" An error of type  6  in module"), std::string::npos) << what << "\n" << screen_;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ReadFile(kKept[i]), i == which ? damaged : history_[i]) << what;
  }

  ScopedTempDir dir_;
  std::string history_[3];
  std::string screen_;
};

TEST_F(DamageTest, TruncatedAtEveryLength) {
  for (int which = 0; which < 3; ++which) {
    for (std::size_t length = 0; length <= history_[which].size(); ++length) {
      RunDamaged(which, history_[which].substr(0, length),
                 std::string(kKept[which]) + " cut to " + std::to_string(length));
    }
  }
}

TEST_F(DamageTest, EveryByteChanged) {
  int failures = 0;
  for (int which = 0; which < 3; ++which) {
    for (std::size_t at = 0; at < history_[which].size(); ++at) {
      // 0xFF in the high byte of a float or double makes it NaN or infinite.
      for (unsigned char value : {0x00, 0x7F, 0xFF}) {
        std::string damaged = history_[which];
        damaged[at] = static_cast<char>(value);
        RunDamaged(which, damaged, std::string(kKept[which]) + " byte " + std::to_string(at));
        failures += screen_.find(" An error of type ") != std::string::npos;
      }
    }
  }
  // Some of the changes hit a number and must have been refused.
  EXPECT_GT(failures, 0);
}

}  // namespace
}  // namespace vantomir
