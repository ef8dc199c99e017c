// The export's forms of numbers, and its output handed to the console a
// buffer at a time, never whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>

#include "control/run_sequence.h"
#include "export/export_out.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "support/record_bytes.h"
#include "support/test_support.h"

namespace vantomir {
namespace {

template <typename Real>
std::string Digits(Real value) {
  char digits[kNumberRoom];
  return std::string(digits, NumberDigits(value, digits));
}

TEST(ExportNumbers, WholeNumbersInDigitsOthersInTheShortestFormOfTheirType) {
  EXPECT_EQ(Digits(100000.0), "100000");
  EXPECT_EQ(Digits(-5.0), "-5");
  EXPECT_EQ(Digits(-0.0), "-0");
  EXPECT_EQ(Digits(0.0f), "0");
  EXPECT_EQ(Digits(999999999999999.0), "999999999999999");
  EXPECT_EQ(Digits(1e15), "1e+15");
  EXPECT_EQ(Digits(16777217.0), "16777217");
  EXPECT_EQ(Digits(16777217.0f), "16777216");
  EXPECT_EQ(Digits(0.1f), "0.1");
  EXPECT_EQ(Digits(static_cast<double>(0.1f)), "0.10000000149011612");
  EXPECT_EQ(Digits(-2.5), "-2.5");
  EXPECT_EQ(Digits(3e38f), "3e+38");
  EXPECT_EQ(Digits(std::numeric_limits<double>::max()), "1.7976931348623157e+308");
  EXPECT_EQ(Digits(33333.332f), "33333.332");
}

// Keeps the largest piece it was handed.
class PieceConsole : public RecordingConsole {
 public:
  void Write(std::string_view text) override {
    largest = std::max(largest, text.size());
    RecordingConsole::Write(text);
  }
  std::size_t largest = 0;
};

TEST(ExportStream, TheOutputGoesOutInPiecesOfABufferAtMost) {
  testing::ScopedTempDir dir;
  std::string estats = testing::HeaderRecord(12, 14, 1994);
  for (int i = 0; i < 50000; ++i) estats += testing::EchoKept("AREA." + std::to_string(i), 1, 0, 713);
  testing::WriteFile("ESTATS.DAT", estats);
  for (const char* format : {"--export=csv", "--export=json"}) {
    PieceConsole screen;
    ASSERT_EQ(RunProgram(HostFileSystem(), screen, {format}), 0) << screen.alerts();
    EXPECT_GT(screen.text().size(), 1u << 20) << format;
    EXPECT_LE(screen.largest, 1u << 16) << format;
    EXPECT_NE(screen.text().find("AREA.49999"), std::string::npos) << format;
  }
}

}  // namespace
}  // namespace vantomir
