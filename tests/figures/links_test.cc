// One row per link: keys taken apart and joined, the zone most links share,
// and a table's rows joined once each, held or read again.
#include "figures/links.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "support/record_bytes.h"
#include "support/series_days.h"

namespace vantomir {
namespace {

using testing::InKept;

TEST(LinkKeys, AKeyWithoutAZoneTakesTheZoneGiven) {
  const struct {
    std::string key;
    std::optional<int> zone;
    std::string joined;
  } cases[] = {
      {"5020/400       ", 2, "2:5020/400"},
      {"5020/400.1", 2, "2:5020/400.1"},
      {"2:5020/400     ", 3, "2:5020/400"},
      {"5020/400", std::nullopt, "5020/400"},
      {"32767/32767.32767", 32767, "32767:32767/32767.32767"},
      // No address: as it is, less its blanks.
      {"5020/", 2, "5020/"},
      {"5020/400x", 2, "5020/400x"},
      {"123456/1", 2, "123456/1"},
      {"0:5020/400", 2, "0:5020/400"},
      {"N00001  ", 2, "N00001"},
      {"", 2, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(JoinedLinkKey(c.key, c.zone).View(), c.joined) << c.key;
  EXPECT_FALSE(ParseNodeKey("5020/400 x"));
  EXPECT_EQ(ParseNodeKey("2:5020/400.1 ")->rest, "5020/400.1");
  EXPECT_EQ(ParseNodeKey("5020/400")->zone, std::nullopt);
}

TEST(LinkKeys, TheZoneMostLinksShareOfEqualCountsTheLowest) {
  ZoneCount zones;
  EXPECT_EQ(zones.Most(), std::nullopt);
  for (int zone : {5, 2, 5, 2, 1}) zones.Add(zone);
  EXPECT_EQ(zones.Most(), 2);
  zones.Add(5);
  EXPECT_EQ(zones.Most(), 5);
}

// A table of a link under two keys, a key without a zone of another zone's
// node, a link without a zone alone and one that is no address: each link
// once, the keys with a zone in file order, then the others in key order;
// the same whether the rows were held or read again.
TEST(LinkRows, EachLinkComesOnceWithTheRowsJoinedInIt) {
  const std::string file = InKept("5020/400", 10, 0, 1, 7) + InKept("2:5020/99", 1, 2, 0, 3) +
                           InKept("2:5020/400", 0, 20, 2, 5) + InKept("1:5020/7", 4, 0, 0, 9) +
                           InKept("5020/7", 8, 0, 0, 9) + InKept("5020/1", 3, 0, 0, 6) + InKept("HUB", 5, 0, 0, 2);
  using Got = std::tuple<std::string, double, double, double, int, int>;
  const std::vector<Got> want = {{"2:5020/99", 1, 2, 0, 3, 3}, {"2:5020/400", 10, 20, 3, 5, 7},
                                 {"1:5020/7", 4, 0, 0, 9, 9},  {"HUB", 5, 0, 0, 2, 2},
                                 {"2:5020/1", 3, 0, 0, 6, 6},  {"2:5020/7", 8, 0, 0, 9, 9}};
  HistoryFiles history;
  history[Table::kInbound] = file;
  for (std::size_t held : {LinkRows::kHeldBytes, std::size_t{35}}) {
    SCOPED_TRACE(held);
    LinkRows rows(held);
    std::size_t taken = 0;
    for (std::size_t at = 0; at < file.size(); at += 35) taken += rows.Take(Table::kInbound, &file[at]);
    EXPECT_EQ(taken, 4u);
    ASSERT_TRUE(rows.Joins(Table::kInbound));
    EXPECT_FALSE(rows.Joins(Table::kOutbound));
    EXPECT_EQ(rows.MostZone(), 2);
    std::vector<Got> got;
    // Rows held are not read again.
    const RecordsAgain again = held == LinkRows::kHeldBytes
                                   ? RecordsAgain([](Table, const auto&) { ADD_FAILURE() << "read again"; })
                                   : testing::EachRecordOf(history);
    rows.Each(Table::kInbound, rows.MostZone(), again, [&](const LinkRow& l) {
      got.emplace_back(std::string(l.key), l.first, l.second, l.dupes, l.firstDay, l.lastFirstDay);
    });
    EXPECT_EQ(got, want);
    EXPECT_TRUE(rows.Joined(Table::kInbound, "5020/400       "));
    EXPECT_FALSE(rows.Joined(Table::kInbound, "5020/7"));
    EXPECT_FALSE(rows.Joined(Table::kInbound, "2:5020/400"));
  }
}

}  // namespace
}  // namespace vantomir
