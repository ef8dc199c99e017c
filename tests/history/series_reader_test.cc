// The day series read a block at a time: every day, through damage, a cut
// end, a damaged stretch longer than a read's window and a day too long to
// be checked in one piece; read again, the days come from their places,
// with one table's rows or all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "history/day_series.h"
#include "platform/file_system.h"
#include "support/record_bytes.h"
#include "support/test_support.h"

namespace vantomir {
namespace {

using testing::ScopedTempDir;
using testing::WriteFile;

SeriesDay Day(float number, std::size_t echoRows = 2) {
  SeriesDay day;
  day.dayNumber = number;
  for (std::size_t i = 0; i < echoRows; ++i) {
    day.rows[Table::kEcho] += testing::EchoDay("TAG." + std::to_string(i), static_cast<float>(i), 1);
  }
  day.rows[Table::kInbound] = testing::InDay("2:250/1", number, 2, 3);
  day.rows[Table::kOutbound] = testing::OutDay("2:250/2", 512);
  return day;
}

std::string Block(float number, std::size_t echoRows = 2) { return EncodeSeriesDay(Day(number, echoRows)); }

std::string Flipped(std::string bytes, std::size_t at) {
  bytes[at] = static_cast<char>(bytes[at] ^ 0x5A);
  return bytes;
}

// The days as a line: their numbers, "?" for one not known, "lost:" before
// a lost one.
std::string Numbers(const std::vector<std::pair<float, bool>>& days) {
  std::string line;
  for (const auto& [number, lost] : days) {
    if (!line.empty()) line += ' ';
    if (lost) line += "lost:";
    line += std::isnan(number) ? "?" : std::to_string(static_cast<int>(number));
  }
  return line;
}

struct ReadCase {
  const char* name;
  std::string bytes;
  std::uint64_t committed;  // 0: the file's length
  std::string days;         // as Numbers has them
  float lastDay;            // NaN: not known
};

class SeriesReading : public ::testing::TestWithParam<ReadCase> {};

// The walk gives each block's day, each sound one with its rows whole; read
// again, every day comes from its place, and with one table's rows alone.
TEST_P(SeriesReading, GivesEachDayAndAgainFromItsPlace) {
  const ReadCase& c = GetParam();
  const std::uint64_t committed = c.committed == 0 ? c.bytes.size() : c.committed;
  ScopedTempDir dir;
  WriteFile(kSeriesName, c.bytes);
  SeriesReader reader(HostFileSystem(), SeriesCommit{committed});
  std::vector<std::pair<float, bool>> numbers;
  std::vector<PerTable<std::string>> rows;
  for (SeriesDayView day; reader.Next(&day);) {
    numbers.emplace_back(day.dayNumber, day.lost);
    PerTable<std::string>& r = rows.emplace_back();
    for (Table t : kTables) r[t] = day.rows[t];
    if (!day.lost) {
      const SeriesDay made = Day(day.dayNumber, r[Table::kEcho].size() / kEchoFiles.dayLength);
      for (Table t : kTables) EXPECT_EQ(r[t], made.rows[t]) << day.dayNumber;
    }
  }
  EXPECT_EQ(Numbers(numbers), c.days);
  EXPECT_EQ(reader.Outline().lostDays, static_cast<std::size_t>(std::count_if(numbers.begin(), numbers.end(),
                                                                              [](const auto& d) { return d.second; })));
  EXPECT_EQ(std::isnan(reader.Outline().lastDay), std::isnan(c.lastDay));
  if (!std::isnan(c.lastDay)) EXPECT_EQ(reader.Outline().lastDay, c.lastDay);
  for (const std::optional<Table> only :
       {std::optional<Table>(), std::optional<Table>(Table::kEcho), std::optional<Table>(Table::kInbound),
        std::optional<Table>(Table::kOutbound)}) {
    std::vector<std::pair<float, bool>> again;
    reader.Again([](float, bool) { return true; }, only,
                 [&](const SeriesDayView& day) {
                   const std::size_t k = again.size();
                   again.emplace_back(day.dayNumber, day.lost);
                   ASSERT_LT(k, rows.size());
                   for (Table t : kTables)
                     EXPECT_EQ(std::string(day.rows[t]), !only || *only == t ? rows[k][t] : "") << k;
                 });
    EXPECT_EQ(Numbers(again), c.days);
  }
  reader.Close();
}

const std::string kThree = Block(713) + Block(714) + Block(715);
// Junk longer than a read's window, with marks that start no block, one
// astride each window's end.
const std::string kJunk = [] {
  std::string junk;
  while (junk.size() < 3u << 20) junk += "VD" + std::string(997, 'x') + "VDAY";
  return junk;
}();

const float kNone = std::numeric_limits<float>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Series, SeriesReading,
    ::testing::Values(ReadCase{"Sound", kThree, 0, "713 714 715", 715}, ReadCase{"Empty", "", 0, "", kNone},
                      ReadCase{"CutShortOfItsCommit", kThree, 5000, "713 714 715 lost:?", kNone},
                      ReadCase{"ADamagedBody", Flipped(kThree, Block(713).size() + 40), 0, "713 lost:714 715", 715},
                      ReadCase{"ADamagedHead", Flipped(kThree, Block(713).size() + 2), 0, "713 lost:? 715", 715},
                      ReadCase{"AnEndCutOff", kThree.substr(0, kThree.size() - 9), 0, "713 714 lost:715", 715},
                      ReadCase{"ALongDamagedStretch", Block(713) + kJunk + Block(714), 0, "713 lost:? 714", 714},
                      ReadCase{"OnlyJunk", kJunk, 0, "lost:?", kNone},
                      // A day of five megabytes, checked a window at a time: sound, and
                      // with a byte of its rows damaged.
                      ReadCase{"ALongDay", Block(713) + Block(714, 150000) + Block(715), 0, "713 714 715", 715},
                      ReadCase{"ALongDamagedDay", Flipped(Block(713) + Block(714, 150000) + Block(715), 3000000), 0,
                               "713 lost:714 715", 715}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

TEST(SeriesReading, AMissingFileHasNoDays) {
  ScopedTempDir dir;
  SeriesReader reader(HostFileSystem(), SeriesCommit{500});
  SeriesDayView day;
  EXPECT_FALSE(reader.Next(&day));
}

}  // namespace
}  // namespace vantomir
