// The period --days or --month chooses of the day series, and the line that
// refuses one the series does not reach.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "figures/history_figures.h"
#include "history/calendar.h"

namespace vantomir {
namespace {

PeriodAsked WithDays(std::size_t days) { return PeriodAsked{days, std::nullopt}; }

PeriodAsked WithMonth(int year, int month) { return PeriodAsked{std::nullopt, std::pair{year, month}}; }

// The days of a series by their numbers, in file order.
using Days = std::vector<float>;

PeriodChoice Choose(const PeriodAsked& asked, const Days& series) {
  std::optional<SeriesSpan> span;
  for (float number : series) WidenSpan(&span, number);
  return ChoosePeriod(asked, span, series.empty());
}

TEST(PeriodChoice, TheLastDaysEndWithTheLatestDay) {
  const float first = DayNumber(2024, 12, 1);
  // Day 20 merged after day 24 (an older log merged late), and a block
  // whose date did not fit: the period still ends with day 24.
  const Days series = Days({first, first + 23, std::numeric_limits<float>::quiet_NaN(), first + 19});
  const PeriodChoice choice = Choose(WithDays(7), series);
  ASSERT_TRUE(choice.period);
  EXPECT_EQ(choice.period->first, first + 17);
  EXPECT_EQ(choice.period->last, first + 23);
  EXPECT_EQ(choice.name, "The last 7 days");
  EXPECT_EQ(Choose(WithDays(1), series).name, "The last day");
  const PeriodChoice month = Choose(WithMonth(2024, 12), series);
  ASSERT_TRUE(month.period);
  EXPECT_EQ(month.name, "December 2024");
  EXPECT_EQ(month.period->first, first);
  // A month ends with its last day, whatever the series holds of it.
  EXPECT_EQ(month.period->last, first + 30);
  // Neither option: no period and no error.
  const PeriodChoice none = Choose(PeriodAsked{}, series);
  EXPECT_FALSE(none.period);
  EXPECT_TRUE(none.error.empty());
}

// A series whose end is lost has no last day for the last days to end with;
// a month stands.
TEST(PeriodChoice, WithoutALastDayTheLastDaysAreRefused) {
  const SeriesSpan span{DayNumber(2024, 12, 1), DayNumber(2024, 12, 9), true};
  EXPECT_EQ(ChoosePeriod(WithDays(7), span, false).error,
            "vantomir: --days=7: the end of the day series is lost: its last day is not known");
  EXPECT_TRUE(ChoosePeriod(WithMonth(2024, 12), span, false).period);
}

struct RefusalCase {
  const char* name;
  PeriodAsked options;
  Days series;
  std::string error;
};

class PeriodRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(PeriodRefusal, IsOneLine) {
  const PeriodChoice choice = Choose(GetParam().options, GetParam().series);
  EXPECT_FALSE(choice.period);
  EXPECT_EQ(choice.error, GetParam().error);
}

const float kDec1 = DayNumber(2024, 12, 1);

INSTANTIATE_TEST_SUITE_P(
    PeriodChoice, PeriodRefusal,
    ::testing::Values(
        RefusalCase{"NoSeries", WithDays(7), {}, "vantomir: --days=7: the day series holds no day yet"},
        RefusalCase{"NoKnownDay", WithMonth(2024, 12), Days({std::numeric_limits<float>::quiet_NaN()}),
                    "vantomir: --month=2024-12: the day series holds no day whose date is known"},
        RefusalCase{"MonthBefore", WithMonth(2024, 11), Days({kDec1, kDec1 + 23}),
                    "vantomir: --month=2024-11: the day series holds no day of that period (it holds 2024-12-01 to "
                    "2024-12-24)"},
        RefusalCase{"MonthAfter", WithMonth(2025, 2), Days({kDec1}),
                    "vantomir: --month=2025-02: the day series holds no day of that period (it holds 2024-12-01)"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantomir
