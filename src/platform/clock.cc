#include "platform/clock.h"

#include <chrono>
#include <ctime>

namespace vantomir {

WallTime ReadWallClock() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  std::tm utc{};
#if defined(_WIN32)
  localtime_s(&local, &now);
  gmtime_s(&utc, &now);
#else
  localtime_r(&now, &local);
  gmtime_r(&now, &utc);
#endif
  // The offset is the local clock less the UTC one, both read as UTC.
  using namespace std::chrono;
  auto asUtc = [](const std::tm& t) {
    const sys_days day = year_month_day{year{t.tm_year + 1900}, month{static_cast<unsigned>(t.tm_mon + 1)},
                                        std::chrono::day{static_cast<unsigned>(t.tm_mday)}};
    return (day.time_since_epoch() + hours{t.tm_hour} + minutes{t.tm_min} + seconds{t.tm_sec}).count();
  };
  WallTime time;
  time.unixSeconds = static_cast<std::int64_t>(now);
  time.utcOffsetMinutes = static_cast<int>((asUtc(local) - asUtc(utc)) / 60);
  return time;
}

LocalTime LocalTimeOf(const WallTime& time) {
  using namespace std::chrono;
  const sys_seconds at{seconds{time.unixSeconds + std::int64_t{time.utcOffsetMinutes} * 60}};
  const sys_days day = floor<days>(at);
  const year_month_day date{day};
  const hh_mm_ss clock{at - day};
  return {static_cast<int>(date.year()),
          static_cast<int>(static_cast<unsigned>(date.month())),
          static_cast<int>(static_cast<unsigned>(date.day())),
          static_cast<int>(clock.hours().count()),
          static_cast<int>(clock.minutes().count()),
          static_cast<int>(clock.seconds().count())};
}

}  // namespace vantomir
