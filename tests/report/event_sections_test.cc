#include "report/event_sections.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/boxes.h"
#include "support/test_support.h"

namespace vantomir {
namespace {

// The event lines of a side file come out framed as every box line is: the
// text cut or filled with blanks to the inner width, an empty line a frame
// of blanks; the kept lines are the texts as the side file holds them.
TEST(EventSection, FramesEachLineAsABoxLine) {
  testing::ScopedTempDir dir;
  FileSystem& fs = HostFileSystem();
  std::vector<std::string> lines;
  for (const std::size_t size : {0, 1, 76, 77, 78, 200}) {
    std::string line;
    for (std::size_t i = 0; i < size; ++i) line += static_cast<char>('a' + i % 26);
    lines.push_back(line);
  }
  OutFile side;
  side.Create(fs, "SIDE.ERR");
  for (const std::string& line : lines) side.WriteLine(line);

  OutFile report;
  report.Create(fs, "REPORT.RPT");
  EventLines kept;
  WriteEventSection(report, fs, "title", side, "SIDE.ERR", &kept);
  report.Close();

  OutFile expected;
  expected.Hold(0);
  WriteBlankLine(expected);
  WriteTopBorder(expected);
  WriteFramedLine(expected, InnerLine().Blanks(23).Text("title").Blanks(23).str());
  WriteDoubleRule(expected);
  for (const std::string& line : lines) WriteFramedLine(expected, InnerLine().Field(kInnerWidth, line).str());
  WriteBottomBorder(expected);
  EXPECT_EQ(testing::ReadFile("REPORT.RPT"), expected.Held());
  EXPECT_EQ(kept.lines, lines);
  EXPECT_EQ(kept.more, 0u);
}

}  // namespace
}  // namespace vantomir
