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
#include "history/calendar.h"
#include "history/day_series.h"
#include "history/history_step.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "support/log_lines.h"
#include "support/page_tables.h"
#include "support/series_days.h"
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

const char* const kDates[] = {"1994-12-14", "1994-12-15", "1994-12-16"};
const std::string kDamaged = " VANTOMIR.DAY is damaged: ";

// The line of a damaged block `k` of the three: the sound days around it.
std::string BlockLost(std::size_t k) {
  if (k == 0) return kDamaged + "days lost before " + kDates[1];
  if (k == 1) return kDamaged + "days lost between " + kDates[0] + " and " + kDates[2];
  return kDamaged + "its end is lost, after " + kDates[1];
}

// The line of a series cut after `whole` sound blocks.
std::string EndCut(std::size_t whole) {
  return whole == 0 ? kDamaged + "none of its days can be read"
                    : kDamaged + "its end is lost, after " + kDates[whole - 1];
}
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
    SeriesReader reader(HostFileSystem(), SeriesCommit{series_.size()});
    for (SeriesDayView day; reader.Next(&day);) {
    }
    for (const SeriesReader::BlockHashes& block : reader.SoundBlocks()) {
      ends_.push_back(block.end);
      history_.push_back(block.history);
    }
    reader.Close();
    ASSERT_EQ(ends_.size(), 4u);
    ASSERT_EQ(ends_.back(), series_.size());
  }

  int Run(const std::vector<std::string>& arguments) {
    screen_ = RecordingConsole();
    return RunProgram(HostFileSystem(), screen_, arguments);
  }

  // The history as it was, `damaged` in place of the series: a run of the
  // same log, which adds nothing and writes the page, and the export each
  // show `sound` days and one lost, and say so in `line`; then the start
  // without the journal, which loses `lostWithoutJournal` days.
  void Check(const std::string& damaged, std::size_t sound, std::size_t lostWithoutJournal, const std::string& line,
             const std::string& what) {
    SCOPED_TRACE(what);
    for (const auto& [name, bytes] : kept_) WriteFile(name, bytes);
    WriteFile(kSeriesName, damaged);
    ASSERT_EQ(Run({"--html=page.html"}), 0);
    EXPECT_EQ(screen_.alerts(), line + "\n");
    EXPECT_EQ(Count(screen_.text(), line), 1u);
    EXPECT_EQ(Count(ReadFile("page.html"), "<circle"), sound * dotsPerDay_);
    EXPECT_EQ(ReadFile(kSeriesName), damaged);

    ASSERT_EQ(Run({"--export=json"}), 0);
    EXPECT_EQ(screen_.alerts(), line.substr(1) + "\n");
    EXPECT_EQ(Count(screen_.text(), "\"missing\": true"), 1u);
    EXPECT_EQ(Count(screen_.text(), "\"totals\""), sound);

    std::filesystem::remove("VANTOMIR.JNL");
    EXPECT_EQ(OpenHistory(HostFileSystem(), true).walk->Outline().lostDays, lostWithoutJournal);
    EXPECT_EQ(ReadFile(kSeriesName), damaged);
  }

  ScopedTempDir dir_;
  RecordingConsole screen_;
  std::string log_;
  std::map<std::string, std::string> kept_;
  std::string series_;
  std::vector<std::size_t> ends_;  // where each block ends, after a 0
  std::vector<Hash128> history_;   // the history hash each block records
  std::size_t dotsPerDay_ = 0;
};

TEST_F(SeriesDamageRun, EveryByteChangedLosesItsDayAloneAndSaysSoOnce) {
  for (std::size_t at = 0; at < series_.size(); ++at) {
    std::string damaged = series_;
    damaged[at] = static_cast<char>(~damaged[at]);
    std::size_t block = 0;
    while (ends_[block + 1] <= at) ++block;
    Check(damaged, 2, 1, BlockLost(block), "byte " + std::to_string(at));
    if (HasFatalFailure()) return;
  }
}

TEST_F(SeriesDamageRun, EveryCutLosesTheDaysCutOffAsOneAndSaysSoOnce) {
  for (std::size_t length = 0; length < series_.size(); ++length) {
    std::size_t whole = 0;
    while (ends_[whole + 1] <= length) ++whole;
    // Without the journal's length, a cut between blocks cannot be told.
    Check(series_.substr(0, length), whole, ends_[whole] == length ? 0 : 1, EndCut(whole),
          "cut to " + std::to_string(length));
    if (HasFatalFailure()) return;
  }
}

