#include "control/period_option.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "history/calendar.h"

namespace vantomir {

namespace {

constexpr std::array<const char*, 12> kMonthNames = {"January",   "February", "March",    "April",
                                                     "May",       "June",     "July",     "August",
                                                     "September", "October",  "November", "December"};

std::string DateOrNumber(float day) {
  if (const std::optional<CalendarDate> date = DateOfDayNumber(day)) {
    const std::array<char, 10> text = DateText(*date);
    return std::string(text.data(), text.size());
  }
  std::string text = "day ";
  text += std::to_string(static_cast<long long>(day));
  return text;
}

}  // namespace

std::optional<SeriesSpan> SpanOfSeries(const std::vector<DayTotals>& series) {
  std::optional<SeriesSpan> span;
  for (const DayTotals& day : series) {
    if (std::isnan(day.dayNumber)) continue;
    if (!span) {
      span = SeriesSpan{day.dayNumber, day.dayNumber, day.dayNumber};
      continue;
    }
    span->first = std::min(span->first, day.dayNumber);
    span->latest = std::max(span->latest, day.dayNumber);
    span->lastMerged = day.dayNumber;
  }
  return span;
}

PeriodChoice ChoosePeriod(const Options& options, const std::vector<DayTotals>& series) {
  PeriodChoice choice;
  if (!options.days && !options.month) return choice;
  std::string option;
  if (options.days) {
    option = "--days=" + std::to_string(*options.days);
    choice.name = *options.days == 1 ? "The last day" : "The last " + std::to_string(*options.days) + " days";
  } else {
    const auto [year, month] = *options.month;
    option = "--month=";
    option += std::to_string(year + 10000).substr(1);
    option += month < 10 ? "-0" : "-";
    option += std::to_string(month);
    choice.name = kMonthNames[static_cast<std::size_t>(options.month->second - 1)];
    choice.name += ' ';
    choice.name += std::to_string(options.month->first);
  }
  auto refuse = [&](const std::string& why) {
    choice.error = "vantomir: ";
    choice.error += option;
    choice.error += ": ";
    choice.error += why;
    return choice;
  };
  const std::optional<SeriesSpan> span = SpanOfSeries(series);
  if (series.empty()) return refuse("there is no day series yet (VANTOMIR.DAY holds no day) to choose it from");
  if (!span) return refuse("the day series holds no day whose date is known");
  const std::optional<Period> period = options.days ? LastDaysPeriod(*options.days, span->lastMerged)
                                                    : MonthPeriod(options.month->first, options.month->second);
  if (!period || !SeriesReaches(*period, span->first, span->latest)) {
    std::string holds = "the day series holds no day of that period (it holds ";
    holds += DateOrNumber(span->first);
    if (span->latest != span->first) {
      holds += " to ";
      holds += DateOrNumber(span->latest);
    }
    holds += ")";
    return refuse(holds);
  }
  choice.period = period;
  return choice;
}

}  // namespace vantomir
