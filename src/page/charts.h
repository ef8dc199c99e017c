// The page's charts, as inline SVG that scales with the page's width:
// horizontal bars of the busiest keys, and lines of the day series' days.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "figures/figures.h"
#include "figures/periods.h"
#include "page/page_text.h"
#include "tables/tables.h"

namespace vantomir {

// The days the line charts span at most without a period, ending with the
// latest day of the series.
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

// The days (at least one, in day order, all within `span`) over a time
// axis of the days of `span`, dated, a line for each series, broken where a
// day is missing or has no block.
void PutLineChart(PageText& out, std::string_view caption, const std::vector<DayTotals>& days, const Period& span,
                  std::initializer_list<Series> lines);

// The dates of a span of days, "2024-12-18 to 2024-12-24", or its one date.
void PutDates(PageText& out, const Period& span);

}  // namespace vantomir
