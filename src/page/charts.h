// The page's charts, as inline SVG: horizontal bars of the busiest keys, and
// lines of the day series' last days.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "figures/figures.h"
#include "page/page_text.h"
#include "tables/tables.h"

namespace vantomir {

// The days the line charts span, ending with the latest day of the series.
inline constexpr std::size_t kChartDays = 90;

// An amount's name in the legend and its class, which gives its colour.
struct Legend {
  std::string_view name;
  std::string_view cls;
};

// The bars, each key's two amounts stacked, longest first as given; "No
// traffic." without any.
void PutBarChart(PageText& out, std::string_view caption, Legend first, Legend second, const std::vector<Bar>& bars);

// One line of a line chart: an amount of every day.
struct Series {
  std::string_view name;
  std::string_view cls;
  double DayTotals::*amount;
};

// The days (LastDays, at least one) over the kChartDays days that end with
// the latest, a line for each series, broken where a day is missing or has
// no block.
void PutLineChart(PageText& out, std::string_view caption, const std::vector<DayTotals>& days,
                  std::initializer_list<Series> lines);

}  // namespace vantomir
