// The wall clock, the time as a person reads it: the page shows when it was
// made, a post's packet and messages when they were written, with TZUTC the
// offset from UTC.
#pragma once

#include <cstdint>

namespace vantomir {

// A moment: seconds since 1970 in UTC, and the local time's offset from UTC
// then.
struct WallTime {
  std::int64_t unixSeconds = 0;
  int utcOffsetMinutes = 0;  // local time less UTC: +180 in Moscow, +60 in Berlin in winter
};

// The host's clock and time zone now.
WallTime ReadWallClock();

// The local date and time of a moment, to the second.
struct LocalTime {
  int year, month, day, hour, minute, second;  // month 1 to 12
};
LocalTime LocalTimeOf(const WallTime& time);

}  // namespace vantomir
