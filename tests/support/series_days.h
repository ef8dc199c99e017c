// Days of the day series made by hand, for the tests of what reads them.
#pragma once

#include <string>
#include <utility>

#include "history/day_series.h"

namespace vantomir::testing {

// A day of the series with its rows as record bytes (EchoDay, InDay, OutDay).
inline SeriesDay Day(float number, std::string echo, std::string in = "", std::string out = "") {
  SeriesDay day;
  day.dayNumber = number;
  day.rows[Table::kEcho] = std::move(echo);
  day.rows[Table::kInbound] = std::move(in);
  day.rows[Table::kOutbound] = std::move(out);
  return day;
}

// A day that damage took from the series.
inline SeriesDay Lost(float number) {
  SeriesDay day;
  day.dayNumber = number;
  day.lost = true;
  return day;
}

}  // namespace vantomir::testing
