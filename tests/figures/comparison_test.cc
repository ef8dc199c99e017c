// A period against the one before it: which period that is, the figures of
// it that the same read of the history gives (those a view of it alone
// gives), each row's rank there, and how a figure changed.
#include "figures/comparison.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <vector>

#include "figures/history_figures.h"
#include "history/calendar.h"
#include "support/record_bytes.h"
#include "support/series_days.h"

namespace vantomir {
namespace {

using testing::Day;
using testing::EchoDay;
using testing::InDay;
using testing::TestDay;

TEST(Comparison, ThePeriodBeforeIsOfTheSameDaysOrTheMonthBefore) {
  EXPECT_EQ(PeriodBefore(Period{31, 37}, false)->first, 24);
  EXPECT_EQ(PeriodBefore(Period{31, 37}, false)->last, 30);
  EXPECT_EQ(PeriodBefore(Period{31, 31}, false)->first, 30);
  const struct {
    int year, month, beforeYear, beforeMonth;
  } months[] = {{2026, 12, 2026, 11}, {2027, 1, 2026, 12}, {2024, 3, 2024, 2}, {2025, 1, 2024, 12}};
  for (const auto& m : months) {
    const std::optional<Period> before = PeriodBefore(*MonthPeriod(m.year, m.month), true);
    ASSERT_TRUE(before) << m.year << "-" << m.month;
    EXPECT_EQ(before->first, MonthPeriod(m.beforeYear, m.beforeMonth)->first) << m.year << "-" << m.month;
    EXPECT_EQ(before->last, MonthPeriod(m.beforeYear, m.beforeMonth)->last) << m.year << "-" << m.month;
  }
}

TEST(Comparison, AChangeIsUpOrDownInPercentOfWhatItWasOrNew) {
  const struct {
    double now, before;
    Change::Way way;
    double percent;
  } cases[] = {{112.5, 100, Change::Way::kUp, 12.5}, {97, 100, Change::Way::kDown, 3}, {0, 40, Change::Way::kDown, 100},
               {7, 0, Change::Way::kNew, 0},         {0, 0, Change::Way::kSame, 0},    {5, 5, Change::Way::kSame, 0},
               {300, 100, Change::Way::kUp, 200}};
  for (const auto& c : cases) {
    const Change change = ChangeOf(c.now, c.before);
    EXPECT_EQ(change.way, c.way) << c.now << " against " << c.before;
    EXPECT_DOUBLE_EQ(change.percent, c.percent) << c.now << " against " << c.before;
  }
}

// The view of December compares it with November from the same read: the
// figures of November's own view, its reporting days with a day lost, and
// December's rows ranked there, the links joined in both.
TEST(Comparison, ThePeriodBeforeHasTheFiguresOfItsOwnView) {
  testing::ScopedTempDir dir;
  const float nov1 = DayNumber(2026, 11, 1);
  const float dec1 = DayNumber(2026, 12, 1);
  HistoryFiles history;
  history[Table::kEcho] = testing::HeaderRecord(11, 1, 2026) + testing::EchoKept("A", 9, 0, nov1) +
                          testing::EchoKept("B", 9, 0, nov1) + testing::EchoKept("C", 9, 0, nov1);
  history[Table::kInbound] = testing::InKept("2:5020/1", 0, 5, 0, nov1) + testing::InKept("5020/1", 5, 0, 0, nov1);
  history[Table::kOutbound] = "";
  for (Table t : kTables) testing::WriteFile(kLayouts[t]->historyName, history[t]);
  std::vector<TestDay> series = {
      Day(nov1, EchoDay("A", 5, 0) + EchoDay("B", 1, 0), InDay("5020/1", 3, 0, 0)),
      Day(nov1 + 3, EchoDay("C", 2, 0), InDay("2:5020/1", 0, 4, 0)), Day(nov1 + 9, EchoDay("B", 9, 9)),
      Day(dec1, EchoDay("C", 7, 0) + EchoDay("A", 2, 0) + EchoDay("B", 2, 0), InDay("5020/1", 2, 0, 0))};
  series[2].lost = true;
  testing::WriteFile(kSeriesName, testing::SeriesBytes(series));
  FileSystem& fs = HostFileSystem();
  FiguresAsked asked;
  asked.before = true;
  asked.period.month = {2026, 12};
  const HistoryView december = WorkOutView(fs, asked, true);
  asked.period.month = {2026, 11};
  asked.before = false;
  const HistoryView november = WorkOutView(fs, asked, true);

  ASSERT_TRUE(december.comparison);
  const Comparison& before = *december.comparison;
  EXPECT_EQ(before.period.first, nov1);
  EXPECT_EQ(before.period.last, nov1 + 29);
  EXPECT_EQ(before.figures.reportingDays, 29u);
  EXPECT_EQ(before.figures.reportingDays, november.figures.reportingDays);
  for (Table t : kTables) {
    const PeriodTable& got = before.figures.tables[t];
    const PeriodTable& want = november.figures.tables[t];
    ASSERT_EQ(got.rows.size(), want.rows.size());
    for (std::size_t i = 0; i < got.rows.size(); ++i) {
      EXPECT_EQ(got.rows[i].key, want.rows[i].key);
      EXPECT_EQ(got.rows[i].Amount(), want.rows[i].Amount());
    }
    EXPECT_EQ(got.first, want.first);
    EXPECT_EQ(got.second, want.second);
  }
  // November: A 5, C 2, B 1; December: C 7, A 2, B 2.
  const std::vector<PeriodRow>& echo = december.figures.tables[Table::kEcho].rows;
  ASSERT_EQ(echo.size(), 3u);
  EXPECT_EQ(echo[0].rankBefore, 2u);
  EXPECT_EQ(echo[1].rankBefore, 1u);
  EXPECT_EQ(echo[2].rankBefore, 3u);
  const PeriodRow& link = december.figures.tables[Table::kInbound].rows.at(0);
  EXPECT_EQ(link.key, "2:5020/1");
  EXPECT_EQ(link.rankBefore, 1u);
  EXPECT_EQ(before.figures.tables[Table::kInbound].rows.at(0).Amount(), 7);
  const KeyFigures now = KeyFiguresOf(december.figures);
  const KeyFigures then = KeyFiguresOf(before.figures);
  EXPECT_EQ(now.messagesIn, 11);
  EXPECT_EQ(then.messagesIn, 8);
  EXPECT_EQ(then.linksIn, 1);
}

}  // namespace
}  // namespace vantomir
