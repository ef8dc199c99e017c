#include "history/calendar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "base/failure.h"

namespace vantomir {
namespace {

struct DateCase {
  float year, month, day;
  float number;
};

class DayNumbers : public ::testing::TestWithParam<DateCase> {};

TEST_P(DayNumbers, FollowTheHistoryCalendar) {
  const DateCase& c = GetParam();
  EXPECT_EQ(DayNumber(c.year, c.month, c.day), c.number) << c.year << "-" << c.month << "-" << c.day;
}

INSTANTIATE_TEST_SUITE_P(Dates, DayNumbers,
                         ::testing::Values(DateCase{1993, 1, 1, 1}, DateCase{1994, 5, 14, 499},
                                           DateCase{1994, 12, 14, 713}, DateCase{1996, 2, 29, 1155},
                                           DateCase{1996, 3, 1, 1156}, DateCase{1996, 12, 31, 1461},
                                           DateCase{1997, 1, 1, 1461},  // earlier leap days are not counted
                                           DateCase{1997, 3, 1, 1520},  // 1 March 1996 + 364
                                           DateCase{2000, 3, 1, 2616},  // no exception for centuries
                                           DateCase{0, 0, 0, -727445}, DateCase{2082, 10, 9, 32767},
                                           DateCase{2082, 10, 10, 32768},
                                           // Month 13 adds no days-before but still its leap day.
                                           DateCase{1996, 13, 1, 1097}, DateCase{1995, 13, 1, 731},
                                           // A fractional month matches no month but is above 2.
                                           DateCase{1996, 2.5f, 1, 1097},
                                           // The year is rounded halves to even for the leap test only.
                                           DateCase{1996.5f, 3, 1, 1338.5f}, DateCase{1994.5f, 3, 1, 607.5f},
                                           DateCase{1994, 5, 14.5f, 499.5f},
                                           // Only multiples of 4 are leap years, negative ones included.
                                           DateCase{-4, 3, 1, -728844}, DateCase{-3, 3, 1, -728480},
                                           // Each step is rounded to single: 17522555 -> 17522556, +334,
                                           // +1 -> 17522892, +31 -> 17522924 (one rounding would give 17522920).
                                           DateCase{50000, 12, 31, 17522924}));

TEST(DayNumbers, ReportingDaysOverAYearAcrossALeapDay) {
  EXPECT_EQ(DayNumber(1997, 3, 1) - DayNumber(1996, 3, 1), 364);
}

class DayNumberOverflow : public ::testing::TestWithParam<DateCase> {};

TEST_P(DayNumberOverflow, IsFailureSix) {
  const DateCase& c = GetParam();
  try {
    DayNumber(c.year, c.month, c.day);
    FAIL() << "no failure for " << c.year << "-" << c.month << "-" << c.day;
  } catch (const Failure& f) {
    EXPECT_EQ(f.code, 6);
  }
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

INSTANTIATE_TEST_SUITE_P(Values, DayNumberOverflow,
                         ::testing::Values(DateCase{kNaN, 1, 1, 0}, DateCase{kInf, 1, 1, 0}, DateCase{-kInf, 3, 1, 0},
                                           DateCase{1994, 1, kNaN, 0}, DateCase{1994, 1, -kInf, 0},
                                           // year x 365 leaves the single range
                                           DateCase{1e36f, 1, 1, 0}));

// Every date of two centuries back from its number; a leap year's 31
// December and the next 1 January share theirs, and 1 January is given.
TEST(DatesOfDayNumbers, AreTheDatesTheNumbersCameFrom) {
  static constexpr int kMonthLength[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (int year = 1901; year <= 2100; ++year) {
    for (int month = 1; month <= 12; ++month) {
      const int days = kMonthLength[month - 1] + (month == 2 && year % 4 == 0 ? 1 : 0);
      for (int day = 1; day <= days; ++day) {
        const CalendarDate expected =
            month == 12 && day == 31 && year % 4 == 0 ? CalendarDate{year + 1, 1, 1} : CalendarDate{year, month, day};
        const std::optional<CalendarDate> date = DateOfDayNumber(DayNumber(year, month, day));
        ASSERT_TRUE(date) << year << "-" << month << "-" << day;
        ASSERT_EQ(*date, expected) << year << "-" << month << "-" << day << " gave " << date->year << "-" << date->month
                                   << "-" << date->day;
      }
    }
  }
}

TEST(DatesOfDayNumbers, NoneForAFractionOrAYearOutOfRange) {
  EXPECT_EQ(DateOfDayNumber(1), (CalendarDate{1993, 1, 1}));
  EXPECT_EQ(DateOfDayNumber(DayNumber(9999, 12, 31)), (CalendarDate{9999, 12, 31}));
  for (double number : {713.5, double(kNaN), double(kInf), -727445.0, double(DayNumber(10000, 1, 2)), 1e300}) {
    EXPECT_FALSE(DateOfDayNumber(number)) << number;
  }
}

// A header's date is shown as it stands only when it is one: the 29th of
// February in every fourth year, 1900 among them, as the calendar has it.
TEST(Calendar, AHeadersDateIsADateOfTheYearsOneTo9999) {
  EXPECT_TRUE(IsCalendarDate(1994, 12, 14));
  EXPECT_TRUE(IsCalendarDate(1996, 2, 29));
  EXPECT_TRUE(IsCalendarDate(1900, 2, 29));
  EXPECT_TRUE(IsCalendarDate(1, 1, 1));
  EXPECT_TRUE(IsCalendarDate(9999, 12, 31));
  EXPECT_FALSE(IsCalendarDate(1995, 2, 29));
  EXPECT_FALSE(IsCalendarDate(1994, 4, 31));
  EXPECT_FALSE(IsCalendarDate(1994, 13, 1));
  EXPECT_FALSE(IsCalendarDate(1994, 0, 1));
  EXPECT_FALSE(IsCalendarDate(1994, 1, 0));
  EXPECT_FALSE(IsCalendarDate(0, 1, 1));
  EXPECT_FALSE(IsCalendarDate(10000, 1, 1));
  EXPECT_FALSE(IsCalendarDate(1994.5f, 1, 1));
  EXPECT_FALSE(IsCalendarDate(kNaN, 1, 1));
}

TEST(Calendar, DateTextIsFourTwoAndTwoDigits) {
  auto text = [](const CalendarDate& date) {
    const auto chars = DateText(date);
    return std::string(chars.begin(), chars.end());
  };
  EXPECT_EQ(text({1994, 12, 14}), "1994-12-14");
  EXPECT_EQ(text({7, 3, 9}), "0007-03-09");
  EXPECT_EQ(text({9999, 2, 29}), "9999-02-29");
}

}  // namespace
}  // namespace vantomir
