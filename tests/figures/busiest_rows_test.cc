// A table cut to its busiest rows against the whole table sorted and summed
// as the outputs did before the cut: the same rows kept, of equal traffic in
// key order, and the rest's sums bit for bit, whole numbers summed as they
// come and others, whose sum the order changes, from passes in rank order.
#include "figures/busiest_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "figures/whole_history.h"
#include "support/record_bytes.h"

namespace vantomir {
namespace {

struct Row {
  std::string key;
  double first = 0;
  double second = 0;
  double dupes = 0;
};

std::uint64_t Bits(double value) { return std::bit_cast<std::uint64_t>(value); }

// The whole table sorted, busiest first and of equal traffic in key order,
// equal rows in the order they came; the rows after the first `most` summed
// in that order.
struct Sorted {
  std::vector<PeriodRow> kept;
  std::size_t cutRows = 0;
  PeriodRow rest;
  std::vector<bool> isKept;  // of each row, in the order they came
};

Sorted SortAndSum(const std::vector<Row>& rows, std::size_t most) {
  std::vector<std::size_t> order;
  std::vector<PeriodRow> all;
  for (const Row& r : rows) {
    order.push_back(all.size());
    all.push_back(PeriodRow{testing::Text(r.key, 25), r.first, r.second, r.dupes});
  }
  std::stable_sort(order.begin(), order.end(), [&](std::size_t i, std::size_t j) {
    const PeriodRow& a = all[i];
    const PeriodRow& b = all[j];
    return a.Amount() != b.Amount() ? a.Amount() > b.Amount() : a.key < b.key;
  });
  Sorted sorted;
  sorted.isKept.resize(rows.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    const PeriodRow& row = all[order[i]];
    if (i < most) {
      sorted.kept.push_back(row);
      sorted.isKept[order[i]] = true;
      continue;
    }
    ++sorted.cutRows;
    sorted.rest.first += row.first;
    sorted.rest.second += row.second;
    sorted.rest.dupes += row.dupes;
  }
  return sorted;
}

// The table through BusiestRows, given every row again for as many passes
// as it asks.
PeriodTable Cut(const std::vector<Row>& rows, std::size_t most, std::size_t rowsAPass, int* passes) {
  PeriodTable table;
  BusiestRows busiest(most, rowsAPass);
  for (const Row& r : rows) {
    busiest.Add(testing::Text(r.key, 25), r.first, r.second, r.dupes);
    table.first += r.first;
    table.second += r.second;
  }
  *passes = 0;
  while (busiest.AnotherPass()) {
    ++*passes;
    for (const Row& r : rows) busiest.AddAgain(testing::Text(r.key, 25), r.first, r.second, r.dupes);
  }
  busiest.Finish(&table, 7);
  return table;
}

struct RowsCase {
  const char* name;
  std::vector<Row> rows;
  // Whether the rest's sums need its rank order, rather than any.
  bool ordered;
};

class BusiestRowsCut : public ::testing::TestWithParam<RowsCase> {};

TEST_P(BusiestRowsCut, KeepsTheSortedTablesFirstRowsAndSumsTheRestAsItDid) {
  const RowsCase& c = GetParam();
  const std::size_t n = c.rows.size();
  for (std::size_t most : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{4},
                           std::size_t{5}, n > 0 ? n - 1 : 0, n, n + 1, kEveryRow}) {
    const Sorted expected = SortAndSum(c.rows, most);
    for (std::size_t rowsAPass : {std::size_t{1}, std::size_t{2}, std::size_t{3}, BusiestRows::kRowsAPass}) {
      SCOPED_TRACE(::testing::Message() << "most " << most << ", rows a pass " << rowsAPass);
      int passes = 0;
      const PeriodTable cut = Cut(c.rows, most, rowsAPass, &passes);
      ASSERT_EQ(cut.rows.size(), expected.kept.size());
      for (std::size_t i = 0; i < cut.rows.size(); ++i) {
        const PeriodRow& got = cut.rows[i];
        const PeriodRow& want = expected.kept[i];
        EXPECT_EQ(got.key, want.key) << "row " << i;
        EXPECT_EQ(Bits(got.first), Bits(want.first)) << "row " << i;
        EXPECT_EQ(Bits(got.second), Bits(want.second)) << "row " << i;
        EXPECT_EQ(Bits(got.dupes), Bits(want.dupes)) << "row " << i;
        EXPECT_EQ(Bits(got.share), Bits(want.Amount() / (cut.first + cut.second) * 100)) << "row " << i;
        EXPECT_EQ(Bits(got.perDay), Bits(want.Amount() / 7)) << "row " << i;
      }
      EXPECT_EQ(cut.cutRows, expected.cutRows);
      EXPECT_EQ(cut.Rows(), n);
      EXPECT_EQ(Bits(cut.cut.first), Bits(expected.rest.first));
      EXPECT_EQ(Bits(cut.cut.second), Bits(expected.rest.second));
      EXPECT_EQ(Bits(cut.cut.dupes), Bits(expected.rest.dupes));
      // The rest row as the summary shows it, against RestOf of the whole
      // sorted table.
      PeriodTable whole;
      whole.rows = SortAndSum(c.rows, kEveryRow).kept;
      whole.first = cut.first;
      whole.second = cut.second;
      const std::size_t shown = std::min(most, n);
      const PeriodRow rest = RestOf(cut, shown, 7);
      const PeriodRow wholeRest = RestOf(whole, shown, 7);
      EXPECT_EQ(Bits(rest.Amount()), Bits(wholeRest.Amount()));
      EXPECT_EQ(Bits(rest.share), Bits(wholeRest.share));
      EXPECT_EQ(Bits(rest.perDay), Bits(wholeRest.perDay));
      // Whole numbers need no second read of their source.
      if (!c.ordered) EXPECT_EQ(passes, 0);
    }
  }
  if (c.ordered) {
    // The case is one where the order shows: the rest summed as its rows
    // come gives another sum.
    const Sorted sorted = SortAndSum(c.rows, 1);
    PeriodRow asTheyCome;
    for (std::size_t i = 0; i < n; ++i) {
      if (sorted.isKept[i]) continue;
      asTheyCome.first += c.rows[i].first;
      asTheyCome.second += c.rows[i].second;
    }
    EXPECT_TRUE(Bits(asTheyCome.first) != Bits(sorted.rest.first) ||
                Bits(asTheyCome.second) != Bits(sorted.rest.second))
        << "the order does not show in this case";
  }
}

std::vector<Row> TiesAtTheCut() {
  // Four rows of 30 around the cuts at 3, 4 and 5, their keys out of order;
  // a split the other way round is the same traffic.
  return {{"E", 10, 0, 1},     {"TIE.D", 20, 10, 2}, {"TOP", 90, 9, 0},    {"TIE.B", 30, 0, 3}, {"SECOND", 50, 0, 0},
          {"TIE.A", 0, 30, 4}, {"F", 1, 0, 0},       {"TIE.C", 15, 15, 5}, {"G", 0, 1, 6}};
}

std::vector<Row> Fractions() {
  std::vector<Row> rows;
  for (int i = 0; i < 40; ++i) {
    rows.push_back({"F." + std::to_string((i * 17) % 40), 0.1 * (i % 9) + 1.0 / 3, (i % 4) * 0.7, double(i % 3)});
  }
  return rows;
}

std::vector<Row> PastTwoTo53() {
  // Summed busiest first, each 1 after 4e16 is lost to rounding; summed as
  // they come, the ones add up first.
  std::vector<Row> rows = {{"ONE.0", 1, 0, 0}, {"HUGE.DAMAGE", 3e38, 1, 0}, {"ONE.1", 1, 0, 0}};
  for (int i = 2; i < 20; ++i) rows.push_back({"ONE." + std::to_string(i), 1, 0, 0});
  rows.push_back({"BIG", 1e16, 0, 0});
  rows.push_back({"BIGGEST", 3e16, 0, 0});
  return rows;
}

std::vector<Row> EqualKeys() {
  // A damaged file's key twice with the same traffic: in the order it came.
  return {{"TWICE", 7, 3, 1}, {"ONCE", 10, 0, 0}, {"TWICE", 3, 7, 2}, {"TWICE", 5, 5, 3}, {"LAST", 1, 0, 0}};
}

INSTANTIATE_TEST_SUITE_P(BusiestRows, BusiestRowsCut,
                         ::testing::Values(RowsCase{"TiesAtTheCut", TiesAtTheCut(), false},
                                           RowsCase{"Fractions", Fractions(), true},
                                           RowsCase{"PastTwoTo53", PastTwoTo53(), true},
                                           RowsCase{"EqualKeys", EqualKeys(), false}),
                         [](const ::testing::TestParamInfo<RowsCase>& info) { return std::string(info.param.name); });

TEST(BusiestRows, ATableWithoutRows) {
  PeriodTable table;
  BusiestRows busiest(3);
  EXPECT_FALSE(busiest.AnotherPass());
  busiest.Finish(&table, 0);
  EXPECT_TRUE(table.rows.empty());
  EXPECT_EQ(table.Rows(), 0u);
}

}  // namespace
}  // namespace vantomir
