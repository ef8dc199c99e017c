// The day series: its blocks, one appended by each merge, read back past any
// damage with each damaged block lost alone, and how the series joins the
// commit — cut back only to what a journal that applies records, or to the
// last block that records the files.
#include "history/day_series.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "control/run_sequence.h"
#include "history/history_step.h"
#include "history/journal.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "support/log_lines.h"
#include "support/page_tables.h"
#include "support/record_bytes.h"
#include "support/test_support.h"

namespace vantomir {
namespace {

using testing::Day;
using testing::Echo;
using testing::F32;
using testing::Le;
using testing::PacketIn;
using testing::PacketOut;
using testing::ReadFile;
using testing::ScopedTempDir;
using testing::WriteFile;

SeriesDay SomeDay(float number = 713) {
  SeriesDay day;
  day.dayNumber = number;
  day.rows[Table::kEcho] = testing::EchoDay("FIDONEWS", 12, 3) + testing::EchoDay("SYSOP", 4, 0);
  day.rows[Table::kOutbound] = testing::OutDay("2:250/2", 512);
  // Each day's merge found the files as the day before left them.
  day.historyHash = Hash128{0x1122334455667788ull, 0x99AABBCCDDEEFF00ull + static_cast<std::uint64_t>(number)};
  day.baseHash = Hash128{0x1122334455667788ull, 0x99AABBCCDDEEFF00ull + static_cast<std::uint64_t>(number) - 1};
  return day;
}

std::string HashBytes(const Hash128& hash) { return Le(hash.low, 8) + Le(hash.high, 8); }

// A block as written before the head had its check, from its documented layout.
std::string OldBlock(const SeriesDay& day) {
  std::string block = "VDAY" + F32(day.dayNumber);
  for (Table t : kTables) block += Le(day.rows[t].size() / kLayouts[t]->dayLength, 4);
  for (Table t : kTables) block += day.rows[t];
  block += HashBytes(day.historyHash);
  return block + HashBytes(HashOf(block));
}

// The days as a line: the numbers of sound days, "lost:N" for a lost day
// whose number is known, "lost:?" for one whose number is not.
std::string Outline(const std::vector<SeriesDay>& days) {
  std::string out;
  for (const SeriesDay& day : days) {
    if (!out.empty()) out += ' ';
    if (day.lost) out += "lost:";
    out += std::isnan(day.dayNumber) ? "?" : std::to_string(static_cast<int>(day.dayNumber));
  }
  return out;
}

TEST(SeriesBlocks, HoldTheDayNumberTheCountsTheirCheckTheRowsAndThreeHashes) {
  const SeriesDay day = SomeDay();
  const std::string block = EncodeSeriesDay(day);
  const std::string head = "VDY2" + F32(713) + Le(2, 4) + Le(0, 4) + Le(1, 4);
  EXPECT_EQ(block.substr(0, 28), head + Le(HashOf(head).low, 8));
  EXPECT_EQ(block.substr(28, 66 + 23), day.rows[Table::kEcho] + day.rows[Table::kOutbound]);
  EXPECT_EQ(block.substr(117, 16), HashBytes(day.historyHash));
  EXPECT_EQ(block.substr(133, 16), HashBytes(day.baseHash));
  EXPECT_EQ(block.substr(149), HashBytes(HashOf(std::string_view(block).substr(0, 149))));

  SeriesDay second = day;
  second.dayNumber = 714;
  second.rows[Table::kEcho].clear();
  const std::vector<SeriesDay> back = DecodeSeries(block + EncodeSeriesDay(second));
  ASSERT_EQ(Outline(back), "713 714");
  EXPECT_EQ(back[0].rows[Table::kEcho], day.rows[Table::kEcho]);
  EXPECT_EQ(back[0].rows[Table::kInbound], "");
  EXPECT_EQ(back[0].historyHash, day.historyHash);
  EXPECT_EQ(back[0].baseHash, day.baseHash);
  EXPECT_EQ(back[1].rows[Table::kEcho], "");
  EXPECT_EQ(back[1].rows[Table::kOutbound], day.rows[Table::kOutbound]);
  EXPECT_TRUE(DecodeSeries("").empty());
}

TEST(SeriesBlocks, OldBlocksAreReadAsBeforeAndNewOnesFollowThem) {
  SeriesDay first = SomeDay(711), second = SomeDay(712);
  second.rows[Table::kInbound] = testing::InDay("2:250/1", 100, 20, 3);
  const std::string old = OldBlock(first) + OldBlock(second);
  const std::vector<SeriesDay> days = DecodeSeries(old + EncodeSeriesDay(SomeDay(713)));
  ASSERT_EQ(Outline(days), "711 712 713");
  EXPECT_EQ(days[1].rows[Table::kInbound], second.rows[Table::kInbound]);
  EXPECT_EQ(days[1].rows[Table::kEcho], second.rows[Table::kEcho]);
  EXPECT_EQ(days[1].historyHash, second.historyHash);
  EXPECT_EQ(days[1].baseHash, Hash128{}) << "an old block has none";
}

// A day of another log names it after the counts, its check moved on.
TEST(SeriesBlocks, OfAnotherLogNameItsKindAndName) {
  SeriesDay day = SomeDay();
  day.source = LogSource{LogKind::kBinkd, "/var/log/binkd/binkd"};
  const std::string block = EncodeSeriesDay(day);
  const std::string source = std::string(1, '\1') + day.source.name;
  const std::string head = "VDY3" + F32(713) + Le(2, 4) + Le(0, 4) + Le(1, 4) + Le(source.size(), 4);
  EXPECT_EQ(block.substr(0, 32), head + Le(HashOf(head).low, 8));
  EXPECT_EQ(block.substr(32, source.size()), source);
  const std::size_t rows = 32 + source.size();
  EXPECT_EQ(block.substr(rows, 66 + 23), day.rows[Table::kEcho] + day.rows[Table::kOutbound]);
  EXPECT_EQ(block.size(), rows + 66 + 23 + 48);
  EXPECT_EQ(block.substr(block.size() - 16), HashBytes(HashOf(std::string_view(block).substr(0, block.size() - 16))));

  SeriesDay keldo = SomeDay(714);
  keldo.source = LogSource{LogKind::kKeldo, "old/KELDO.LOG"};
  const std::vector<SeriesDay> back = DecodeSeries(EncodeSeriesDay(SomeDay(712)) + block + EncodeSeriesDay(keldo));
  ASSERT_EQ(Outline(back), "712 713 714");
  EXPECT_EQ(back[0].source, LogSource{});
  EXPECT_EQ(back[1].source, day.source);
  EXPECT_EQ(back[1].rows[Table::kEcho], day.rows[Table::kEcho]);
  EXPECT_EQ(back[1].rows[Table::kOutbound], day.rows[Table::kOutbound]);
  EXPECT_EQ(back[1].baseHash, day.baseHash);
  EXPECT_EQ(back[2].source, keldo.source);
  EXPECT_EQ(EncodeSeriesDay(SomeDay()).substr(0, 4), "VDY2") << "KELDO.LOG of the mail processor is named by none";
}

struct EndCase {
  const char* name;
  std::string bytes;
  float files;  // the day whose merge left the history files as they are
  std::optional<std::size_t> end;
};

void PrintTo(const EndCase& c, std::ostream* out) { *out << c.name; }

class CommittedEndTest : public ::testing::TestWithParam<EndCase> {};

TEST_P(CommittedEndTest, FollowsTheBlocksThatRecordTheFiles) {
  EXPECT_EQ(CommittedEnd(GetParam().bytes, SomeDay(GetParam().files).historyHash), GetParam().end);
}

const std::size_t kBlock = EncodeSeriesDay(SomeDay()).size();
std::string Blocks(std::initializer_list<float> numbers) {
  std::string out;
  for (float n : numbers) out += EncodeSeriesDay(SomeDay(n));
  return out;
}
std::string Changed(std::string bytes, std::size_t at) {
  bytes[at] = static_cast<char>(~bytes[at]);
  return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    SeriesBlocks, CommittedEndTest,
    ::testing::Values(EndCase{"LastBlock", Blocks({1, 2, 3}), 3, 3 * kBlock},
                      EndCase{"AnEarlierBlock", Blocks({1, 2, 3}), 2, 2 * kBlock},
                      EndCase{"ABlockAfterItDamagedOrNot", Changed(Blocks({1, 2, 3}), 2 * kBlock + 60), 2, 2 * kBlock},
                      // The files as the last merge found them: it never committed.
                      EndCase{"FirstMergeNeverCommitted", Blocks({1}), 0, 0},
                      EndCase{"OnlyTheLastBlockCanBeUncommitted", Blocks({1, 2}), 0, std::nullopt},
                      EndCase{"ADamagedLastBlockIsNeverCut", Changed(Blocks({1}), 60), 0, std::nullopt},
                      EndCase{"OtherFiles", Blocks({1, 2}), 9, std::nullopt},
                      EndCase{"AnOldBlock", OldBlock(SomeDay(1)) + Blocks({2}), 1, OldBlock(SomeDay(1)).size()},
                      EndCase{"AnOldBlockHasNoBase", OldBlock(SomeDay(1)), 0, std::nullopt}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

// A series of an old block and two new ones, its rows holding both magics,
// so that a search for the next block meets them.
struct Mixed {
  std::vector<SeriesDay> days = {SomeDay(711), SomeDay(712), SomeDay(713)};
  std::vector<std::size_t> starts;
  std::string bytes;
  Mixed() {
    days[1].rows[Table::kEcho] = testing::EchoDay("VDAY.VDY2", 1, 1);
    for (std::size_t i = 0; i < days.size(); ++i) {
      starts.push_back(bytes.size());
      bytes += i == 0 ? OldBlock(days[i]) : EncodeSeriesDay(days[i]);
    }
    starts.push_back(bytes.size());
  }
  std::size_t BlockAt(std::size_t at) const {
    std::size_t k = 0;
    while (starts[k + 1] <= at) ++k;
    return k;
  }
  // The day numbers with day `k` lost, its number known or not.
  std::string With(std::size_t k, bool known, std::size_t blocks = 3) const {
    std::vector<SeriesDay> expected(days.begin(), days.begin() + static_cast<long>(blocks));
    expected[k].lost = true;
    if (!known) expected[k].dayNumber = std::nanf("");
    return Outline(expected);
  }
};

// Damage to a block that names its log loses it alone, its number known
// past its head, as with any other block.
TEST(SeriesDamage, ABlockThatNamesItsLogIsLostAloneToAnyChangedByte) {
  std::vector<SeriesDay> days = {SomeDay(711), SomeDay(712), SomeDay(713)};
  days[1].source = LogSource{LogKind::kBinkd, "binkd.log"};
  std::string bytes;
  std::vector<std::size_t> starts;
  for (const SeriesDay& day : days) {
    starts.push_back(bytes.size());
    bytes += EncodeSeriesDay(day);
  }
  starts.push_back(bytes.size());
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    std::size_t k = 0;
    while (starts[k + 1] <= at) ++k;
    std::vector<SeriesDay> expected = days;
    expected[k].lost = true;
    if (at - starts[k] < (k == 1 ? 32u : 28u)) expected[k].dayNumber = std::nanf("");
    const std::vector<SeriesDay> back = DecodeSeries(Changed(bytes, at));
    ASSERT_EQ(Outline(back), Outline(expected)) << "byte " << at;
    for (std::size_t j = 0; j < 3; ++j) {
      if (j != k) EXPECT_EQ(back[j].source, days[j].source) << "byte " << at;
    }
  }
}

TEST(SeriesDamage, EveryByteChangedLosesItsBlockAloneAndKeepsTheOthersWhole) {
  const Mixed m;
  for (std::size_t at = 0; at < m.bytes.size(); ++at) {
    std::string damaged = m.bytes;
    damaged[at] = static_cast<char>(~damaged[at]);
    const std::size_t k = m.BlockAt(at);
    // A new block's number is known unless the change is in its head.
    const bool known = k > 0 && at - m.starts[k] >= 28;
    const std::vector<SeriesDay> days = DecodeSeries(damaged);
    ASSERT_EQ(Outline(days), m.With(k, known)) << "byte " << at;
    for (std::size_t j = 0; j < 3; ++j) {
      if (j == k) continue;
      for (Table t : kTables) EXPECT_EQ(days[j].rows[t], m.days[j].rows[t]) << "byte " << at;
      EXPECT_EQ(days[j].historyHash, m.days[j].historyHash) << "byte " << at;
      EXPECT_EQ(CommittedEnd(damaged, m.days[j].historyHash), m.starts[j + 1]) << "byte " << at;
    }
    EXPECT_EQ(LostDays(damaged), 1u) << "byte " << at;
  }
}

TEST(SeriesDamage, EveryCutLosesTheBlockItCutsAndWithItsCommittedLengthItsEnd) {
  const Mixed m;
  for (std::size_t length = 0; length < m.bytes.size(); ++length) {
    const std::string cut = m.bytes.substr(0, length);
    const std::size_t k = m.BlockAt(length);
    const bool boundary = m.starts[k] == length;
    const bool known = k > 0 && length - m.starts[k] >= 28;
    const std::string whole = Outline(std::vector<SeriesDay>(m.days.begin(), m.days.begin() + static_cast<long>(k)));
    // Without the length the commit left, a cut between blocks cannot be told.
    EXPECT_EQ(Outline(DecodeSeries(cut)), boundary ? whole : m.With(k, known, k + 1)) << "cut to " << length;
    EXPECT_EQ(LostDays(cut), boundary ? 0u : 1u) << "cut to " << length;
    EXPECT_EQ(Outline(DecodeSeries(cut, m.bytes.size())), m.With(k, known && !boundary, k + 1)) << "cut to " << length;
    EXPECT_EQ(LostDays(cut, m.bytes.size()), 1u) << "cut to " << length;
  }
  EXPECT_EQ(LostDays(m.bytes, m.bytes.size()), 0u);
}

struct StretchCase {
  const char* name;
  std::string bytes;
  std::string days;
};

void PrintTo(const StretchCase& c, std::ostream* out) { *out << c.name; }

class SeriesStretch : public ::testing::TestWithParam<StretchCase> {};

TEST_P(SeriesStretch, IsLostAsOneDayBetweenSoundBlocks) {
  const std::vector<SeriesDay> days = DecodeSeries(GetParam().bytes);
  EXPECT_EQ(Outline(days), GetParam().days);
  EXPECT_EQ(LostDays(GetParam().bytes), static_cast<std::size_t>(std::count_if(
                                            days.begin(), days.end(), [](const SeriesDay& d) { return d.lost; })));
}

std::string Block(float number) { return Blocks({number}); }

INSTANTIATE_TEST_SUITE_P(
    SeriesDamage, SeriesStretch,
    ::testing::Values(
        // A series cut short by damage and appended to by the next merge: the
        // head's end lies inside the next block.
        StretchCase{"CutInTheRowsThenAppended", Block(1) + Block(2).substr(0, 40) + Block(3), "1 lost:2 3"},
        StretchCase{"CutInTheHeadThenAppended", Block(1) + Block(2).substr(0, 10) + Block(3), "1 lost:? 3"},
        StretchCase{"TwoDamagedBlocksInARow", Changed(Block(1), 2) + Changed(Block(2), 60) + Block(3),
                    "lost:? lost:2 3"},
        StretchCase{"ADamagedBodyThenADamagedHead", Changed(Block(1), 60) + Changed(Block(2), 2) + Block(3),
                    "lost:1 lost:? 3"},
        StretchCase{"BytesBetweenBlocks", Block(1) + "VDAYVDY2 and more" + Block(2), "1 lost:? 2"},
        StretchCase{"NothingButGarbage", "garbage", "lost:?"},
        StretchCase{"AnOldBlockAfterDamage", Changed(OldBlock(SomeDay(1)), 2) + OldBlock(SomeDay(2)), "lost:? 2"},
        StretchCase{"AnOldBlockDamagedBeforeANewOne", Changed(OldBlock(SomeDay(1)), 30) + Block(2), "lost:? 2"}),
    [](const ::testing::TestParamInfo<StretchCase>& info) { return std::string(info.param.name); });

class SeriesRun : public ::testing::Test {
 protected:
  int Run(const std::string& log) {
    WriteFile("KELDO.LOG", log);
    RecordingConsole console;
    return RunProgram(HostFileSystem(), console, {});
  }
  static std::vector<SeriesDay> Days() { return DecodeSeries(ReadFile("VANTOMIR.DAY")); }
  ScopedTempDir dir;
};

const std::string kDay1 = Day("12/14/1994", {Echo("FIDONEWS", 12, 3), PacketIn("250/1", 100)});
const std::string kDay2 = Day("12/15/1994", {Echo("COOKING", 2, 0), PacketOut("2:250/2", 9)});
const std::string kDay3 = Day("12/16/1994", {Echo("COOKING", 1, 0)});

TEST_F(SeriesRun, EachMergeAppendsItsDayOnce) {
  ASSERT_EQ(Run(kDay1), 0);
  ASSERT_EQ(Run(kDay1), 0);  // already merged: nothing appended
  ASSERT_EQ(Run(kDay1 + kDay2), 0);
  const std::vector<SeriesDay> days = Days();
  ASSERT_EQ(Outline(days), "713 714");
  EXPECT_EQ(days[0].rows[Table::kEcho], testing::EchoDay("FIDONEWS ", 12, 3));
  EXPECT_EQ(days[0].rows[Table::kInbound], testing::InDay("250/1", 100, 0, 0));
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

// What a sysop may leave in place of the journal: none, or one copied from
// another directory, which decodes but records other files and a shorter
// series.
class WithoutAJournalThatApplies : public SeriesRun, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    std::filesystem::create_directory("other");
    std::filesystem::current_path("other");
    ASSERT_EQ(Run(kDay3), 0);
    const std::string strangers = ReadFile("VANTOMIR.JNL");
    std::filesystem::current_path("..");
    ASSERT_EQ(Run(kDay1), 0);
    ASSERT_EQ(Run(kDay1 + kDay2), 0);
    ASSERT_EQ(Run(kDay1 + kDay2 + kDay3), 0);
    committed_ = ReadFile("VANTOMIR.DAY");
    if (std::string(GetParam()) == "none") {
      std::filesystem::remove("VANTOMIR.JNL");
    } else {
      ASSERT_LT(DecodeJournal(strangers)->seriesBytes, committed_.size());
      WriteFile("VANTOMIR.JNL", strangers);
    }
  }
  std::string committed_;
};

TEST_P(WithoutAJournalThatApplies, TheSeriesEndsWithTheLastBlockThatRecordsTheFiles) {
  const std::string grown = committed_ + EncodeSeriesDay(SomeDay()) + EncodeSeriesDay(SomeDay(714));
  WriteFile("VANTOMIR.DAY", grown);
  EXPECT_EQ(ReadCommittedHistory(HostFileSystem()).series.bytes, committed_.size());
  EXPECT_EQ(ReadFile("VANTOMIR.DAY"), grown) << "the view changes no file";
  const History history = OpenHistory(HostFileSystem());
  EXPECT_EQ(ReadFile("VANTOMIR.DAY"), committed_);
  EXPECT_EQ(history.series.bytes, committed_.size());
  EXPECT_EQ(history.seriesLostDays, 0u);
}

TEST_P(WithoutAJournalThatApplies, NoBlockRecordingTheFilesCutsNothing) {
  // The last day's block damaged: no sound block records the files.
  std::string damaged = committed_;
  damaged[damaged.size() - 40] ^= 1;
  WriteFile("VANTOMIR.DAY", damaged);
  EXPECT_EQ(OpenHistory(HostFileSystem()).seriesLostDays, 1u);
  EXPECT_EQ(ReadFile("VANTOMIR.DAY"), damaged);
  // History files from elsewhere: no block records them either.
  WriteFile("ESTATS.DAT", ReadFile("other/ESTATS.DAT"));
  const std::string grown = committed_ + EncodeSeriesDay(SomeDay());
  WriteFile("VANTOMIR.DAY", grown);
  EXPECT_EQ(OpenHistory(HostFileSystem()).series.bytes, grown.size());
  EXPECT_EQ(ReadFile("VANTOMIR.DAY"), grown);
}

INSTANTIATE_TEST_SUITE_P(SeriesRun, WithoutAJournalThatApplies, ::testing::Values("none", "strangers"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

TEST_F(SeriesRun, TheCommittedViewLeavesOutWhatRecoveryWouldCut) {
  ASSERT_EQ(Run(kDay1), 0);
  const std::uint64_t committed = ReadFile("VANTOMIR.DAY").size();
  const std::string grown = ReadFile("VANTOMIR.DAY") + EncodeSeriesDay(SomeDay());
  WriteFile("VANTOMIR.DAY", grown);
  EXPECT_EQ(ReadCommittedHistory(HostFileSystem()).series.bytes, committed);
  EXPECT_EQ(ReadFile("VANTOMIR.DAY"), grown) << "the view changes no file";
}

TEST_F(SeriesRun, AMissingOrDamagedSeriesNeverStopsARun) {
  ASSERT_EQ(Run(kDay1), 0);
  std::filesystem::remove("VANTOMIR.DAY");
  ASSERT_EQ(Run(kDay1 + kDay2), 0);
  ASSERT_EQ(Outline(Days()), "714") << "a missing series starts afresh";
  const std::vector<std::string> before = {ReadFile("ESTATS.DAT"), ReadFile("TINSTATS.DAT"), ReadFile("TONSTATS.DAT")};
  WriteFile("VANTOMIR.DAY", "garbage");
  ASSERT_EQ(Run(kDay1 + kDay2 + kDay3), 0);
  EXPECT_NE(ReadFile("ESTATS.DAT"), before[0]);
  EXPECT_EQ(ReadFile("TINSTATS.DAT"), before[1]);
  EXPECT_EQ(Outline(Days()), "lost:? 715") << "the damage stays, the day after it is added";
}

}  // namespace
}  // namespace vantomir

namespace vantomir {
namespace {

// The days of a history begun anew, as the help text says, by deleting the
// three .DAT files: the earlier history's days are set aside, whole, and no
// view counts them; each view of the new history is that of a history that
// never had another before it.
TEST(SeriesRestart, ANewHistoryStartsItsSeriesAnewAndSetsTheOldOneAside) {
  testing::ScopedTempDir dir;
  namespace fs = std::filesystem;
  fs::create_directory("again");
  fs::create_directory("fresh");
  const std::string fourth = Day("12/20/1994", {Echo("NEWAREA", 5, 2), PacketIn("250/9", 40)});
  for (const std::string& day : {Day("12/14/1994", {Echo("FIDONEWS", 12, 3), PacketIn("250/1", 100)}),
                                 Day("12/15/1994", {Echo("COOKING", 2, 0), PacketOut("2:250/2", 9)}),
                                 Day("12/16/1994", {Echo("FIDONEWS", 1, 0)})}) {
    WriteFile("again/KELDO.LOG", day);
    ASSERT_EQ(testing::RunVantomir("again", {}).status, 0);
  }
  const std::string earlier = ReadFile("again/VANTOMIR.DAY");
  for (const char* name : {"ESTATS.DAT", "TINSTATS.DAT", "TONSTATS.DAT"}) fs::remove(std::string("again/") + name);
  for (const char* d : {"again", "fresh"}) {
    WriteFile(std::string(d) + "/KELDO.LOG", fourth);
    ASSERT_EQ(testing::RunVantomir(d, {"--html=page.html"}).status, 0);
  }
  EXPECT_EQ(ReadFile("again/VANTOMIR.DAY.1"), earlier);
  EXPECT_EQ(ReadFile("again/VANTOMIR.DAY"), ReadFile("fresh/VANTOMIR.DAY"));
  for (const char* d : {"again", "fresh"}) {
    ASSERT_EQ(testing::RunVantomir(d, {"--html=week.html", "--days=7"}).status, 0);
  }
  for (const char* name : {"/page.html", "/week.html"}) {
    const std::string page = ReadFile(std::string("again") + name);
    EXPECT_EQ(testing::Count(page, "<circle"), testing::Count(ReadFile(std::string("fresh") + name), "<circle"));
    EXPECT_EQ(page.find("FIDONEWS"), std::string::npos) << name;
    EXPECT_NE(page.find("NEWAREA"), std::string::npos) << name;
  }
  const std::vector<std::vector<std::string>> views = {{"--export=json", "--days=7"},
                                                       {"--export=csv", "--month=1994-12"},
                                                       {"--export=json"},
                                                       {"--summary=s.txt", "--days=30"}};
  for (const std::vector<std::string>& view : views) {
    SCOPED_TRACE(view.front());
    const testing::ProgramResult again = testing::RunVantomir("again", view);
    const testing::ProgramResult fresh = testing::RunVantomir("fresh", view);
    EXPECT_EQ(again.status, 0) << again.errors;
    EXPECT_EQ(again.output, fresh.output);
    EXPECT_EQ(again.errors, fresh.errors);
  }
  EXPECT_EQ(ReadFile("again/s.txt"), ReadFile("fresh/s.txt"));
  // Begun anew once more: the next free name, the first one kept.
  const std::string second = ReadFile("again/VANTOMIR.DAY");
  for (const char* name : {"ESTATS.DAT", "TINSTATS.DAT", "TONSTATS.DAT"}) fs::remove(std::string("again/") + name);
  ASSERT_EQ(testing::RunVantomir("again", {}).status, 0);
  EXPECT_EQ(ReadFile("again/VANTOMIR.DAY.1"), earlier);
  EXPECT_EQ(ReadFile("again/VANTOMIR.DAY.2"), second);
}

}  // namespace
}  // namespace vantomir
