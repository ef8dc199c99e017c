// Whole runs of the program on small logs, compared byte for byte with the
// report that the box layouts call for. Every run uses NOTOTALS, so that the
// report holds the heading lines, the "TODAY'S" part and the closing lines.
// Each expected report was put together piece by piece from the box layouts,
// never taken from a run.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "control/run_sequence.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "support/test_support.h"

namespace vantomir {
namespace {

using testing::ReadFile;
using testing::RunVantomir;
using testing::ScopedTempDir;
using testing::WriteFile;

std::string Golden(const std::string& name) { return std::string(VANTOMIR_TEST_DATA) + "/golden/" + name; }

std::vector<std::string> SplitDosLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start) + "<no CR LF>");
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// Control and box bytes as \xNN, so that a failure message shows every blank.
std::string Visible(const std::string& line) {
  static const char* hex = "0123456789ABCDEF";
  std::string out = "\"";
  for (unsigned char c : line) {
    if (c < 32 || c >= 127) {
      out += "\\x";
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out + "\" (" + std::to_string(line.size()) + ")";
}

::testing::AssertionResult SameReport(const std::string& expected, const std::string& actual) {
  if (expected == actual) return ::testing::AssertionSuccess();
  const std::vector<std::string> want = SplitDosLines(expected);
  const std::vector<std::string> got = SplitDosLines(actual);
  for (std::size_t i = 0; i < want.size() || i < got.size(); ++i) {
    const std::string w = i < want.size() ? Visible(want[i]) : "<none>";
    const std::string g = i < got.size() ? Visible(got[i]) : "<none>";
    if (w != g) {
      return ::testing::AssertionFailure() << "first difference in line " << i + 1 << " of " << want.size()
                                           << "\n  expected: " << w << "\n  actual:   " << g;
    }
  }
  return ::testing::AssertionFailure() << "reports differ outside their lines";
}

bool IsBoxLine(const std::string& line) {
  if (line.empty()) return false;
  switch (static_cast<unsigned char>(line[0])) {
    case 0xC9:
    case 0xCC:
    case 0xC7:
    case 0xC8:
    case 0xBA:
      return true;
    default:
      return false;
  }
}

struct GoldenCase {
  const char* name;
  const char* log;  // directory under golden/ that holds KELDO.LOG
  std::vector<std::string> arguments;
  const char* report;  // expected report in the same directory
};

void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.name; }

class GoldenReport : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenReport, MatchesByteForByte) {
  const GoldenCase& c = GetParam();
  const std::string dir = std::string(c.log) + "/";
  const std::string expected = ReadFile(Golden(dir + c.report));
  ASSERT_FALSE(expected.empty());

  ScopedTempDir temp;
  WriteFile("KELDO.LOG", ReadFile(Golden(dir + "KELDO.LOG")));
  const testing::ProgramResult result = RunVantomir(temp.path(), c.arguments);
  ASSERT_EQ(result.status, 0) << result.output;
  const std::string report = ReadFile("KELDO.RPT");

  EXPECT_TRUE(SameReport(expected, report));
  // Box lines are 79 characters unless a value overflowed its field.
  for (const std::string& line : SplitDosLines(report)) {
    if (!IsBoxLine(line)) continue;
    if (line.find('%') == std::string::npos) {
      EXPECT_EQ(line.size(), 79u) << Visible(line);
    } else {
      EXPECT_GT(line.size(), 79u) << Visible(line);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Logs, GoldenReport,
    ::testing::Values(
        // Every box of the "TODAY'S" part: sort order, **NETMAIL**, a high
        // byte in a tag, zero rows, event lines of 0, 77 and 100 characters,
        // control bytes copied unchanged.
        GoldenCase{"AllSections", "daily", {"ALL", "NOTOTALS"}, "ALL_NOTOTALS.RPT"},
        GoldenCase{"EchoOnly", "daily", {"echo", "nototals"}, "ECHO_NOTOTALS.RPT"},
        // The AREAFIX box follows the outbound box directly.
        GoldenCase{"OutboundAndAreafix", "daily", {"OUTBOUND", "AREAFIX", "NOTOTALS"}, "OUTBOUND_AREAFIX_NOTOTALS.RPT"},
        GoldenCase{"InboundAndThreeEventBoxes",
                   "daily",
                   {"INBOUND", "ERRORS", "FORWARD", "REMAP", "NOTOTALS"},
                   "INBOUND_ERRORS_FORWARD_REMAP_NOTOTALS.RPT"},
        // Daily part on, every section off: only heading and closing lines.
        GoldenCase{"NoSectionNamed", "daily", {"NOTOTALS"}, "HEADER_ONLY.RPT"},
        GoldenCase{"DailyOff", "daily", {"ALL", "NODAILY", "NOTOTALS"}, "HEADER_ONLY.RPT"},
        // Empty tables give the seven-line echo box, empty side files
        // four-line event boxes; the heading shows a short line that holds
        // "BEGIN" after other text.
        GoldenCase{"EmptyTables", "empty", {"ALL", "NOTOTALS"}, "ALL_NOTOTALS.RPT"},
        // No BEGIN line: no heading lines, an END text of nothing.
        GoldenCase{"NoBeginLine", "nobegin", {"ECHO", "NOTOTALS"}, "ECHO_NOTOTALS.RPT"},
        // Counts that widen their lines, keys cut to their fields, totals
        // summed in single precision.
        GoldenCase{
            "Overflow", "overflow", {"ECHO", "INBOUND", "OUTBOUND", "NOTOTALS"}, "ECHO_INBOUND_OUTBOUND_NOTOTALS.RPT"}),
    [](const ::testing::TestParamInfo<GoldenCase>& info) { return std::string(info.param.name); });

// Plain screen text with every colour change written into it as {fg/bg}.
class ColourMarkingConsole : public Console {
 public:
  void Write(std::string_view text) override { text_.append(text); }
  void WriteLogText(std::string_view bytes) override { text_.append(bytes); }
  void LineEnd() override { text_.push_back('\n'); }
  void Alert(std::string_view) override {}
  void SetColours(int foreground, int background) override {
    text_ += "{" + std::to_string(foreground) + "/" + std::to_string(background) + "}";
  }
  void SetBorder(int) override {}
  void Clear() override {}
  void WaitKey() override {}
  void Flush() override {}
  void Restore() override {}
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

TEST(TodaysReportScreen, DailyOffStillShowsBothStageMessagesInWhiteOnBlue) {
  ScopedTempDir temp;
  WriteFile("KELDO.LOG", ReadFile(Golden("daily/KELDO.LOG")));
  ColourMarkingConsole screen;
  ASSERT_EQ(RunProgram(HostFileSystem(), screen, {"ALL", "NODAILY", "NOTOTALS"}), 0);
  // The last progress mark ("p" on red) is followed by the switch back.
  const std::string stages =
      "{15/4}p{15/1} \n \n                --- Sorting Stats, Writing Current Statistics --- \n"
      " \n                ---    Writing Report of Current Statistics   --- \n";
  EXPECT_NE(screen.text().find(stages), std::string::npos) << screen.text();
}

}  // namespace
}  // namespace vantomir
