// A damaged day series, as a sysop meets it: every byte of a three-day
// series changed in turn, and the series cut at every length. The run, its
// page and the export lose the damaged day and no sound one, say so in one
// line, and never cut or rewrite the file; nor does the start without a
// journal that applies.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "control/run_sequence.h"
#include "history/day_series.h"
#include "history/history_step.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "support/log_lines.h"
#include "support/page_tables.h"
#include "support/test_support.h"

namespace vantomir {
namespace {

using testing::Count;
using testing::Day;
using testing::Echo;
using testing::PacketIn;
using testing::PacketOut;
using testing::ReadFile;
using testing::ScopedTempDir;
using testing::WriteFile;

const std::string kLine = " VANTOMIR.DAY is damaged: 1 day of the day series is lost";
const char* const kKept[] = {"ESTATS.DAT", "TINSTATS.DAT", "TONSTATS.DAT", "VANTOMIR.JNL"};

class SeriesDamageRun : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string days[] = {
        Day("12/14/1994", {Echo("FIDONEWS", 12, 3), PacketIn("250/1", 100), PacketOut("2:250/2", 512)}),
        Day("12/15/1994", {Echo("COOKING", 2, 0), PacketOut("2:250/2", 9)}),
        Day("12/16/1994", {Echo("FIDONEWS", 1, 0), PacketIn("250/4", 70)})};
    for (const std::string& day : days) {
      log_ += day;
      WriteFile("KELDO.LOG", log_);
      ASSERT_EQ(Run({"--html=page.html"}), 0);
    }
    ASSERT_EQ(screen_.alerts(), "");
    dotsPerDay_ = Count(ReadFile("page.html"), "<circle") / 3;
    ASSERT_GT(dotsPerDay_, 0u);
    for (const char* name : kKept) kept_[name] = ReadFile(name);
    series_ = ReadFile(kSeriesName);
    ends_.push_back(0);
    for (const SeriesDay& day : DecodeSeries(series_)) ends_.push_back(ends_.back() + EncodeSeriesDay(day).size());
    ASSERT_EQ(ends_.size(), 4u);
    ASSERT_EQ(ends_.back(), series_.size());
  }

  int Run(const std::vector<std::string>& arguments) {
    screen_ = RecordingConsole();
    return RunProgram(HostFileSystem(), screen_, arguments);
  }

  // The history as it was, `damaged` in place of the series: a run of the
  // same log, which adds nothing and writes the page, and the export each
  // show `sound` days and one lost; then the start without the journal,
  // which loses `lostWithoutJournal` days.
  void Check(const std::string& damaged, std::size_t sound, std::size_t lostWithoutJournal, const std::string& what) {
    SCOPED_TRACE(what);
    for (const auto& [name, bytes] : kept_) WriteFile(name, bytes);
    WriteFile(kSeriesName, damaged);
    ASSERT_EQ(Run({"--html=page.html"}), 0);
    EXPECT_EQ(screen_.alerts(), kLine + "\n");
    EXPECT_EQ(Count(screen_.text(), kLine), 1u);
    EXPECT_EQ(Count(ReadFile("page.html"), "<circle"), sound * dotsPerDay_);
    EXPECT_EQ(ReadFile(kSeriesName), damaged);

    ASSERT_EQ(Run({"--export=json"}), 0);
    EXPECT_EQ(screen_.alerts(), kLine.substr(1) + "\n");
    EXPECT_EQ(Count(screen_.text(), "\"missing\": true"), 1u);
    EXPECT_EQ(Count(screen_.text(), "\"totals\""), sound);

    std::filesystem::remove("VANTOMIR.JNL");
    EXPECT_EQ(OpenHistory(HostFileSystem()).seriesLostDays, lostWithoutJournal);
    EXPECT_EQ(ReadFile(kSeriesName), damaged);
  }

  ScopedTempDir dir_;
  RecordingConsole screen_;
  std::string log_;
  std::map<std::string, std::string> kept_;
  std::string series_;
  std::vector<std::size_t> ends_;  // where each block ends, after a 0
  std::size_t dotsPerDay_ = 0;
};

TEST_F(SeriesDamageRun, EveryByteChangedLosesItsDayAloneAndSaysSoOnce) {
  for (std::size_t at = 0; at < series_.size(); ++at) {
    std::string damaged = series_;
    damaged[at] = static_cast<char>(~damaged[at]);
    Check(damaged, 2, 1, "byte " + std::to_string(at));
    if (HasFatalFailure()) return;
  }
}

TEST_F(SeriesDamageRun, EveryCutLosesTheDaysCutOffAsOneAndSaysSoOnce) {
  for (std::size_t length = 0; length < series_.size(); ++length) {
    std::size_t whole = 0;
    while (ends_[whole + 1] <= length) ++whole;
    // Without the journal's length, a cut between blocks cannot be told.
    Check(series_.substr(0, length), whole, ends_[whole] == length ? 0 : 1, "cut to " + std::to_string(length));
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace vantomir
