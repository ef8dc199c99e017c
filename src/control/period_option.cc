#include "control/period_option.h"

#include <array>
#include <cmath>
#include <cstddef>

#include "history/calendar.h"
#include "history/day_series.h"

namespace vantomir {

namespace {

constexpr std::array<const char*, 12> kMonthNames = {"January",   "February", "March",    "April",
                                                     "May",       "June",     "July",     "August",
                                                     "September", "October",  "November", "December"};

std::string DateOf(float dayNumber) {
  const std::optional<CalendarDate> date = DateOfDayNumber(dayNumber);
  if (!date) return "day " + std::to_string(static_cast<long long>(dayNumber));
  const std::array<char, 10> text = DateText(*date);
  return std::string(text.data(), text.size());
}

std::string Asked(const Options& options) {
  if (options.days) return "--days=" + std::to_string(*options.days);
  std::string month = "--month=" + std::to_string(options.month->first + 10000).substr(1);
  month += options.month->second < 10 ? "-0" : "-";
  month += std::to_string(options.month->second);
  return month;
}

}  // namespace

std::optional<SeriesSpan> ReadSeriesSpan(FileSystem& fs, const SeriesCommit& committed, bool* empty) {
  SeriesOutline outline = ReadSeriesOutline(fs, committed);
  *empty = outline.empty;
  return outline.span;
}

SeriesOutline ReadSeriesOutline(FileSystem& fs, const SeriesCommit& committed) {
  SeriesOutline outline;
  SeriesReader reader(fs, committed, false);
  for (SeriesDayView day; reader.Next(&day);) {
    outline.empty = false;
    WidenSpan(&outline.span, day.dayNumber);
    outline.lostDays += day.lost;
  }
  reader.Close();
  outline.lastDay = reader.LastDay();
  outline.damage = reader.Damage();
  if (outline.span && outline.damage.endLost) outline.span->lastMerged = outline.lastDay;
  return outline;
}

PeriodChoice ChoosePeriod(const Options& options, const std::optional<SeriesSpan>& span, bool seriesEmpty) {
  PeriodChoice choice;
  if (!options.days && !options.month) return choice;
  const std::string asked = "vantomir: " + Asked(options) + ": ";
  if (options.days) {
    choice.name = *options.days == 1 ? "The last day" : "The last " + std::to_string(*options.days) + " days";
  } else {
    choice.name = kMonthNames[static_cast<std::size_t>(options.month->second - 1)];
    choice.name += ' ' + std::to_string(options.month->first);
  }
  if (!span) {
    choice.error =
        asked + (seriesEmpty ? "the day series holds no day yet" : "the day series holds no day whose date is known");
    return choice;
  }
  if (options.days) {
    if (std::isnan(span->lastMerged)) {
      choice.error = asked + "the end of the day series is lost: its last day is not known";
      return choice;
    }
    choice.period = LastDaysPeriod(*options.days, span->lastMerged);
  } else {
    choice.period = MonthPeriod(options.month->first, options.month->second);
    if (!choice.period) {
      choice.error = asked + "that month has no day numbers in the history's calendar";
      return choice;
    }
  }
  if (!SeriesReaches(*choice.period, span->first, span->last)) {
    std::string holds = DateOf(span->first);
    if (span->last != span->first) holds += " to " + DateOf(span->last);
    choice.error = asked + "the day series holds no day of that period (it holds " + holds + ")";
    choice.period.reset();
  }
  return choice;
}

}  // namespace vantomir
