// The figures of a period of the day series: the last N days (--days=N) or
// a month (--month=YYYY-MM). Per echo area, inbound and outbound node: the
// sums over the period's days, the share of the period's total in percent,
// the average per reporting day, whether the row entered the history in the
// period ("new"), and the rows of the history with nothing in the period
// ("quiet"). Days of the period the series does not hold (lost to damage,
// before the series began) are kept by name, never counted as days of no
// traffic.
//
// The sums are in double precision: a day's rows are as the current-day
// files hold them (whole numbers a single holds), so a period's sums are
// exact.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "history/day_series.h"
#include "history/record_files.h"
#include "tables/tables.h"

namespace vantomir {

// Days first to last of the history's calendar, both included.
struct Period {
  float first = 0;
  float last = 0;
  bool Holds(double dayNumber) const { return dayNumber >= first && dayNumber <= last; }
  double Days() const { return static_cast<double>(last) - first + 1; }
};

// The last `days` days of the series: those that end with its last day.
Period LastDaysPeriod(std::size_t days, float lastDay);
// A month of the calendar; none for a month that is not one (13, year 0).
std::optional<Period> MonthPeriod(int year, int month);

// A stretch of days of the period that the series does not hold.
struct MissingDays {
  enum class Why { kBeforeTheSeries, kLost };
  float first = 0;
  float last = 0;
  Why why = Why::kLost;
};

// A row of a period: its key field (blank-filled, as the files hold it),
// its sums, and the share of the table's total and the average per
// reporting day of its main amount (echo: messages in and out; inbound:
// packet and archive bytes; outbound: bytes), in percent and units a day.
struct PeriodRow {
  std::string key;
  double first = 0;   // echo: received; inbound: packet bytes; outbound: bytes
  double second = 0;  // echo: sent; inbound: archive bytes
  double dupes = 0;   // inbound
  double share = 0;
  double perDay = 0;
  bool isNew = false;
  double Amount() const { return first + second; }
};

struct PeriodTable {
  // The rows with traffic in the period, busiest first (of equal traffic in
  // key order); then the history's rows with none, in key order.
  std::vector<PeriodRow> rows;
  std::vector<std::string> quiet;
  // The quiet rows, of which `quiet` holds the first in key order when
  // they are more than KeepQuiet allows.
  std::size_t quietRows = 0;
  double first = 0;
  double second = 0;
  double dupes = 0;
  std::size_t newRows = 0;
};

struct PeriodFigures {
  Period period;
  // The period's days the series holds: its reporting days.
  std::size_t reportingDays = 0;
  std::vector<MissingDays> missing;
  // Stretches of the series lost with their dates, of which none is known to
  // lie outside the period.
  std::size_t lostUndated = 0;
  PerTable<PeriodTable> tables;
};

// Adds up a period day by day: every day of the series, in file order, to
// Add; then each row of the history, with its first day, to AddHistoryRow;
// then Finish.
class PeriodTally {
 public:
  // The series' first and last day numbers: the period's days before the
  // first are missing, those after the last not yet in it.
  PeriodTally(const Period& period, float firstSeriesDay, float lastSeriesDay);

  void Add(const SeriesDay& day);
  void Add(const SeriesDayView& day);
  void AddHistoryRow(Table table, std::string_view key, std::int16_t firstDay);
  // Every row of the three history files, from their first data record
  // (a record the file holds in part read with zeros for the rest).
  void AddHistory(const HistoryFiles& files);
  // Keeps of each table's quiet rows only the first `most` in key order and
  // their count, so that a long history costs a period little memory; asked
  // before the first history row.
  void KeepQuiet(std::size_t most);
  PeriodFigures Finish();

 private:
  struct Sums {
    double first = 0;
    double second = 0;
    double dupes = 0;
    bool isNew = false;
    bool inHistory = false;
  };
  Period period_;
  float firstSeriesDay_;
  float lastSeriesDay_;
  std::vector<float> lostDays_;
  std::size_t lostUndated_ = 0;
  PerTable<std::unordered_map<std::string, Sums>> sums_;
  PerTable<std::vector<std::string>> quiet_;
  PerTable<std::size_t> quietRows_{};
  std::size_t keptQuiet_ = static_cast<std::size_t>(-1);
};

// Whether the series reaches the period at all: a period that holds none of
// its days is an error of the command line.
bool SeriesReaches(const Period& period, float firstSeriesDay, float lastSeriesDay);

}  // namespace vantomir
