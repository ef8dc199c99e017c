// The log's texts on the screen in the run's code page, on the process's own
// console and on the one the tests record.
#include "platform/console.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <string>

namespace vantomir {
namespace {

// What the process's console writes to standard output, caught in a pipe.
std::string HostScreen(CodePage page, const std::string& bytes) {
  std::fflush(stdout);
  int ends[2];
  if (::pipe(ends) != 0) throw std::runtime_error("pipe failed");
  const int saved = ::dup(STDOUT_FILENO);
  ::dup2(ends[1], STDOUT_FILENO);
  ::close(ends[1]);
  Console& screen = HostConsole();
  screen.SetCodePage(page);
  screen.WriteLogText(bytes);
  screen.Flush();
  screen.SetCodePage(CodePage::kCp437);
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  std::string shown;
  char buffer[4096];
  for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;) shown.append(buffer, static_cast<std::size_t>(n));
  ::close(ends[0]);
  return shown;
}

struct LogTextCase {
  const char* name;
  CodePage page;
  std::string bytes;
  std::string shown;
};

class LogText : public ::testing::TestWithParam<LogTextCase> {};

TEST_P(LogText, ShowsInTheRunsCodePage) {
  const LogTextCase& c = GetParam();
  RecordingConsole recorded;
  recorded.SetCodePage(c.page);
  recorded.WriteLogText(c.bytes);
  EXPECT_EQ(recorded.text(), c.shown);
  EXPECT_EQ(HostScreen(c.page, c.bytes), c.shown);
}

// An echo tag of the Russian nets, RU.ФИДОНЕТ in code page 866.
const std::string kTag = "RU.\x94\x88\x84\x8E\x8D\x85\x92";

INSTANTIATE_TEST_SUITE_P(
    Console, LogText,
    ::testing::Values(LogTextCase{"Cp437ByDefault", CodePage::kCp437, kTag, "RU.öêäÄìàÆ"},
                      LogTextCase{"Cp866Tag", CodePage::kCp866, kTag, "RU.ФИДОНЕТ"},
                      LogTextCase{"Cp866SmallLetters", CodePage::kCp866, "\xAF\xE0\xA8\xA2\xA5\xE2 \xF1\xA6",
                                  "привет ёж"},
                      // No control byte reaches the terminal in either.
                      LogTextCase{"Cp866Controls", CodePage::kCp866, std::string("\x1b[2J\0\x07\x7f", 7), "←[2J •⌂"}),
    [](const ::testing::TestParamInfo<LogTextCase>& info) { return std::string(info.param.name); });

TEST(Console, StartsInCodePage437) {
  RecordingConsole screen;
  EXPECT_EQ(screen.codePage(), CodePage::kCp437);
  screen.WriteLogText("\x9A\xE1");
  EXPECT_EQ(screen.text(), "Üß");
}

}  // namespace
}  // namespace vantomir
