// What the page adds, against a plain sort of every row: the busiest rows
// and the ten busiest bars of tables of any size, with many ties, whether
// the tables are in key order or not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "figures/figures.h"
#include "tables/tables.h"

namespace vantomir {
namespace {

constexpr std::size_t kTop = 100;

std::string Key(int n) {
  char key[16];
  std::snprintf(key, sizeof key, "N%05d", n);
  return key;
}

// Rows in key order, or in a shuffled order; few distinct amounts, so that
// most rows tie.
DayTables RandomTables(int rows, bool keyOrder, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<int> keys(static_cast<std::size_t>(rows));
  for (int i = 0; i < rows; ++i) keys[static_cast<std::size_t>(i)] = i;
  if (!keyOrder) std::shuffle(keys.begin(), keys.end(), random);
  auto amount = [&] { return static_cast<float>(random() % 4); };
  DayTables t;
  for (int k : keys) {
    std::size_t row = FindOrAdd(t.echo, Key(k));
    t.echo.received[row] = amount();
    t.echo.sent[row] = amount();
    // Links: some nodes only in, some only out, most in both; some keys
    // with blanks after them, a few nodes in two rows of the inbound table.
    if (k % 5 != 0) {
      row = FindOrAdd(t.inbound, k % 4 == 0 ? Key(k) + "  " : Key(k));
      t.inbound.packetBytes[row] = 100 * amount();
      t.inbound.archiveBytes[row] = 100 * amount();
    }
    if (k % 11 == 0) t.inbound.packetBytes[FindOrAdd(t.inbound, Key(k) + " ")] = 100 * amount();
    if (k % 7 != 0) t.outbound.packetBytes[FindOrAdd(t.outbound, k % 3 == 0 ? Key(k) + " " : Key(k))] = 100 * amount();
  }
  t.echo.count = static_cast<float>(t.echo.Size());
  t.inbound.count = static_cast<float>(t.inbound.Size());
  t.outbound.count = static_cast<float>(t.outbound.Size());
  return t;
}

// Rows 1 to n by traffic, the busiest first, of equal traffic the first row first.
std::vector<std::size_t> SortedRows(std::size_t rows, const std::function<double(std::size_t)>& traffic) {
  std::vector<std::size_t> order(rows);
  for (std::size_t i = 0; i < rows; ++i) order[i] = i + 1;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return traffic(a) > traffic(b); });
  order.resize(std::min(rows, kTop));
  return order;
}

using BarText = std::tuple<std::string, double, double>;

std::vector<BarText> Texts(const std::vector<Bar>& bars) {
  std::vector<BarText> texts;
  for (const Bar& bar : bars) texts.emplace_back(std::string(bar.key), bar.first, bar.second);
  return texts;
}

// The bars with traffic, the largest sums first, of equal sums the first key.
std::vector<BarText> TopBars(std::vector<BarText> bars) {
  std::erase_if(bars, [](const BarText& b) { return !(std::get<1>(b) + std::get<2>(b) > 0); });
  std::sort(bars.begin(), bars.end(), [](const BarText& a, const BarText& b) {
    const double x = std::get<1>(a) + std::get<2>(a), y = std::get<1>(b) + std::get<2>(b);
    return x != y ? x > y : std::get<0>(a) < std::get<0>(b);
  });
  bars.resize(std::min(bars.size(), kBars));
  return bars;
}

class PagePartTest : public ::testing::TestWithParam<std::tuple<int, bool>> {};

TEST_P(PagePartTest, BusiestRowsAndBarsAreThoseOfAFullSort) {
  const auto [rows, keyOrder] = GetParam();
  ReportSwitches on;
  on.echo = on.inbound = on.outbound = true;
  for (unsigned seed = 1; seed <= 3; ++seed) {
    const DayTables t = RandomTables(rows, keyOrder, seed);
    const PagePart part = WorkOutPagePart(on, t, kTop);
    const EchoTable& e = t.echo;
    const InboundTable& in = t.inbound;
    const OutboundTable& out = t.outbound;
    EXPECT_EQ(part.echo, SortedRows(e.Size(), [&](std::size_t r) { return double{e.received[r]} + e.sent[r]; }));
    EXPECT_EQ(part.inbound,
              SortedRows(in.Size(), [&](std::size_t r) { return double{in.packetBytes[r]} + in.archiveBytes[r]; }));
    EXPECT_EQ(part.outbound, SortedRows(out.Size(), [&](std::size_t r) { return double{out.packetBytes[r]}; }));

    std::vector<BarText> echo;
    for (std::size_t r = 1; r <= e.Size(); ++r) echo.emplace_back(e.tag[r], e.received[r], e.sent[r]);
    EXPECT_EQ(Texts(part.echoBars), TopBars(echo));
    // One link a node, whatever blanks its keys end with.
    auto node = [](std::string key) { return key.erase(key.find_last_not_of(' ') + 1); };
    std::map<std::string, std::pair<double, double>> links;
    for (std::size_t r = 1; r <= in.Size(); ++r)
      links[node(in.node[r])].first += double{in.packetBytes[r]} + in.archiveBytes[r];
    for (std::size_t r = 1; r <= out.Size(); ++r) links[node(out.node[r])].second += out.packetBytes[r];
    std::vector<BarText> link;
    for (const auto& [node, bytes] : links) link.emplace_back(node, bytes.first, bytes.second);
    EXPECT_EQ(Texts(part.linkBars), TopBars(link));
  }
}

// A period's bars: its rows are busiest first already; the links join the
// inbound and outbound rows by node, whatever blanks a key ends with.
TEST(PagePart, PeriodBarsAreTheTenBusiestAndTheLinksJoinedByNode) {
  PeriodFigures f;
  for (int i = 0; i < 12; ++i) {
    f.tables[Table::kEcho].rows.push_back(PeriodRow{Key(i) + "   ", 100.0 - i, 1});
  }
  auto& in = f.tables[Table::kInbound].rows;
  auto& out = f.tables[Table::kOutbound].rows;
  in = {PeriodRow{"2:1/1          ", 60, 40}, PeriodRow{"2:1/2          ", 50, 0}};
  out = {PeriodRow{"2:1/3          ", 200}, PeriodRow{"2:1/1", 30}};
  const PeriodBars bars = WorkOutPeriodBars(f);
  ASSERT_EQ(bars.echo.size(), kBars);
  EXPECT_EQ(bars.echo.front().key, Key(0) + "   ");
  EXPECT_EQ(bars.echo.back().key, Key(9) + "   ");
  EXPECT_EQ(Texts(bars.links), (std::vector<BarText>{{"2:1/3", 0, 200}, {"2:1/1", 100, 30}, {"2:1/2", 50, 0}}));
}

INSTANTIATE_TEST_SUITE_P(PagePart, PagePartTest,
                         ::testing::Combine(::testing::Values(0, 1, 9, 10, 11, 99, 100, 101, 3000), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<int, bool>>& info) {
                           return "Rows" + std::to_string(std::get<0>(info.param)) +
                                  (std::get<1>(info.param) ? "InKeyOrder" : "Shuffled");
                         });

}  // namespace
}  // namespace vantomir
