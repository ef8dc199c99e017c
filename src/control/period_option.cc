#include "control/period_option.h"

#include <array>
#include <vector>

#include "history/calendar.h"
#include "history/day_series.h"

namespace vantomir {

namespace {

std::string DateOf(float dayNumber) {
  const std::optional<CalendarDate> date = DateOfDayNumber(dayNumber);
  if (!date) return "day " + std::to_string(static_cast<long long>(dayNumber));
  const std::array<char, 10> text = DateText(*date);
  return std::string(text.data(), text.size());
}

std::string Asked(const Options& options) {
  if (options.days) return "--days=" + std::to_string(*options.days);
  std::string month = "--month=" + std::to_string(options.month->first);
  month += options.month->second < 10 ? "-0" : "-";
  month += std::to_string(options.month->second);
  return month;
}

}  // namespace

std::optional<SeriesDays> ReadSeriesDays(FileSystem& fs, std::uint64_t committed) {
  std::vector<DayTotals> days;
  SeriesReader reader(fs, committed, false);
  for (SeriesDayView day; reader.Next(&day);) days.push_back(DayTotals{.dayNumber = day.dayNumber});
  reader.Close();
  return DaysOfSeries(days);
}

PeriodChoice ChoosePeriod(const Options& options, const std::optional<SeriesDays>& series) {
  PeriodChoice choice;
  if (!options.days && !options.month) return choice;
  const std::string asked = "vantomir: " + Asked(options) + ": ";
  if (!series) {
    choice.error = asked + "the day series holds no day yet";
    return choice;
  }
  if (options.days) {
    choice.period = LastDaysPeriod(*options.days, series->last);
  } else {
    choice.period = MonthPeriod(options.month->first, options.month->second);
    if (!choice.period) {
      choice.error = asked + "that month has no day numbers in the history's calendar";
      return choice;
    }
  }
  if (!SeriesReaches(*choice.period, series->first, series->last)) {
    choice.error = asked + "the day series holds no day of that period (it holds " + DateOf(series->first) + " to " +
                   DateOf(series->last) + ")";
    choice.period.reset();
  }
  return choice;
}

}  // namespace vantomir
