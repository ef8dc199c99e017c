// The figures every output shows, worked out once from hand-made tables:
// single-precision totals in the order the report prints the rows, the row
// where a total would go beyond single precision, the averages per day, and
// the day series' days with their gaps.
#include "figures/figures.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "tables/tables.h"

namespace vantomir {
namespace {

void AddEcho(EchoTable& t, const std::string& tag, float received, float sent, std::int16_t firstDay = 0) {
  const std::size_t row = FindOrAdd(t, tag);
  t.received[row] = received;
  t.sent[row] = sent;
  t.firstDay[row] = firstDay;
}
void AddInbound(InboundTable& t, const std::string& node, float packets, float archives, std::int16_t firstDay = 0) {
  const std::size_t row = FindOrAdd(t, node);
  t.packetBytes[row] = packets;
  t.archiveBytes[row] = archives;
  t.firstDay[row] = firstDay;
}
void AddOutbound(OutboundTable& t, const std::string& node, float packets, std::int16_t firstDay = 0) {
  const std::size_t row = FindOrAdd(t, node);
  t.packetBytes[row] = packets;
  t.firstDay[row] = firstDay;
}

ReportSwitches AllSections() {
  ReportSwitches on;
  on.echo = on.inbound = on.outbound = on.errors = on.areafix = on.remap = on.forward = true;
  return on;
}

// 2^24 and two ones: added in row order, each sum rounded to single, the
// ones are lost; added in any other order they would count.
TEST(TodayFigures, TotalsAreSinglePrecisionSumsInRowOrder) {
  DayTables day;
  AddEcho(day.echo, "A", 16777216, 1);
  AddEcho(day.echo, "B", 1, 1);
  AddEcho(day.echo, "C", 1, 0.5f);
  AddInbound(day.inbound, "1:1/1", 16777216, 3);
  AddInbound(day.inbound, "1:1/2", 1, 4);
  AddInbound(day.inbound, "1:1/3", 1, 5);
  const TodayFigures f = WorkOutToday(day);
  ASSERT_EQ(f.echo.rows, 3u);
  EXPECT_EQ(f.echo.received, 16777216.0f);
  EXPECT_EQ(f.echo.sent, 2.5f);
  EXPECT_EQ(f.inbound.packets, 16777216.0f);
  EXPECT_EQ(f.inbound.archives, 12.0f);
  EXPECT_FALSE(f.echo.overflow);
  // An empty table's box has no rows and no totals.
  EXPECT_FALSE(f.outbound.rows);
}

TEST(TodayFigures, TheRowThatTakesATotalBeyondSinglePrecisionEndsTheBox) {
  DayTables day;
  AddEcho(day.echo, "A", 3e38f, 1);
  AddEcho(day.echo, "B", 1, 3e38f);
  AddEcho(day.echo, "C", 3e38f, 3e38f);
  AddOutbound(day.outbound, "1:1/1", 1);
  const TodayFigures f = WorkOutToday(day);
  ASSERT_TRUE(f.echo.overflow);
  EXPECT_EQ(f.echo.overflow->row, 3u);
  EXPECT_EQ(f.echo.overflow->failure.code, kOverflow);
  EXPECT_EQ(f.echo.overflow->failure.reason,
            "TODAY'S report: the echo box's total of messages received goes beyond single precision");
  EXPECT_FALSE(f.outbound.overflow);
  EXPECT_EQ(f.outbound.packets, 1.0f);
}

// Today is day 110. Spans: from day 101, 10 days; from 109, 2; from 120
// (after today), at least 1.
TEST(ToDateFigures, AveragesPerRowAndForTheTotalsOfEachBox) {
  DayTables history;
  AddEcho(history.echo, "OLD", 100, 7, 101);
  AddEcho(history.echo, "NEW", 30, 5, 109);
  AddEcho(history.echo, "SOON", 4, 0, 120);
  history.echo.count = 3;
  AddInbound(history.inbound, "1:1/1", 1000, 50, 101);
  AddInbound(history.inbound, "1:1/2", 25, 0, 110);
  history.inbound.count = 2;
  AddOutbound(history.outbound, "1:1/9", 999, 101);
  history.outbound.count = 1;
  const ToDateFigures f = WorkOutToDate(AllSections(), history, 110, 10);
  ASSERT_TRUE(f.echo && f.inbound && f.outbound);
  EXPECT_EQ(f.echo->average, (std::vector<float>{0, 10, 15, 4}));
  EXPECT_EQ(f.echo->received, 134.0f);
  EXPECT_EQ(f.echo->sent, 12.0f);
  EXPECT_EQ(f.echo->daySum, 13);
  EXPECT_NEAR(f.echo->totalsAverage, 30.923, 1e-3);  // three rows over 13 days: 134 * 3 / 13
  EXPECT_EQ(f.inbound->average, (std::vector<float>{0, 100, 25}));
  EXPECT_EQ(f.inbound->packets, 1025.0f);
  EXPECT_EQ(f.inbound->archives, 50.0f);
  EXPECT_EQ(f.inbound->daySum, 11);
  EXPECT_EQ(f.outbound->average, (std::vector<float>{0, 99.9f}));
  EXPECT_EQ(f.outbound->totalsAverage, 99.9f);
}

TEST(ToDateFigures, OnlyTheBoxesTheSwitchesShowAndTheTablesFill) {
  DayTables history;
  AddEcho(history.echo, "A", 1, 0, 1);
  history.echo.count = 1;
  AddInbound(history.inbound, "1:1/1", 1, 0, 1);
  history.inbound.count = 1;
  ReportSwitches on = AllSections();
  on.inbound = false;
  const ToDateFigures f = WorkOutToDate(on, history, 1, 1);
  EXPECT_TRUE(f.echo);
  EXPECT_FALSE(f.inbound);
  EXPECT_FALSE(f.outbound);  // no rows: no box

  // An ESTATS.DAT of no bytes reloads with a count of -1: a box without
  // rows, whose totals average divides by a day sum of 0 and shows 0.
  DayTables empty;
  empty.echo.count = -1;
  const ToDateFigures none = WorkOutToDate(AllSections(), empty, 1, 1);
  ASSERT_TRUE(none.echo);
  EXPECT_EQ(none.echo->rows, 0u);
  EXPECT_EQ(none.echo->totalsAverage, 0.0f);
}

TEST(PageFigures, BusiestFirstOfEqualTrafficInKeyOrderAndTheTenBusiestBars) {
  DayTables day;
  for (int i = 1; i <= 12; ++i) AddEcho(day.echo, "AREA" + std::to_string(10 + i), i == 5 ? 0 : 3, i == 7 ? 9 : 0);
  day.echo.count = 12;
  const PagePart part = WorkOutPagePart(AllSections(), day, 4);
  // Row 7 has 12 messages, the rest 3 or none; ties keep the rows' order.
  EXPECT_EQ(part.echo, (std::vector<std::size_t>{7, 1, 2, 3}));
  ASSERT_EQ(part.echoBars.size(), kBars);
  EXPECT_EQ(part.echoBars[0].key, "AREA17");
  for (const Bar& bar : part.echoBars) EXPECT_GT(bar.Sum(), 0) << bar.key;
}

// Blocks of days 1 to 120 with gaps: days that no run merged are absent, a
// day that damage lost is missing (whatever its other blocks hold), a block
// without a number is left out; the last 90 days end with the latest.
TEST(PageFigures, TheSeriesDaysHaveTheirGaps) {
  std::vector<DayTotals> blocks;
  for (float d = 1; d <= 120; ++d) {
    if (static_cast<int>(d) % 10 == 0) continue;
    blocks.push_back(DayTotals{.dayNumber = d, .echoIn = d});
  }
  blocks.push_back(DayTotals{.dayNumber = 100, .missing = true});
  blocks.push_back(DayTotals{.dayNumber = 101, .echoIn = 1000});
  blocks.push_back(DayTotals{.dayNumber = 101, .missing = true});
  blocks.push_back(DayTotals{.dayNumber = std::numeric_limits<float>::quiet_NaN(), .echoIn = 5});
  const std::vector<DayTotals> days = LastDays(blocks, 90);
  EXPECT_EQ(days.front().dayNumber, 31);
  EXPECT_EQ(days.back().dayNumber, 119);
  // The 90 days from 30 to 119, less the nine tens among them, with day 100
  // back as missing.
  EXPECT_EQ(days.size(), 90u - 9u + 1u);
  for (const DayTotals& day : days) {
    const bool lost = day.dayNumber == 100 || day.dayNumber == 101;
    EXPECT_EQ(day.missing, lost) << day.dayNumber;
    if (!lost) EXPECT_EQ(day.echoIn, day.dayNumber) << day.dayNumber;
  }
}

}  // namespace
}  // namespace vantomir