// Bytes deleted inside one block, past its head: that day is lost with its
// date, the days around it stay, and the end stays the journal's last block
// unless it is the one damaged.
TEST_F(SeriesDamageRun, BytesDeletedInsideABlockLoseThatDayAlone) {
  for (std::size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE("block " + std::to_string(k));
    for (const auto& [name, bytes] : kept_) WriteFile(name, bytes);
    WriteFile(kSeriesName, series_.substr(0, ends_[k] + 40) + series_.substr(ends_[k] + 60));
    ASSERT_EQ(Run({"--export=json"}), 0);
    EXPECT_EQ(screen_.alerts(), BlockLost(k).substr(1) + "\n");
    const std::string lastDay = k == 2 ? "null" : "\"1994-12-16\"";
    EXPECT_NE(screen_.text().find("\"lastDay\": " + lastDay + ","), std::string::npos) << screen_.text();
    const int status = Run({"--summary=week.txt", "--days=7"});
    if (k == 2) {
      EXPECT_EQ(status, 2);
      EXPECT_EQ(screen_.alerts(), "vantomir: --days=7: the end of the day series is lost: its last day is not known\n");
      continue;
    }
    ASSERT_EQ(status, 0) << screen_.alerts();
    const std::string week = ReadFile("week.txt");
    EXPECT_NE(week.find("Reporting days: 2 of 7\r\n"), std::string::npos) << week;
    EXPECT_NE(week.find(std::string(kDates[k]) + ", lost to damage"), std::string::npos) << week;
  }
}

// A series cut short has no last day: the whole history's figures say the
// days are not known, and a period of the last days is refused.
TEST_F(SeriesDamageRun, ACutSeriesHasNoLastDay) {
  for (std::size_t length = ends_[1]; length < series_.size(); ++length) {
    SCOPED_TRACE("cut to " + std::to_string(length));
    for (const auto& [name, bytes] : kept_) WriteFile(name, bytes);
    WriteFile(kSeriesName, series_.substr(0, length));
    ASSERT_EQ(Run({"--export=json"}), 0);
    EXPECT_NE(screen_.text().find("\"lastDay\": null,"), std::string::npos);
    EXPECT_EQ(Run({"--summary=week.txt", "--days=7"}), 2);
    ASSERT_EQ(Run({"--summary=whole.txt"}), 0);
    EXPECT_NE(ReadFile("whole.txt").find("Reporting days: not known"), std::string::npos);
  }
}

// A day dated before the history's first reporting day (half a date read
// by an earlier version) has no known date: no period counts it.
TEST_F(SeriesDamageRun, ADayBeforeTheFirstReportingDayHasNoDate) {
  std::vector<testing::TestDay> days = testing::ReadSeriesOf(series_).days;
  days[1].dayNumber = DayNumber(19, 12, 15);
  std::string redated;
  for (std::size_t k = 0; k < days.size(); ++k) {
    redated += EncodeSeriesDay(SeriesDay{days[k].dayNumber, days[k].rows, history_[k], days[k].baseHash, days[k].log});
  }
  ASSERT_EQ(redated.size(), series_.size());
  for (const auto& [name, bytes] : kept_) WriteFile(name, bytes);
  WriteFile(kSeriesName, redated);
  ASSERT_EQ(Run({"--summary=week.txt", "--days=7"}), 0) << screen_.alerts();
  const std::string week = ReadFile("week.txt");
  EXPECT_NE(week.find("Reporting days: 3 of 7\r\n"), std::string::npos) << week;
  EXPECT_NE(week.find("Quiet areas: 1\r\n  COOKING\r\n"), std::string::npos) << week;
  ASSERT_EQ(Run({"--summary=month.txt", "--month=1994-12"}), 0) << screen_.alerts();
  EXPECT_NE(ReadFile("month.txt").find("Reporting days: 3 of 31; the day series ends on 1994-12-16\r\n"),
            std::string::npos)
      << ReadFile("month.txt");
}

}  // namespace
}  // namespace vantomir
