// What a run reads of a long history: each history file and the day series
// at most once for each order it needs. A view reads VANTOMIR.DAY once, and
// again only the days it lays out (the summary's and the page's those of the
// period before too, which they compare it with, in the same read); the .DAT
// files at most twice (file order and key order); a daily run reads nothing
// of the series.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "control/run_sequence.h"
#include "history/day_series.h"
#include "history/journal.h"
#include "platform/console.h"
#include "support/forwarding_file_system.h"
#include "support/log_lines.h"
#include "support/record_bytes.h"
#include "support/test_support.h"

namespace vantomir::testing {
namespace {

constexpr int kDays = 3650;
constexpr int kAreasADay = 20;
const float kFirst = 713;  // 14 December 1994

// A history of ten years of days: the first merged by a run, the others
// hand-made blocks after it, which the journal records as committed.
class ReadBudget : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile("KELDO.LOG", Day("12/14/1994", {Echo("FIDONEWS", 12, 3), PacketIn("250/1", 100)}));
    ASSERT_EQ(Run({}), 0);
    std::string series = ReadFile(kSeriesName);
    std::uint64_t lastAt = 0;
    for (int d = 1; d < kDays; ++d) {
      SeriesDay day;
      day.dayNumber = kFirst + static_cast<float>(d);
      for (int a = 0; a < kAreasADay; ++a) day.rows[Table::kEcho] += EchoDay("AREA." + std::to_string(a), 3, 1);
      day.rows[Table::kInbound] = InDay("2:250/1", 1000, 0, 0);
      lastAt = series.size();
      series += EncodeSeriesDay(day);
      if (d == 1) {
        blockRows_ = day.rows[Table::kEcho].size() + day.rows[Table::kInbound].size();
        blockBytes_ = EncodeSeriesDay(day).size();
      }
    }
    WriteFile(kSeriesName, series);
    std::optional<Journal> journal = DecodeJournal(ReadFile(kJournalName));
    ASSERT_TRUE(journal);
    journal->seriesBytes = series.size();
    journal->seriesEnd = SeriesCheckOf(series);
    journal->seriesEndAt = lastAt;
    WriteFile(kJournalName, EncodeJournal(*journal));
    seriesBytes_ = series.size();
    WriteFile("vantomir.ini", "address = 2:5020/1042\npassword = Secret\narea = VANTOMIR.STATS\ndirectory = out\n");
    std::filesystem::create_directory("out");
  }

  int Run(const std::vector<std::string>& arguments) {
    counting_ = std::make_unique<ReadCountingFileSystem>(HostFileSystem());
    RecordingConsole screen;
    const int status = RunProgram(*counting_, screen, arguments);
    EXPECT_EQ(screen.alerts(), "") << ::testing::PrintToString(arguments);
    return status;
  }
  ReadCountingFileSystem::Reads Of(const char* name) { return counting_->Of(name); }
  std::uint64_t Length(const char* name) { return std::filesystem::file_size(name); }

  // A view: the series opened once and read once, and `again` bytes more;
  // each history file at most twice and its header.
  void ExpectView(const std::vector<std::string>& arguments, std::uint64_t again) {
    SCOPED_TRACE(::testing::PrintToString(arguments));
    ASSERT_EQ(Run(arguments), 0);
    EXPECT_EQ(Of(kSeriesName).opens, 1u);
    EXPECT_LE(Of(kSeriesName).bytes, seriesBytes_ + again);
    EXPECT_LE(Of("ESTATS.DAT").bytes, 2 * Length("ESTATS.DAT") + 35);
    EXPECT_LE(Of("TINSTATS.DAT").bytes, 2 * Length("TINSTATS.DAT"));
    EXPECT_LE(Of("TONSTATS.DAT").bytes, 2 * Length("TONSTATS.DAT"));
  }

  ScopedTempDir dir_;
  std::unique_ptr<ReadCountingFileSystem> counting_;
  std::uint64_t seriesBytes_ = 0;
  std::uint64_t blockRows_ = 0;   // the rows of a hand-made day
  std::uint64_t blockBytes_ = 0;  // and its whole block
};

TEST_F(ReadBudget, AViewReadsTheSeriesOnceAndTheFilesAtMostTwice) {
  // The export of a period reads its days again for its figures and for its
  // days; CSV once more, a table at a time.
  ExpectView({"--export=json", "--days=30"}, 2 * 30 * blockRows_);
  ExpectView({"--export=csv", "--month=2004-11"}, 3 * 30 * blockRows_);
  // The summary reads its days and those of the 30 before them.
  ExpectView({"--summary=week.txt", "--days=30"}, 2 * 30 * blockRows_);
  ExpectView({"--summary=week.txt", "--days=30", "--post"}, 2 * 30 * blockRows_);
  ExpectView({"--summary=week.txt"}, 0);
  // The whole history's export: the series walked once as its days are
  // written, and its last block read for the last day first.
  ExpectView({"--export=json"}, blockBytes_);
}

TEST_F(ReadBudget, ADailyRunReadsNothingOfTheSeriesAndAPageItsPeriodAgain) {
  WriteFile("KELDO.LOG", ReadFile("KELDO.LOG") + Day("12/12/2004", {Echo("NEW", 1, 0)}));
  ASSERT_EQ(Run({}), 0);
  EXPECT_EQ(Of(kSeriesName).bytes, 0u);
  for (const char* name : {"ESTATS.DAT", "TINSTATS.DAT", "TONSTATS.DAT"}) EXPECT_LE(Of(name).bytes, Length(name));
  WriteFile("KELDO.LOG", ReadFile("KELDO.LOG") + Day("12/13/2004", {Echo("NEW", 1, 0)}));
  ASSERT_EQ(Run({"--html=page.html", "--days=30"}), 0);
  EXPECT_LE(Of(kSeriesName).bytes, seriesBytes_ + 2 * 30 * blockRows_ + Length(kSeriesName) - seriesBytes_);
  // Without a period, the head's day before the last.
  WriteFile("KELDO.LOG", ReadFile("KELDO.LOG") + Day("12/14/2004", {Echo("NEW", 1, 0)}));
  ASSERT_EQ(Run({"--html=page.html"}), 0);
  EXPECT_LE(Of(kSeriesName).bytes, Length(kSeriesName) + blockBytes_);
}

// A site of ten years is worked out from the one walk of the series at the
// start and its last 60 days again (the index's 30 and the 30 before them,
// which its head compares them with), however many of its 133 pages are
// written, the first time all of them, and the history files once.
TEST_F(ReadBudget, ASiteOfTenYearsReadsTheSeriesOnceAndItsLast60DaysAgain) {
  std::filesystem::create_directory("www");
  for (const char* date : {"12/12/2004", "12/13/2004"}) {
    WriteFile("KELDO.LOG", ReadFile("KELDO.LOG") + Day(date, {Echo("NEW", 1, 0)}));
    const std::uint64_t before = Length(kSeriesName);
    ASSERT_EQ(Run({"--site=www"}), 0);
    EXPECT_LE(Of(kSeriesName).bytes, before + 61 * blockBytes_);
    // Each file as it is hashed, and the header of ESTATS.DAT before the walk.
    EXPECT_LE(Of("ESTATS.DAT").bytes, Length("ESTATS.DAT") + 35);
    for (const char* name : {"TINSTATS.DAT", "TONSTATS.DAT"}) EXPECT_LE(Of(name).bytes, Length(name));
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("www"), std::filesystem::directory_iterator()), 133);
}

}  // namespace
}  // namespace vantomir::testing
