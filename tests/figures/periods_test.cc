// The figures of a period of the day series, against hand-made series: the
// sums, shares and averages a day, the new and the quiet rows, the days the
// series does not hold, periods at the series' ends and a month across the
// end of a year.
#include "figures/periods.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "base/failure.h"
#include "figures/history_figures.h"
#include "figures/whole_history.h"
#include "history/calendar.h"
#include "history/journal.h"
#include "platform/file_system.h"
#include "support/record_bytes.h"
#include "support/series_days.h"
#include "support/test_support.h"

namespace vantomir {
namespace {

using testing::Day;
using testing::EchoDay;
using testing::EchoKept;
using testing::HeaderRecord;
using testing::InDay;
using testing::InKept;
using testing::Lost;
using testing::OutDay;
using testing::OutKept;
using testing::TestDay;

std::string Key(const std::string& tag) { return testing::Text(tag, 25); }

// A period of hand-made days, as a read of the history tallies it, the
// echo rows of the history given by their tags and first days.
PeriodFigures Tally(const Period& period, const std::vector<TestDay>& series, float last,
                    const std::vector<std::pair<std::string, std::int16_t>>& echoHistory) {
  HistoryFiles history;
  history[Table::kEcho] = HeaderRecord(1, 1, 1993);
  for (const auto& [tag, firstDay] : echoHistory) history[Table::kEcho] += EchoKept(tag, 0, 0, firstDay);
  return testing::TallyPeriod(period, series, history, std::numeric_limits<std::size_t>::max(), last);
}

TEST(Periods, SumShareAndAveragePerReportingDay) {
  // Days 10 to 14; day 12 merged in two parts.
  const std::vector<TestDay> series = {
      Day(10, EchoDay("FIDONEWS", 90, 0)),
      Day(11, EchoDay("FIDONEWS", 10, 5) + EchoDay("SYSOP", 4, 0), InDay("2:250/1", 100, 20, 3)),
      Day(12, EchoDay("SYSOP", 1, 1)),
      Day(12, EchoDay("SYSOP", 2, 0), "", OutDay("2:250/2", 512)),
      Day(14, EchoDay("COOKING", 3, 0)),
  };
  const PeriodFigures f =
      Tally(LastDaysPeriod(4, 14), series, 14, {{"FIDONEWS", 10}, {"SYSOP", 11}, {"COOKING", 14}, {"GONE", 3}});
  EXPECT_EQ(f.period.first, 11);
  EXPECT_EQ(f.reportingDays, 4u);  // days 11 to 14: day 13 had no run but is a day of the period
  EXPECT_TRUE(f.missing.empty());
  const PeriodTable& echo = f.tables[Table::kEcho];
  ASSERT_EQ(echo.rows.size(), 3u);
  EXPECT_EQ(echo.rows[0].key, Key("FIDONEWS"));
  EXPECT_EQ(echo.rows[0].first, 10);
  EXPECT_EQ(echo.rows[0].second, 5);
  EXPECT_EQ(echo.rows[1].key, Key("SYSOP"));
  EXPECT_EQ(echo.rows[1].Amount(), 8);
  EXPECT_DOUBLE_EQ(echo.rows[1].perDay, 2);
  EXPECT_EQ(echo.first, 20);
  EXPECT_EQ(echo.second, 6);
  double shares = 0;
  for (const PeriodRow& row : echo.rows) shares += std::round(row.share * 10) / 10;
  EXPECT_NEAR(shares, 100.0, 0.15);
  EXPECT_NEAR(echo.rows[0].share, 15.0 / 26 * 100, 1e-9);
  // New: first seen inside the period; quiet: in the history, nothing in it.
  EXPECT_FALSE(echo.rows[0].isNew);
  EXPECT_TRUE(echo.rows[1].isNew);
  EXPECT_TRUE(echo.rows[2].isNew);
  EXPECT_EQ(echo.newRows, 2u);
  EXPECT_EQ(echo.quiet, std::vector<std::string>{Key("GONE")});
  EXPECT_EQ(echo.quietRows, 1u);
  EXPECT_EQ(f.tables[Table::kInbound].rows.at(0).dupes, 3);
  EXPECT_EQ(f.tables[Table::kOutbound].first, 512);
}

// A period that begins before the series, and one that damage cut into:
// those days are named, and are no reporting days.
TEST(Periods, DaysTheSeriesDoesNotHoldAreNamed) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<TestDay> series = {Day(20, EchoDay("A", 1, 0)), Lost(21),  Lost(22),
                                       Day(23, EchoDay("A", 2, 0)), Lost(nan), Lost(40)};
  const PeriodFigures f = Tally(Period{15, 25}, series, 40, {{"A", 20}});
  ASSERT_EQ(f.missing.size(), 2u);
  EXPECT_EQ(f.missing[0].why, MissingDays::Why::kBeforeTheSeries);
  EXPECT_EQ(f.missing[0].first, 15);
  EXPECT_EQ(f.missing[0].last, 19);
  EXPECT_EQ(f.missing[1].why, MissingDays::Why::kLost);
  EXPECT_EQ(f.missing[1].first, 21);
  EXPECT_EQ(f.missing[1].last, 22);
  EXPECT_EQ(f.lostUndated, 1u);
  EXPECT_EQ(f.reportingDays, 4u);  // 20, 23, 24, 25
  EXPECT_EQ(f.tables[Table::kEcho].first, 3);
}

TEST(Periods, AtTheSeriesEndsAndBeyondThem) {
  const std::vector<TestDay> series = {Day(100, EchoDay("A", 1, 0)), Day(101, EchoDay("A", 1, 0))};
  // The whole series and more: the days after its last are not in it yet.
  const PeriodFigures all = Tally(Period{100, 130}, series, 101, {{"A", 100}});
  EXPECT_EQ(all.reportingDays, 2u);
  EXPECT_TRUE(all.missing.empty());
  // A single day at either end.
  EXPECT_EQ(Tally(LastDaysPeriod(1, 101), series, 101, {}).tables[Table::kEcho].first, 1);
  EXPECT_EQ(Tally(Period{100, 100}, series, 101, {}).reportingDays, 1u);
  // A period the series does not reach at all.
  EXPECT_FALSE(SeriesReaches(Period{80, 99}, 100, 101));
  EXPECT_FALSE(SeriesReaches(Period{102, 110}, 100, 101));
  EXPECT_TRUE(SeriesReaches(Period{90, 100}, 100, 101));
}

// The rows of the history files as they stand, a last record held in part
// among them; of a long quiet list only the first in key order are kept,
// with the count of all.
TEST(Periods, HistoryFilesGiveTheNewAndTheQuietRows) {
  const std::vector<TestDay> series = {Day(30, EchoDay("B", 1, 0), InDay("2:1/2", 5, 0, 0), OutDay("2:1/3", 7))};
  HistoryFiles files;
  files[Table::kEcho] = testing::HeaderRecord(1, 1, 1993) + testing::EchoKept("Z", 9, 9, 2) +
                        testing::EchoKept("B", 8, 0, 30) + testing::EchoKept("D", 1, 1, 3) +
                        testing::EchoKept("C", 1, 1, 3) + testing::EchoKept("A", 1, 1, 3);
  files[Table::kInbound] = testing::InKept("2:1/2", 5, 0, 0, 29) + testing::InKept("2:1/9", 1, 1, 0, 2);
  // The last record cut after its key and half its first number.
  files[Table::kOutbound] = testing::OutKept("2:1/3", 7, 30) + testing::OutKept("2:1/4", 1, 2).substr(0, 19);
  const PeriodFigures f = testing::TallyPeriod(Period{30, 30}, series, files, 2);
  const PeriodTable& echo = f.tables[Table::kEcho];
  ASSERT_EQ(echo.rows.size(), 1u);
  EXPECT_TRUE(echo.rows[0].isNew);
  EXPECT_EQ(echo.quiet, (std::vector<std::string>{Key("A"), Key("C")}));
  EXPECT_EQ(echo.quietRows, 4u);
  EXPECT_FALSE(f.tables[Table::kInbound].rows.at(0).isNew);
  EXPECT_EQ(f.tables[Table::kInbound].quiet, std::vector<std::string>{"2:1/9"});
  EXPECT_TRUE(f.tables[Table::kOutbound].rows.at(0).isNew);
  EXPECT_EQ(f.tables[Table::kOutbound].quiet, std::vector<std::string>{"2:1/4"});
}

// December 2024, a leap year: its 31st has the number of 1 January 2025 in
// the history's calendar, so the month reaches that day's block too.
TEST(Periods, AMonthAcrossTheEndOfAYear) {
  const std::optional<Period> december = MonthPeriod(2024, 12);
  ASSERT_TRUE(december);
  EXPECT_EQ(december->first, DayNumber(2024, 12, 1));
  EXPECT_EQ(december->last, DayNumber(2025, 1, 1));
  EXPECT_EQ(december->Days(), 31);
  const std::optional<Period> january = MonthPeriod(2025, 1);
  ASSERT_TRUE(january);
  EXPECT_EQ(january->first, december->last);
  const std::vector<TestDay> series = {Day(DayNumber(2024, 11, 30), EchoDay("A", 1, 0)),
                                       Day(DayNumber(2024, 12, 15), EchoDay("A", 2, 0)),
                                       Day(DayNumber(2025, 1, 2), EchoDay("A", 4, 0))};
  const PeriodFigures f = Tally(*december, series, series.back().dayNumber, {});
  EXPECT_EQ(f.tables[Table::kEcho].first, 2);
  EXPECT_EQ(f.reportingDays, 31u);
  EXPECT_EQ(MonthPeriod(2023, 2)->Days(), 28);
  EXPECT_EQ(MonthPeriod(2024, 2)->Days(), 29);
  EXPECT_FALSE(MonthPeriod(2024, 13));
  EXPECT_FALSE(MonthPeriod(0, 1));
}

// The history files' rows feed the new and quiet rows: the header record of
// ESTATS.DAT is none of them, and a row the series never saw is quiet.
TEST(Periods, TheHistoryFilesGiveTheNewAndTheQuietRows) {
  HistoryFiles history;
  history[Table::kEcho] =
      HeaderRecord(1, 10, 1993) + EchoKept("OLD", 50, 0, 10) + EchoKept("FRESH", 2, 0, 12) + EchoKept("IDLE", 7, 7, 10);
  history[Table::kInbound] = InKept("2:250/1", 300, 0, 4, 10) + InKept("2:250/9", 0, 0, 0, 10);
  history[Table::kOutbound] = OutKept("2:250/2", 40, 11);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<TestDay> series = {
      Day(10, EchoDay("OLD", 40, 0) + EchoDay("IDLE", 7, 7), InDay("2:250/1", 100, 0, 0)), Lost(nan),
      Day(12, EchoDay("OLD", 10, 0) + EchoDay("FRESH", 2, 0), InDay("2:250/1", 200, 0, 4), OutDay("2:250/2", 40))};
  const std::optional<SeriesSpan> span = testing::SpanOf(series);
  ASSERT_TRUE(span);
  EXPECT_EQ(span->first, 10);
  EXPECT_EQ(span->last, 12);
  const PeriodFigures f = testing::TallyPeriod(LastDaysPeriod(2, span->last), series, history);
  const PeriodTable& echo = f.tables[Table::kEcho];
  ASSERT_EQ(echo.rows.size(), 2u);
  EXPECT_EQ(echo.rows[0].key, Key("OLD"));
  EXPECT_FALSE(echo.rows[0].isNew);
  EXPECT_EQ(echo.rows[1].key, Key("FRESH"));
  EXPECT_TRUE(echo.rows[1].isNew);
  EXPECT_EQ(echo.quiet, std::vector<std::string>{Key("IDLE")});
  EXPECT_EQ(f.tables[Table::kInbound].quiet, std::vector<std::string>{"2:250/9"});
  EXPECT_EQ(f.tables[Table::kInbound].dupes, 4);
  EXPECT_EQ(f.lostUndated, 1u);
  // A series of undated days alone has no span.
  EXPECT_FALSE(testing::SpanOf({Lost(nan)}));
}

// The merge stamps every row with the history's first reporting day: with a
// series that holds the history from its first merge on, a row is new when
// no day before the period holds it; a series that lost a day before the
// period, or began after the history, leaves it to the stamp.
TEST(Periods, NewRowsFromASeriesThatHoldsTheWholeHistory) {
  HistoryFiles history;
  history[Table::kEcho] = HeaderRecord(1, 10, 1993) + EchoKept("OLD", 3, 0, 10) + EchoKept("COOKING", 5, 0, 10);
  history[Table::kInbound] = InKept("2:250/1", 300, 0, 0, 10) + InKept("2:250/7", 9, 0, 0, 10);
  auto series = [](bool fromTheStart, bool lostBefore) {
    std::vector<TestDay> days = {Day(10, EchoDay("OLD", 2, 0), InDay("2:250/1", 100, 0, 0)), Lost(11),
                                 Day(12, EchoDay("OLD", 1, 0) + EchoDay("COOKING", 5, 0),
                                     InDay("2:250/1", 200, 0, 0) + InDay("2:250/7", 9, 0, 0))};
    if (fromTheStart) days[0].baseHash = HistoryHash(HistoryFiles{}, PerTable<bool>{});
    if (!lostBefore) days.erase(days.begin() + 1);
    return days;
  };
  const struct {
    bool fromTheStart, lostBefore;
    std::vector<std::string> newEcho;
  } cases[] = {{true, false, {Key("COOKING")}}, {false, false, {}}, {true, true, {}}};
  for (const auto& c : cases) {
    const std::vector<TestDay> days = series(c.fromTheStart, c.lostBefore);
    const PeriodFigures f = testing::TallyPeriod(Period{12, 12}, days, history);
    std::vector<std::string> newEcho;
    for (const PeriodRow& row : f.tables[Table::kEcho].rows) {
      if (row.isNew) newEcho.push_back(row.key);
    }
    EXPECT_EQ(newEcho, c.newEcho) << c.fromTheStart << c.lostBefore;
    EXPECT_EQ(f.tables[Table::kEcho].newRows, c.newEcho.size());
    EXPECT_EQ(f.tables[Table::kInbound].newRows, c.newEcho.size());
  }
  // The stamp of a history begun in the period makes every row new.
  const std::vector<TestDay> days = series(false, false);
  EXPECT_EQ(testing::TallyPeriod(Period{10, 12}, days, history).tables[Table::kEcho].newRows, 2u);
}

// Tallies of many periods of one walk take what tells a row new from one
// tally that walked every day: their figures are those of a tally that
// walked itself, however the series tells (from its start or not, a day
// lost before the period, one lost without a date), the links joined from
// rows held once for them all.
TEST(Periods, ATallyTakesItsNewnessFromTheWalkOfAnother) {
  HistoryFiles history;
  history[Table::kEcho] = HeaderRecord(1, 10, 1993) + EchoKept("OLD", 3, 0, 10) + EchoKept("COOKING", 5, 0, 12);
  history[Table::kInbound] = InKept("2:250/1", 300, 0, 0, 10) + InKept("2:250/7", 9, 0, 0, 12) +
                             InKept("2:250/9", 6, 0, 0, 13) + InKept("250/7", 4, 0, 0, 13) +
                             InKept("250/9", 8, 0, 0, 10);
  for (const bool fromTheStart : {true, false}) {
    for (const int lost : {0, 11, -1}) {
      std::vector<TestDay> days = {
          Day(10, EchoDay("OLD", 2, 0), InDay("2:250/1", 100, 0, 0) + InDay("250/9", 8, 0, 0)),
          Day(12, EchoDay("OLD", 1, 0) + EchoDay("COOKING", 5, 0), InDay("2:250/7", 9, 0, 0)),
          Day(13, EchoDay("COOKING", 2, 0), InDay("250/7", 4, 0, 0) + InDay("2:250/9", 6, 0, 0))};
      if (fromTheStart) days[0].baseHash = HistoryHash(HistoryFiles{}, PerTable<bool>{});
      if (lost != 0) days.insert(days.begin() + 1, Lost(lost > 0 ? static_cast<float>(lost) : NAN));
      for (const Period period : {Period{12, 13}, Period{13, 13}, Period{9, 13}}) {
        SCOPED_TRACE(::testing::Message() << fromTheStart << " " << lost << " " << period.first);
        const PeriodFigures self = testing::TallyPeriod(period, days, history);
        // As a site's walk hands them on: each day to the walker and, when
        // it lies in the period, to the follower, started before the span
        // is known and again once it is.
        PeriodTally walker;
        PeriodTally follower;
        follower.TakeNewnessFrom(&walker);
        follower.Start(period, period.first, period.last);
        for (const TestDay& day : days) {
          walker.Walked(day.View());
          follower.AddPeriodDay(day.View());
        }
        follower.Start(period, 10, 13);
        // The history's link rows held once, outside the follower.
        LinkRows links(0);
        follower.ShareLinks(&links);
        for (Table t : kTables) {
          RecordSplitter records(*kLayouts[t], history[t].size());
          auto add = [&](const char* r, std::uint64_t) {
            if (IsLinkTable(t) && !links.Take(t, r)) return;
            const HistoryRow row = DecodeHistoryRow(t, r);
            follower.AddHistoryRow(t, row.key, row.firstDay);
          };
          records.Take(history[t], add);
          records.Finish(add);
        }
        walker.JoinLinks(links.MostZone());
        follower.JoinLinks(links.MostZone(), testing::EachRecordOf(history));
        const PeriodFigures shared = follower.Finish();
        EXPECT_EQ(shared.reportingDays, self.reportingDays);
        EXPECT_EQ(shared.lostUndated, self.lostUndated);
        EXPECT_EQ(shared.missing.size(), self.missing.size());
        for (Table t : kTables) {
          ASSERT_EQ(shared.tables[t].rows.size(), self.tables[t].rows.size());
          for (std::size_t i = 0; i < self.tables[t].rows.size(); ++i) {
            EXPECT_EQ(shared.tables[t].rows[i].key, self.tables[t].rows[i].key);
            EXPECT_EQ(shared.tables[t].rows[i].isNew, self.tables[t].rows[i].isNew) << self.tables[t].rows[i].key;
          }
          EXPECT_EQ(shared.tables[t].quiet, self.tables[t].quiet);
        }
      }
    }
  }
}

// A link's duplicates on a day it sent nothing still count in the total.
TEST(Periods, DupesOfALinkWithoutBytesCount) {
  const PeriodFigures f =
      Tally(Period{1, 1}, {Day(1, "", InDay("2:250/1", 0, 0, 5) + InDay("2:250/2", 10, 0, 1))}, 1, {});
  EXPECT_EQ(f.tables[Table::kInbound].rows.size(), 1u);
  EXPECT_EQ(f.tables[Table::kInbound].dupes, 6);
}

// The log names a link's packets without its zone: its two keys are one row,
// in the zone most of the history's links have; a link quiet under both is
// one quiet row, and one with traffic under either is none; it is new only
// when every row of it is.
TEST(Periods, ALinkUnderTwoKeysIsOneRow) {
  HistoryFiles history;
  history[Table::kEcho] = HeaderRecord(1, 1, 1993);
  history[Table::kInbound] = InKept("5020/400", 10, 0, 0, 20) + InKept("2:5020/400", 0, 20, 1, 20) +
                             InKept("5020/9", 1, 0, 0, 2) + InKept("2:5020/9", 0, 1, 0, 2) +
                             InKept("5020/8", 7, 0, 0, 2) + InKept("2:5020/8", 0, 3, 0, 20) +
                             InKept("1:5020/3", 0, 3, 0, 2);
  history[Table::kOutbound] = OutKept("2:5020/400", 5, 20);
  const std::vector<TestDay> series = {
      Day(20, "", InDay("5020/400", 10, 0, 0) + InDay("2:5020/400", 0, 20, 1) + InDay("2:5020/8", 0, 3, 0),
          OutDay("2:5020/400", 5))};
  const PeriodFigures f = testing::TallyPeriod(Period{20, 20}, series, history);
  const PeriodTable& in = f.tables[Table::kInbound];
  ASSERT_EQ(in.rows.size(), 2u);
  EXPECT_EQ(in.rows[0].key, "2:5020/400");
  EXPECT_EQ(in.rows[0].first, 10);
  EXPECT_EQ(in.rows[0].second, 20);
  EXPECT_EQ(in.rows[0].dupes, 1);
  EXPECT_TRUE(in.rows[0].isNew);
  // 5020/8 had traffic before the period under the key without its zone.
  EXPECT_EQ(in.rows[1].key, "2:5020/8");
  EXPECT_FALSE(in.rows[1].isNew);
  EXPECT_EQ(in.quiet, (std::vector<std::string>{"1:5020/3", "2:5020/9"}));
  EXPECT_EQ(in.quietRows, 2u);
  EXPECT_EQ(f.tables[Table::kOutbound].rows.at(0).key, "2:5020/400");
}

PeriodFigures WholeOf(const HistoryFiles& history, float first, std::optional<float> today,
                      std::size_t busiest = kEveryRow) {
  return testing::WholeHistoryOf(history, first, today, busiest);
}

// The whole history ranks a link by its rows joined, though the row with its
// zone alone would be cut.
TEST(WholeHistory, ALinkRanksByItsRowsJoined) {
  HistoryFiles history;
  history[Table::kEcho] = HeaderRecord(1, 10, 1993);
  history[Table::kInbound] = InKept("2:5020/1", 1, 0, 0, 10) + InKept("2:5020/2", 50, 0, 0, 10) +
                             InKept("2:5020/3", 40, 0, 0, 10) + InKept("5020/1", 0, 100, 2, 10);
  const PeriodFigures f = WholeOf(history, 10, 19, 1);
  const PeriodTable& in = f.tables[Table::kInbound];
  ASSERT_EQ(in.rows.size(), 1u);
  EXPECT_EQ(in.rows[0].key, "2:5020/1");
  EXPECT_EQ(in.rows[0].Amount(), 101);
  EXPECT_EQ(in.Rows(), 3u);
  EXPECT_EQ(RestOf(in, 1, f.reportingDays).Amount(), 90);
  EXPECT_EQ(in.dupes, 2);
}

// The whole history: the files' cumulative values, the share of each
// table's total, the average over today less the first reporting day, plus
// one; rows without traffic are left out of the rows.
TEST(WholeHistory, CumulativeValuesSharesAndAverages) {
  HistoryFiles history;
  history[Table::kEcho] = HeaderRecord(1, 10, 1993) + EchoKept("SMALL", 10, 0, 12) + EchoKept("BIG", 60, 30, 10) +
                          EchoKept("NONE", 0, 0, 10);
  history[Table::kInbound] = InKept("2:250/1", 300, 100, 2, 10) + InKept("2:250/3", 0, 0, 3, 11);
  history[Table::kOutbound] = OutKept("2:250/2", 500, 10);
  const PeriodFigures f = WholeOf(history, 10, 19);
  EXPECT_TRUE(f.reportingDaysKnown);
  EXPECT_EQ(f.reportingDays, 10u);
  EXPECT_EQ(f.period.first, 10);
  EXPECT_EQ(f.period.last, 19);
  const PeriodTable& echo = f.tables[Table::kEcho];
  ASSERT_EQ(echo.rows.size(), 2u);
  EXPECT_EQ(echo.rows[0].key, Key("BIG"));
  EXPECT_DOUBLE_EQ(echo.rows[0].share, 90.0);
  EXPECT_DOUBLE_EQ(echo.rows[0].perDay, 9.0);
  EXPECT_EQ(echo.rows[1].key, Key("SMALL"));
  EXPECT_DOUBLE_EQ(echo.rows[1].share, 10.0);
  EXPECT_EQ(echo.first, 70);
  EXPECT_EQ(echo.second, 30);
  EXPECT_TRUE(echo.quiet.empty());
  EXPECT_EQ(echo.newRows, 0u);
  EXPECT_FALSE(echo.rows[1].isNew);
  EXPECT_EQ(f.tables[Table::kInbound].rows.size(), 1u);
  EXPECT_EQ(f.tables[Table::kInbound].dupes, 5);
  EXPECT_DOUBLE_EQ(f.tables[Table::kInbound].rows[0].perDay, 40.0);
  EXPECT_DOUBLE_EQ(f.tables[Table::kOutbound].rows[0].share, 100.0);
}

TEST(WholeHistory, WithoutATodayTheDaysAreNotKnown) {
  HistoryFiles history;
  history[Table::kEcho] = HeaderRecord(1, 10, 1993) + EchoKept("A", 10, 0, 10);
  for (const std::optional<float> today : {std::optional<float>{}, std::optional<float>{9}}) {
    const PeriodFigures f = WholeOf(history, 10, today);
    EXPECT_FALSE(f.reportingDaysKnown);
    EXPECT_EQ(f.tables[Table::kEcho].rows.at(0).perDay, 0);
    EXPECT_DOUBLE_EQ(f.tables[Table::kEcho].rows.at(0).share, 100.0);
  }
}

std::uint64_t Bits(double value) { return std::bit_cast<std::uint64_t>(value); }

// Two tables as the outputs see them: the same number of rows, the same
// first `shown` of them and the same rest after those, bit for bit.
void ExpectSameTable(const PeriodTable& got, const PeriodTable& want, std::size_t shown, std::size_t days) {
  ASSERT_EQ(got.Rows(), want.Rows());
  shown = std::min(shown, want.Rows());
  ASSERT_GE(got.rows.size(), shown);
  for (std::size_t i = 0; i < shown; ++i) {
    EXPECT_EQ(got.rows[i].key, want.rows[i].key) << "row " << i;
    for (auto field :
         {&PeriodRow::first, &PeriodRow::second, &PeriodRow::dupes, &PeriodRow::share, &PeriodRow::perDay}) {
      EXPECT_EQ(Bits(got.rows[i].*field), Bits(want.rows[i].*field)) << "row " << i;
    }
    EXPECT_EQ(got.rows[i].isNew, want.rows[i].isNew) << "row " << i;
  }
  const PeriodRow rest = RestOf(got, shown, days);
  const PeriodRow wantRest = RestOf(want, shown, days);
  for (auto field : {&PeriodRow::first, &PeriodRow::second, &PeriodRow::dupes, &PeriodRow::share, &PeriodRow::perDay}) {
    EXPECT_EQ(Bits(rest.*field), Bits(wantRest.*field)) << "the rest";
  }
  EXPECT_EQ(Bits(got.first), Bits(want.first));
  EXPECT_EQ(Bits(got.second), Bits(want.second));
  EXPECT_EQ(Bits(got.dupes), Bits(want.dupes));
  EXPECT_EQ(got.newRows, want.newRows);
  EXPECT_EQ(got.quietRows, want.quietRows);
}

// Tables longer than any cut of them: ties in amount on both sides of each
// cut with their keys out of order, a row without traffic, bytes that are
// no whole numbers and bytes past 2^53, whose rest the order of adding
// changes; a last record held in part.
HistoryFiles TiedHistory() {
  HistoryFiles h;
  h[Table::kEcho] = HeaderRecord(1, 10, 1993);
  h[Table::kInbound] = "";
  h[Table::kOutbound] = "";
  const char* const tags[] = {"T.F", "T.B", "BUSY", "T.E", "T.A", "NONE", "T.D", "LOW", "T.C", "LOWER"};
  const float echo[][2] = {{20, 10}, {30, 0}, {400, 5}, {15, 15}, {0, 30}, {0, 0}, {29, 1}, {7, 0}, {10, 20}, {1, 1}};
  for (int i = 0; i < 10; ++i) {
    h[Table::kEcho] += EchoKept(tags[i], echo[i][0], echo[i][1], 10);
    const std::string node = "2:250/" + std::to_string(9 - i);
    h[Table::kInbound] += InKept(node, i % 3 == 0 ? 1e16 : 0.1 * i, i % 2 == 0 ? 1 : 1.0 / 3, i, 10);
    h[Table::kOutbound] += OutKept(node, i < 5 ? 5000 : 1e16 + 2 * i, 10);
  }
  h[Table::kInbound] += InKept("2:250/99", 3e16, 0, 2, 10).substr(0, 29);
  return h;
}

// The whole history cut to its busiest rows against the whole table, at
// every cut: the same rows shown, the same rest row, the same totals.
TEST(WholeHistory, TheBusiestRowsAndTheRestAreThoseOfTheWholeTable) {
  const HistoryFiles history = TiedHistory();
  const PeriodFigures whole = WholeOf(history, 10, 19);
  ASSERT_EQ(whole.tables[Table::kEcho].Rows(), 9u);
  for (std::size_t busiest : {1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 50}) {
    SCOPED_TRACE(::testing::Message() << "the busiest " << busiest);
    const PeriodFigures cut = WholeOf(history, 10, 19, busiest);
    EXPECT_EQ(cut.reportingDays, whole.reportingDays);
    for (Table t : kTables) {
      EXPECT_LE(cut.tables[t].rows.size(), busiest);
      ExpectSameTable(cut.tables[t], whole.tables[t], busiest, whole.reportingDays);
    }
  }
}

// The history on the disk, as a view reads it a piece at a time, gives the
// figures of the same bytes in memory: of the whole history, cut, and of a
// period, its quiet rows kept to a few; a last record held in part, and a
// tail of ESTATS.DAT too short to count, as in memory.
TEST(Periods, TheViewOfTheFilesGivesTheFiguresOfTheSameBytes) {
  testing::ScopedTempDir dir;
  HistoryFiles history = TiedHistory();
  history[Table::kEcho] += EchoKept("QUIET.A", 0, 0, 10) + EchoKept("QUIET.B", 0, 0, 10) + std::string(17, 'x');
  for (Table t : kTables) testing::WriteFile(kLayouts[t]->historyName, history[t]);
  // The second day's block damaged in its rows: lost, with its number.
  std::vector<TestDay> series = {Day(12, EchoDay("T.B", 3, 0) + EchoDay("NEW", 1, 1)), Day(13, EchoDay("T.C", 5, 0)),
                                 Day(14, EchoDay("BUSY", 9, 0), InDay("2:250/1", 7, 0, 1))};
  series[1].lost = true;
  testing::WriteFile(kSeriesName, testing::SeriesBytes(series));
  FileSystem& fs = HostFileSystem();

  FiguresAsked whole;
  whole.busiest = 3;
  const HistoryView read = WorkOutView(fs, whole, true);
  ASSERT_EQ(read.lastDay, 14);
  const PeriodFigures inMemory = WholeOf(history, 10, 14);
  for (Table t : kTables) ExpectSameTable(read.figures.tables[t], inMemory.tables[t], 3, inMemory.reportingDays);

  FiguresAsked days;
  days.period.days = 3;
  days.quietKept = 2;
  const HistoryView streamed = WorkOutView(fs, days, true);
  ASSERT_TRUE(streamed.choice.period);
  EXPECT_EQ(streamed.choice.period->first, 12);
  const PeriodFigures period = testing::TallyPeriod(Period{12, 14}, series, history);
  EXPECT_EQ(streamed.figures.reportingDays, period.reportingDays);
  EXPECT_EQ(streamed.figures.missing.size(), period.missing.size());
  for (Table t : kTables) {
    ExpectSameTable(streamed.figures.tables[t], period.tables[t], period.tables[t].Rows(), period.reportingDays);
    const std::vector<std::string>& quiet = period.tables[t].quiet;
    EXPECT_EQ(streamed.figures.tables[t].quiet,
              std::vector<std::string>(quiet.begin(), quiet.begin() + std::min<std::size_t>(2, quiet.size())));
  }
  EXPECT_EQ(period.missing.size(), 1u);
  EXPECT_GT(period.tables[Table::kEcho].quietRows, 2u);
}

// A damaged number fails as the merge would fail on it, never counts.
TEST(WholeHistory, ADamagedNumberFails) {
  HistoryFiles history;
  history[Table::kEcho] = HeaderRecord(1, 10, 1993) + EchoKept("A", std::numeric_limits<float>::infinity(), 0, 10);
  try {
    WholeOf(history, 10, 12);
    ADD_FAILURE() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.code, kOverflow);
    EXPECT_NE(failure.reason.find("ESTATS.DAT record 2"), std::string::npos) << failure.reason;
  }
}

}  // namespace
}  // namespace vantomir
