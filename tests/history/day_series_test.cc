// The day series: its blocks, one appended by each merge, and how it joins
// the commit — cut back to what the journal records, and never in the way
// of a run when damaged.
#include "history/day_series.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "control/run_sequence.h"
#include "history/history_step.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "support/log_lines.h"
#include "support/record_bytes.h"
#include "support/test_support.h"

namespace vantomir {
namespace {

using testing::Day;
using testing::Echo;
using testing::FileExists;
using testing::PacketIn;
using testing::PacketOut;
using testing::ReadFile;
using testing::ScopedTempDir;
using testing::WriteFile;

SeriesDay SomeDay() {
  SeriesDay day;
  day.dayNumber = 713;
  day.rows[Table::kEcho] = testing::EchoDay("FIDONEWS", 12, 3) + testing::EchoDay("SYSOP", 4, 0);
  day.rows[Table::kOutbound] = testing::OutDay("2:250/2", 512);
  day.historyHash = Hash128{0x1122334455667788ull, 0x99AABBCCDDEEFF00ull};
  return day;
}

TEST(SeriesBlocks, HoldTheDayNumberTheCountsTheRowsAndTwoHashes) {
  const SeriesDay day = SomeDay();
  const std::string block = EncodeSeriesDay(day);
  EXPECT_EQ(block.substr(0, 20),
            "VDAY" + testing::F32(713) + testing::Le(2, 4) + testing::Le(0, 4) + testing::Le(1, 4));
  EXPECT_EQ(block.substr(20, 66 + 23), day.rows[Table::kEcho] + day.rows[Table::kOutbound]);
  EXPECT_EQ(block.substr(109, 16), testing::Le(0x1122334455667788ull, 8) + testing::Le(0x99AABBCCDDEEFF00ull, 8));
  const Hash128 check = HashOf(std::string_view(block).substr(0, 125));
  EXPECT_EQ(block.substr(125), testing::Le(check.low, 8) + testing::Le(check.high, 8));

  SeriesDay second = day;
  second.dayNumber = 714;
  second.rows[Table::kEcho].clear();
  const std::string series = block + EncodeSeriesDay(second);
  const std::optional<std::vector<SeriesDay>> back = DecodeSeries(series);
  ASSERT_TRUE(back);
  ASSERT_EQ(back->size(), 2u);
  EXPECT_EQ((*back)[0].dayNumber, 713);
  EXPECT_EQ((*back)[0].rows[Table::kEcho], day.rows[Table::kEcho]);
  EXPECT_EQ((*back)[0].rows[Table::kInbound], "");
  EXPECT_EQ((*back)[0].historyHash, day.historyHash);
  EXPECT_EQ((*back)[1].dayNumber, 714);
  EXPECT_EQ((*back)[1].rows[Table::kOutbound], day.rows[Table::kOutbound]);
  EXPECT_EQ(LastBlockStart(series), block.size());
  EXPECT_TRUE(DecodeSeries("")->empty());
}

TEST(SeriesBlocks, AnyDamageOrCutMakesTheSeriesDamaged) {
  const std::string series = EncodeSeriesDay(SomeDay()) + EncodeSeriesDay(SomeDay());
  for (std::size_t length = 1; length < series.size(); ++length) {
    if (length == series.size() / 2) continue;  // one whole block
    EXPECT_FALSE(DecodeSeries(series.substr(0, length))) << "cut to " << length;
  }
  for (std::size_t at = 0; at < series.size(); ++at) {
    std::string damaged = series;
    damaged[at] = static_cast<char>(damaged[at] ^ 0x04);
    EXPECT_FALSE(DecodeSeries(damaged)) << "byte " << at;
  }
}

class SeriesRun : public ::testing::Test {
 protected:
  int Run(const std::string& log) {
    WriteFile("KELDO.LOG", log);
    RecordingConsole console;
    return RunProgram(HostFileSystem(), console, {});
  }
  static std::vector<SeriesDay> Days() {
    const std::optional<std::vector<SeriesDay>> days = DecodeSeries(ReadFile("VANTOMIR.DAY"));
    EXPECT_TRUE(days);
    return days.value_or(std::vector<SeriesDay>{});
  }
  ScopedTempDir dir;
};

const std::string kDay1 = Day("12/14/1994", {Echo("FIDONEWS", 12, 3), PacketIn("250/1", 100)});
const std::string kDay2 = Day("12/15/1994", {Echo("COOKING", 2, 0), PacketOut("2:250/2", 9)});

TEST_F(SeriesRun, EachMergeAppendsItsDayOnce) {
  ASSERT_EQ(Run(kDay1), 0);
  ASSERT_EQ(Run(kDay1), 0);  // already merged: nothing appended
  ASSERT_EQ(Run(kDay1 + kDay2), 0);
  const std::vector<SeriesDay> days = Days();
  ASSERT_EQ(days.size(), 2u);
  EXPECT_EQ(days[0].dayNumber, 713);
  EXPECT_EQ(days[0].rows[Table::kEcho], testing::EchoDay("FIDONEWS ", 12, 3));
  EXPECT_EQ(days[0].rows[Table::kInbound], testing::InDay("250/1", 100, 0, 0));
  EXPECT_EQ(days[1].dayNumber, 714);
  EXPECT_EQ(days[1].rows[Table::kEcho], testing::EchoDay("COOKING ", 2, 0));
  EXPECT_EQ(days[1].rows[Table::kOutbound], testing::OutDay("2:250/2 ", 9));
}

TEST_F(SeriesRun, AnythingBeyondTheCommittedLengthIsCutAtTheNextStart) {
  ASSERT_EQ(Run(kDay1), 0);
  const std::string committed = ReadFile("VANTOMIR.DAY");
  // A block appended by a merge that never reached its commit.
  WriteFile("VANTOMIR.DAY", committed + EncodeSeriesDay(SomeDay()));
  OpenHistory(HostFileSystem());
  EXPECT_EQ(ReadFile("VANTOMIR.DAY"), committed);
}

TEST_F(SeriesRun, WithoutAJournalALastBlockTheHistoryDoesNotMatchIsCut) {
  ASSERT_EQ(Run(kDay1), 0);
  const std::string committed = ReadFile("VANTOMIR.DAY");
  std::filesystem::remove("VANTOMIR.JNL");
  OpenHistory(HostFileSystem());
  EXPECT_EQ(ReadFile("VANTOMIR.DAY"), committed) << "the committed day stays";
  WriteFile("VANTOMIR.DAY", committed + EncodeSeriesDay(SomeDay()));
  OpenHistory(HostFileSystem());
  EXPECT_EQ(ReadFile("VANTOMIR.DAY"), committed);
}

TEST_F(SeriesRun, TheCommittedViewLeavesOutWhatRecoveryWouldCut) {
  ASSERT_EQ(Run(kDay1), 0);
  const std::uint64_t committed = ReadFile("VANTOMIR.DAY").size();
  const std::string grown = ReadFile("VANTOMIR.DAY") + EncodeSeriesDay(SomeDay());
  for (bool journal : {true, false}) {
    SCOPED_TRACE(journal ? "with the journal" : "without it");
    if (!journal) std::filesystem::remove("VANTOMIR.JNL");
    WriteFile("VANTOMIR.DAY", grown);
    EXPECT_EQ(ReadCommittedHistory(HostFileSystem()).seriesBytes, committed);
    EXPECT_EQ(ReadFile("VANTOMIR.DAY"), grown) << "the view changes no file";
  }
}

TEST_F(SeriesRun, AMissingOrDamagedSeriesNeverStopsARun) {
  ASSERT_EQ(Run(kDay1), 0);
  std::filesystem::remove("VANTOMIR.DAY");
  ASSERT_EQ(Run(kDay1 + kDay2), 0);
  ASSERT_EQ(Days().size(), 1u) << "a missing series starts afresh";
  const std::vector<std::string> before = {ReadFile("ESTATS.DAT"), ReadFile("TINSTATS.DAT"), ReadFile("TONSTATS.DAT")};
  WriteFile("VANTOMIR.DAY", "garbage");
  ASSERT_EQ(Run(kDay1 + kDay2 + Day("12/16/1994", {Echo("COOKING", 1, 0)})), 0);
  EXPECT_NE(ReadFile("ESTATS.DAT"), before[0]);
  EXPECT_EQ(ReadFile("TINSTATS.DAT"), before[1]);
  EXPECT_TRUE(FileExists("VANTOMIR.DAY"));
}

}  // namespace
}  // namespace vantomir
