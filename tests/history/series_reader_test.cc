// The day series read a block at a time: the same days as DecodeSeries of
// the whole file, through damage, a cut end, old blocks, a damaged stretch
// longer than a read's window and a day too long to be checked in one
// piece; read again, the days come from their places with one table's rows.
#include <gtest/gtest.h>

#include <cmath>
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

// A day as a line: its number or "?", "lost" and its rows.
std::string Outline(float number, bool lost, const PerTable<std::string>& rows) {
  std::string line = number == number ? std::to_string(number) : "?";
  if (lost) line += " lost";
  for (Table t : kTables) line += " " + std::to_string(rows[t].size()) + ":" + rows[t];
  return line;
}

std::vector<std::string> Decoded(const std::string& bytes, std::uint64_t committed, std::optional<Table> only) {
  std::vector<std::string> days;
  for (const SeriesDay& day : DecodeSeries(bytes, committed)) {
    PerTable<std::string> rows;
    for (Table t : kTables) {
      if (!only || *only == t) rows[t] = day.rows[t];
    }
    days.push_back(Outline(day.dayNumber, day.lost, rows));
  }
  return days;
}

std::vector<std::string> Streamed(SeriesReader& reader) {
  std::vector<std::string> days;
  for (SeriesDayView day; reader.Next(&day);) {
    PerTable<std::string> rows;
    for (Table t : kTables) rows[t] = std::string(day.rows[t]);
    days.push_back(Outline(day.dayNumber, day.lost, rows));
  }
  return days;
}

struct ReadCase {
  const char* name;
  std::string bytes;
  std::uint64_t committed;  // 0: the file's length
};

class SeriesReading : public ::testing::TestWithParam<ReadCase> {};

TEST_P(SeriesReading, GivesTheDaysOfTheWholeFile) {
  const ReadCase& c = GetParam();
  const std::uint64_t committed = c.committed == 0 ? c.bytes.size() : c.committed;
  ScopedTempDir dir;
  WriteFile(kSeriesName, c.bytes);
  SeriesReader reader(HostFileSystem(), SeriesCommit{committed});
  EXPECT_EQ(Streamed(reader), Decoded(c.bytes.substr(0, committed), committed, std::nullopt));
  for (Table t : kTables) {
    reader.Rewind(t);
    EXPECT_EQ(Streamed(reader), Decoded(c.bytes.substr(0, committed), committed, t)) << static_cast<int>(t);
  }
  const SeriesRead read = CheckSeries(HostFileSystem(), SeriesCommit{committed}, true);
  const SeriesRead inMemory = CheckSeries(c.bytes.substr(0, committed), committed, true);
  EXPECT_EQ(read.lostDays, inMemory.lostDays);
  EXPECT_EQ(read.totals.size(), inMemory.totals.size());
  const std::vector<SeriesDay> days = DecodeSeries(c.bytes.substr(0, committed), committed);
  if (!days.empty()) {
    EXPECT_EQ(std::isnan(read.lastDayNumber), std::isnan(days.back().dayNumber));
    if (!std::isnan(read.lastDayNumber)) EXPECT_EQ(read.lastDayNumber, days.back().dayNumber);
  }
}

const std::string kThree = Block(713) + Block(714) + Block(715);
// Junk longer than a read's window, with marks that start no block, one
// astride each window's end.
const std::string kJunk = [] {
  std::string junk;
  while (junk.size() < 3u << 20) junk += "VD" + std::string(997, 'x') + "VDAY";
  return junk;
}();

INSTANTIATE_TEST_SUITE_P(Series, SeriesReading,
                         ::testing::Values(ReadCase{"Sound", kThree, 0}, ReadCase{"Empty", "", 0},
                                           ReadCase{"CutShortOfItsCommit", kThree, 5000},
                                           ReadCase{"ADamagedBody", Flipped(kThree, Block(713).size() + 40), 0},
                                           ReadCase{"ADamagedHead", Flipped(kThree, Block(713).size() + 2), 0},
                                           ReadCase{"AnEndCutOff", kThree.substr(0, kThree.size() - 9), 0},
                                           ReadCase{"ALongDamagedStretch", Block(713) + kJunk + Block(714), 0},
                                           ReadCase{"OnlyJunk", kJunk, 0},
                                           // A day of five megabytes, checked a window at a time: sound, and
                                           // with a byte of its rows damaged.
                                           ReadCase{"ALongDay", Block(713) + Block(714, 150000) + Block(715), 0},
                                           ReadCase{"ALongDamagedDay",
                                                    Flipped(Block(713) + Block(714, 150000) + Block(715), 3000000), 0}),
                         [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

TEST(SeriesReading, AMissingFileHasNoDays) {
  ScopedTempDir dir;
  SeriesReader reader(HostFileSystem(), SeriesCommit{500});
  SeriesDayView day;
  EXPECT_FALSE(reader.Next(&day));
}

}  // namespace
}  // namespace vantomir
