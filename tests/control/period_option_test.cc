// The period the command line chooses, against the days the series holds.
#include "control/period_option.h"

#include <gtest/gtest.h>

#include "history/calendar.h"

namespace vantomir {
namespace {

TEST(ChoosePeriod, ThePeriodOrTheLineThatRefusesIt) {
  const SeriesDays december{DayNumber(2024, 12, 1), DayNumber(2024, 12, 24)};
  const Options none = TakeOptions({"--export=csv"});
  EXPECT_FALSE(ChoosePeriod(none, december).period);
  EXPECT_EQ(ChoosePeriod(none, december).error, "");

  const PeriodChoice week = ChoosePeriod(TakeOptions({"--days=7", "--export=csv"}), december);
  ASSERT_TRUE(week.period);
  EXPECT_EQ(week.period->first, DayNumber(2024, 12, 18));
  EXPECT_EQ(week.period->last, december.last);

  const PeriodChoice month = ChoosePeriod(TakeOptions({"--month=2024-12", "--html=p"}), december);
  ASSERT_TRUE(month.period);
  EXPECT_EQ(month.period->Days(), 31);

  const struct {
    std::vector<std::string> arguments;
    std::optional<SeriesDays> series;
    std::string error;
  } refused[] = {
      {{"--month=2024-11", "--export=json"},
       december,
       "vantomir: --month=2024-11: the day series holds no day of that period (it holds 2024-12-01 to 2024-12-24)"},
      {{"--month=2025-01", "--summary=s"},
       december,
       "vantomir: --month=2025-01: the day series holds no day of that period (it holds 2024-12-01 to 2024-12-24)"},
      {{"--days=30", "--post"}, std::nullopt, "vantomir: --days=30: the day series holds no day yet"},
  };
  for (const auto& r : refused) {
    const PeriodChoice choice = ChoosePeriod(TakeOptions(r.arguments), r.series);
    EXPECT_FALSE(choice.period) << r.arguments[0];
    EXPECT_EQ(choice.error, r.error);
  }
}

}  // namespace
}  // namespace vantomir
