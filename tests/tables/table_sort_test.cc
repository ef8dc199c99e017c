#include "tables/table_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tables/tables.h"

namespace vantomir {
namespace {

// Rows appended directly, so that equal keys and fractional counts can be set
// up the way a reloaded history may hold them.
EchoTable Echo(const std::vector<std::string>& tags) {
  EchoTable t;
  for (const std::string& tag : tags) {
    t.tag.push_back(tag);
    t.received.push_back(static_cast<float>(t.tag.size() - 1));
    t.sent.push_back(static_cast<float>(100 + t.tag.size() - 1));
    t.firstDay.push_back(static_cast<std::int16_t>(1000 + t.tag.size() - 1));
  }
  t.count = static_cast<float>(tags.size());
  return t;
}

std::vector<std::string> Keys(const std::vector<std::string>& column) {
  return std::vector<std::string>(column.begin() + 1, column.end());
}

struct OrderCase {
  const char* name;
  std::vector<std::string> given;
  std::vector<std::string> sorted;
};

void PrintTo(const OrderCase& c, std::ostream* out) { *out << c.name; }

class EchoSortOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(EchoSortOrder, SortsByUnsignedBytes) {
  EchoTable t = Echo(GetParam().given);
  SortEchoTable(t);
  EXPECT_EQ(Keys(t.tag), GetParam().sorted);
  EXPECT_EQ(t.count, static_cast<float>(GetParam().given.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, EchoSortOrder,
    ::testing::Values(OrderCase{"UpperBeforeLower", {"alpha ", "ZETA "}, {"ZETA ", "alpha "}},
                      OrderCase{"PrefixFirst", {"ABCD", "ABC"}, {"ABC", "ABCD"}},
                      OrderCase{"NodesAsText", {"1:100/3", "1:100/20"}, {"1:100/20", "1:100/3"}},
                      OrderCase{"NetmailFirst",
                                {"alpha ", "0DAY ", "**NETMAIL**", "ZETA "},
                                {"**NETMAIL**", "0DAY ", "ZETA ", "alpha "}},
                      // A byte of 128 or more sorts after every ASCII byte, not before.
                      OrderCase{"HighBytesLast",
                                {"\x8E"
                                 "KO ",
                                 "~X ", "zz ", "\xFF", "A "},
                                {"A ", "zz ", "~X ",
                                 "\x8E"
                                 "KO ",
                                 "\xFF"}},
                      OrderCase{"BlankBeforeDot", {"A.B ", "A B "}, {"A B ", "A.B "}},
                      // Keys alike in their first sixteen bytes, which decide most.
                      OrderCase{"PastSixteenBytes",
                                {"ABCDEFGHIJKLMNOPZ", "ABCDEFGHIJKLMNOPA", "ABCDEFGHIJKLMNOP"},
                                {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOPA", "ABCDEFGHIJKLMNOPZ"}},
                      OrderCase{"NulAfterTheKey", {std::string("AB\0", 3), "AB"}, {"AB", std::string("AB\0", 3)}},
                      OrderCase{"EmptyKeyFirst", {"B", "", "A"}, {"", "A", "B"}},
                      OrderCase{"Descending", {"E", "D", "C", "B", "A"}, {"A", "B", "C", "D", "E"}},
                      OrderCase{"AlreadySorted", {"A", "B", "C"}, {"A", "B", "C"}},
                      OrderCase{"OneRow", {"ONLY"}, {"ONLY"}}, OrderCase{"NoRows", {}, {}}),
    [](const ::testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

TEST(EchoSort, MovesWholeRowsAndKeepsEqualKeysInOrder) {
  // Rows 1..4: received 1..4, sent 101..104, firstDay 1001..1004.
  EchoTable t = Echo({"B", "A", "B", "A"});
  t.received[0] = 77;  // row 0 is never part of a sort
  SortEchoTable(t);
  EXPECT_EQ(Keys(t.tag), (std::vector<std::string>{"A", "A", "B", "B"}));
  EXPECT_EQ(t.received, (std::vector<float>{77, 2, 4, 1, 3}));
  EXPECT_EQ(t.sent, (std::vector<float>{0, 102, 104, 101, 103}));
  EXPECT_EQ(t.firstDay, (std::vector<std::int16_t>{0, 1002, 1004, 1001, 1003}));
}

TEST(EchoSort, WorksOnRowsFromFindOrAdd) {
  EchoTable t;
  for (const char* tag : {"ZETA ", "**NETMAIL**", "alpha ", "ZETA "}) FindOrAdd(t, tag);
  t.received[1] = 12;
  t.received[2] = 3;
  t.received[3] = 40;
  SortEchoTable(t);
  EXPECT_EQ(Keys(t.tag), (std::vector<std::string>{"**NETMAIL**", "ZETA ", "alpha "}));
  EXPECT_EQ(t.received, (std::vector<float>{0, 3, 12, 40}));
}

// Big tables give the order of a stable sort by unsigned bytes. Keys drawn
// from few bytes, so that long shared prefixes, equal keys, NULs and high
// bytes all occur.
TEST(EchoSort, BigTablesKeepTheOrderOfAStableSortByBytes) {
  std::mt19937 random(5);
  const std::string alphabet("AB\0\xE9 :", 6);
  for (std::size_t rows : {511, 512, 3000, 20000}) {
    std::vector<std::string> tags;
    for (std::size_t i = 0; i < rows; ++i) {
      std::string tag = random() % 2 ? "2:5000/" : "";
      const std::size_t length = random() % 13;
      for (std::size_t c = 0; c < length; ++c) tag += alphabet[random() % alphabet.size()];
      tags.push_back(tag);
    }
    EchoTable t = Echo(tags);
    SortEchoTable(t);
    // Rows carry their old number in `received`, so equal keys show their order.
    std::vector<std::pair<std::string, float>> expected;
    for (std::size_t i = 0; i < rows; ++i) expected.emplace_back(tags[i], static_cast<float>(i + 1));
    std::stable_sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::pair<std::string, float>> sorted;
    for (std::size_t i = 1; i <= rows; ++i) sorted.emplace_back(t.tag[i], t.received[i]);
    ASSERT_EQ(sorted, expected) << rows << " rows";
  }
}

struct CountCase {
  float count;
  std::vector<std::string> sorted;
};

void PrintTo(const CountCase& c, std::ostream* out) { *out << "count " << c.count; }

// "Count2_6", "CountMinus1": the count in characters a test name may hold.
std::string CountName(const ::testing::TestParamInfo<CountCase>& info) {
  std::ostringstream text;
  text << info.param.count;
  std::string name = "Count";
  for (char c : text.str()) {
    if (c == '-') {
      name += "Minus";
    } else {
      name += c == '.' ? '_' : c;
    }
  }
  return name;
}

class FractionalCount : public ::testing::TestWithParam<CountCase> {};

// The passes compare rows 1 to (count - 1, rounded halves to even) + 1; rows
// beyond stay where they are.
TEST_P(FractionalCount, SortsOnlyTheRowsThePassesReach) {
  EchoTable t = Echo({"E", "D", "C", "B", "A"});
  t.count = GetParam().count;
  SortEchoTable(t);
  EXPECT_EQ(Keys(t.tag), GetParam().sorted);
  EXPECT_EQ(t.count, GetParam().count);
}

INSTANTIATE_TEST_SUITE_P(Counts, FractionalCount,
                         ::testing::Values(CountCase{2.6f, {"C", "D", "E", "B", "A"}},
                                           CountCase{3.5f, {"C", "D", "E", "B", "A"}},  // 2.5 -> 2
                                           CountCase{2.5f, {"C", "D", "E", "B", "A"}},  // 1.5 -> 2
                                           CountCase{1.5f, {"E", "D", "C", "B", "A"}},  // 0.5 -> 0
                                           CountCase{0.4f, {"E", "D", "C", "B", "A"}},
                                           CountCase{-1.0f, {"E", "D", "C", "B", "A"}},
                                           CountCase{4.0f, {"B", "C", "D", "E", "A"}}),
                         CountName);

TEST(InboundSort, MovesEveryColumn) {
  InboundTable t;
  for (const char* node : {"250/1", "2:250/1", "100/3", "100/20"}) FindOrAdd(t, node);
  for (std::size_t i = 1; i <= 4; ++i) {
    t.packetBytes[i] = static_cast<float>(i);
    t.archiveBytes[i] = static_cast<float>(10 * i);
    t.dupes[i] = static_cast<float>(100 * i);
    t.firstDay[i] = static_cast<std::int16_t>(1000 + i);
  }
  SortInboundTable(t);
  EXPECT_EQ(Keys(t.node), (std::vector<std::string>{"100/20", "100/3", "250/1", "2:250/1"}));
  EXPECT_EQ(t.packetBytes, (std::vector<float>{0, 4, 3, 1, 2}));
  EXPECT_EQ(t.archiveBytes, (std::vector<float>{0, 40, 30, 10, 20}));
  EXPECT_EQ(t.dupes, (std::vector<float>{0, 400, 300, 100, 200}));
  EXPECT_EQ(t.firstDay, (std::vector<std::int16_t>{0, 1004, 1003, 1001, 1002}));
}

TEST(InboundSort, FractionalCountBelowOneSortsNothing) {
  InboundTable t;
  for (const char* node : {"B", "A"}) FindOrAdd(t, node);
  t.count = 0.4f;
  SortInboundTable(t);
  EXPECT_EQ(Keys(t.node), (std::vector<std::string>{"B", "A"}));
}

TEST(OutboundSort, MovesEveryColumn) {
  OutboundTable t;
  for (const char* node : {"2:250/3 ", "\x81:1/1 ", "1:100/3 ", "1:100/20 "}) FindOrAdd(t, node);
  for (std::size_t i = 1; i <= 4; ++i) {
    t.packetBytes[i] = static_cast<float>(i);
    t.firstDay[i] = static_cast<std::int16_t>(-i);
  }
  SortOutboundTable(t);
  EXPECT_EQ(Keys(t.node), (std::vector<std::string>{"1:100/20 ", "1:100/3 ", "2:250/3 ", "\x81:1/1 "}));
  EXPECT_EQ(t.packetBytes, (std::vector<float>{0, 4, 3, 1, 2}));
  EXPECT_EQ(t.firstDay, (std::vector<std::int16_t>{0, -4, -3, -1, -2}));
}

TEST(OutboundSort, FractionalCountSortsReachedRows) {
  OutboundTable t;
  for (const char* node : {"C", "B", "A"}) FindOrAdd(t, node);
  t.count = 1.6f;  // 0.6 -> 1: rows 1 and 2
  SortOutboundTable(t);
  EXPECT_EQ(Keys(t.node), (std::vector<std::string>{"B", "C", "A"}));
}

}  // namespace
}  // namespace vantomir
