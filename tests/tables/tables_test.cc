/*
 * Checks that FindOrAdd maps a key to a row numbered from 1 in the echo, inbound and outbound
 * tables. A call with a known key returns its row, and a call with a new key appends one. Either
 * way currentRow ends up on that row, while count rises only on an append. Each test builds its
 * own tables, so they share no state and can run in any order.
 */
#include "tables/tables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantomir {
namespace {

TEST(FindOrAdd, EmptyTableGetsRowOneAndFindsItAgain) {
  EchoTable echo;
  EXPECT_EQ(echo.currentRow, 0u);
  EXPECT_EQ(FindOrAdd(echo, "K"), 1u);
  EXPECT_EQ(echo.count, 1);
  EXPECT_EQ(echo.currentRow, 1u);
  EXPECT_EQ(FindOrAdd(echo, "K"), 1u);
  EXPECT_EQ(echo.count, 1);
  EXPECT_EQ(echo.RowsInUse(), 1u);
}

TEST(FindOrAdd, KeepsFirstSeenOrderAndMovesTheCurrentRow) {
  EchoTable echo;
  EXPECT_EQ(FindOrAdd(echo, "K"), 1u);
  EXPECT_EQ(FindOrAdd(echo, "L"), 2u);
  EXPECT_EQ(echo.currentRow, 2u);
  EXPECT_EQ(FindOrAdd(echo, "K"), 1u);
  // A hit moves currentRow as well, here from 2 back to 1, though no row was added.
  EXPECT_EQ(echo.currentRow, 1u);
  EXPECT_EQ(FindOrAdd(echo, "A"), 3u);
  EXPECT_EQ(echo.count, 3);
  // Row 0 never holds a key; keys stay in the order first met, not sorted.
  EXPECT_EQ(echo.tag, (std::vector<std::string>{"", "K", "L", "A"}));
}

TEST(FindOrAdd, KeysDifferingInCaseOrTrailingBlankAreDistinct) {
  InboundTable inbound;
  // The embedded NUL needs the explicit length 2: built from the bare literal, the string would
  // stop at "A", and the last key would then find row 12 instead of getting row 13.
  const std::vector<std::string> keys = {"2:250/1", "2:250/1 ", "2:250/1  ", " 2:250/1", "abc", "ABC", "Abc",
                                         // Equal first eight bytes, different lengths or later bytes.
                                         "LONG.AREA.NAME.1", "LONG.AREA.NAME.2", "LONG.AREA.NAME", "LONG.ARE",
                                         std::string("A\0", 2), "A"};
  for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(FindOrAdd(inbound, keys[i]), i + 1) << keys[i];
  for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(FindOrAdd(inbound, keys[i]), i + 1) << keys[i];
  EXPECT_EQ(inbound.count, static_cast<float>(keys.size()));
}

TEST(FindOrAdd, EmptyKeyIsAnOrdinaryKey) {
  OutboundTable outbound;
  EXPECT_EQ(FindOrAdd(outbound, ""), 1u);
  EXPECT_EQ(outbound.count, 1);
  EXPECT_EQ(FindOrAdd(outbound, "2:250/1 "), 2u);
  EXPECT_EQ(FindOrAdd(outbound, ""), 1u);
  EXPECT_EQ(outbound.currentRow, 1u);
  EXPECT_EQ(outbound.count, 2);
}

TEST(FindOrAdd, NewRowsStartWithAllAmountsZero) {
  EchoTable echo;
  InboundTable inbound;
  OutboundTable outbound;
  FindOrAdd(echo, "A");
  // Non-zero amounts in row 1 would show up in row 2 if an append copied the previous row.
  echo.received[1] = 5;
  echo.sent[1] = 6;
  FindOrAdd(inbound, "N");
  inbound.packetBytes[1] = inbound.archiveBytes[1] = inbound.dupes[1] = 7;
  FindOrAdd(outbound, "N");
  outbound.packetBytes[1] = 8;

  // ASSERT ends the test here on a wrong row, before the lines below index row 2.
  ASSERT_EQ(FindOrAdd(echo, "B"), 2u);
  EXPECT_EQ(echo.tag[2], "B");
  EXPECT_EQ(echo.received[2], 0);
  EXPECT_EQ(echo.sent[2], 0);
  EXPECT_EQ(echo.firstDay[2], 0);
  ASSERT_EQ(FindOrAdd(inbound, "M"), 2u);
  EXPECT_EQ(inbound.node[2], "M");
  EXPECT_EQ(inbound.packetBytes[2], 0);
  EXPECT_EQ(inbound.archiveBytes[2], 0);
  EXPECT_EQ(inbound.dupes[2], 0);
  EXPECT_EQ(inbound.firstDay[2], 0);
  ASSERT_EQ(FindOrAdd(outbound, "M"), 2u);
  EXPECT_EQ(outbound.node[2], "M");
  EXPECT_EQ(outbound.packetBytes[2], 0);
  EXPECT_EQ(outbound.firstDay[2], 0);
  // Finding a row leaves its amounts alone.
  FindOrAdd(echo, "A");
  EXPECT_EQ(echo.received[1], 5);
  EXPECT_EQ(echo.sent[1], 6);
}

// Far beyond the old fixed capacities: every key keeps its row while the
// index grows underneath.
TEST(FindOrAdd, ManyDistinctKeysKeepTheirRows) {
  EchoTable echo;
  const std::size_t keys = 100000;
  for (std::size_t i = 0; i < keys; ++i) ASSERT_EQ(FindOrAdd(echo, "AREA." + std::to_string(i)), i + 1);
  EXPECT_EQ(echo.count, static_cast<float>(keys));
  // Samples 101 keys, from 0 to 99700, now that the table is full.
  for (std::size_t i = 0; i < keys; i += 997) {
    ASSERT_EQ(FindOrAdd(echo, "AREA." + std::to_string(i)), i + 1);
    EXPECT_EQ(echo.tag[i + 1], "AREA." + std::to_string(i));
  }
  // The stride skips the last key, 99999, so it is looked up separately and must give row 100000.
  EXPECT_EQ(FindOrAdd(echo, "AREA." + std::to_string(keys - 1)), keys);
  EXPECT_EQ(echo.count, static_cast<float>(keys));
}

}  // namespace
}  // namespace vantomir
