#include "platform/clock.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace vantomir {
namespace {

TEST(Clock, LocalTimeIsTheMomentMovedByItsOffset) {
  const struct {
    WallTime time;
    LocalTime local;
  } cases[] = {
      {{0, 0}, {1970, 1, 1, 0, 0, 0}},
      {{1798089300, 0}, {2026, 12, 24, 5, 15, 0}},
      {{1798089307, 60}, {2026, 12, 24, 6, 15, 7}},
      // Offsets that move the day back or on, and the year.
      {{1798089300, -330}, {2026, 12, 23, 23, 45, 0}},
      {{1798761599, 0}, {2026, 12, 31, 23, 59, 59}},
      {{1798761599, 1}, {2027, 1, 1, 0, 0, 59}},
      {{1798761600, -60}, {2026, 12, 31, 23, 0, 0}},
      {{1709164800, 765}, {2024, 2, 29, 12, 45, 0}},
      {{-1, 0}, {1969, 12, 31, 23, 59, 59}},
  };
  for (const auto& c : cases) {
    const LocalTime l = LocalTimeOf(c.time);
    const LocalTime& e = c.local;
    EXPECT_EQ((std::array{l.year, l.month, l.day, l.hour, l.minute, l.second}),
              (std::array{e.year, e.month, e.day, e.hour, e.minute, e.second}))
        << c.time.unixSeconds << " " << c.time.utcOffsetMinutes;
  }
}

// The offset is the time zone's, whole and half hours, east and west, as TZ
// sets it; the moment is the system's now.
TEST(Clock, ReadsTheTimeZonesOffset) {
  const char* const before = std::getenv("TZ");
  const std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;
  const struct {
    const char* zone;
    int offset;
  } cases[] = {{"UTC0", 0}, {"MSK-3", 180}, {"EST5", -300}, {"IST-5:30", 330}, {"NST3:30", -210}};
  for (const auto& c : cases) {
    setenv("TZ", c.zone, 1);
    tzset();
    const std::time_t first = std::time(nullptr);
    const WallTime now = ReadWallClock();
    EXPECT_EQ(now.utcOffsetMinutes, c.offset) << c.zone;
    EXPECT_GE(now.unixSeconds, first) << c.zone;
    EXPECT_LE(now.unixSeconds, std::time(nullptr)) << c.zone;
  }
  if (saved) {
    setenv("TZ", saved->c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

}  // namespace
}  // namespace vantomir
