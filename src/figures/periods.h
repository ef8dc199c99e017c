// The figures of a period of the day series: the last N days (--days=N) or
// a month (--month=YYYY-MM). Per echo area, inbound and outbound node: the
// sums over the period's days, the share of the period's total in percent,
// the average per reporting day, whether the row entered the history in the
// period ("new"), and the rows of the history with nothing in the period
// ("quiet"). Days of the period the series does not hold (lost to damage,
// before the series began) are kept by name, never counted as days of no
// traffic.
//
// A row's first day: the merge stamps every new row with the history's
// first reporting day, so the stamp tells only of a history begun in the
// period. When the series holds the history from its first merge on (its
// first block found no history files) and lost no day before the period,
// the series tells instead: a row with traffic in the period is new when no
// day before the period holds it. Otherwise the stamp decides.
//
// The sums are in double precision: a day's rows are as the current-day
// files hold them (whole numbers a single holds), so a period's sums are
// exact.
//
// The whole history, without a period, has figures of the same shape, from
// the history files' rows: their cumulative values, shares, and averages
// per reporting day as the "TO DATE" part counts the days; of a history of
// millions of rows only the busiest of each table need be kept, the rest
// summed (BusiestRows).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "history/day_series.h"
#include "history/history_step.h"
#include "history/record_files.h"
#include "platform/file_system.h"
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
  // key order); the history's rows with none, in key order, when kept, and
  // their number.
  std::vector<PeriodRow> rows;
  std::vector<std::string> quiet;
  // The quiet rows, of which `quiet` holds the first in key order when
  // they are more than KeepQuiet allows.
  std::size_t quietRows = 0;
  double first = 0;
  double second = 0;
  double dupes = 0;
  std::size_t newRows = 0;
  // Of a table cut to its busiest rows, which `rows` holds alone: the
  // number of the others and their sums, added in rank order.
  std::size_t cutRows = 0;
  PeriodRow cut;
  // The rows with traffic, those cut among them.
  std::size_t Rows() const { return rows.size() + cutRows; }
};

struct PeriodFigures {
  Period period;
  // The period's days the series holds: its reporting days. Not known for
  // the whole history without a last day in the series: then no row has an
  // average either.
  std::size_t reportingDays = 0;
  bool reportingDaysKnown = true;
  std::vector<MissingDays> missing;
  // Stretches of the series lost with their dates, of which none is known to
  // lie outside the period.
  std::size_t lostUndated = 0;
  PerTable<PeriodTable> tables;
};

// The rows after a table's first `shown` added up as one row with an empty
// key: what a list of the busiest leaves out, with its share and average.
// Of a cut table, the rows cut follow as one amount, which is their sum in
// rank order when `shown` is its rows' number, as the cut is made for.
PeriodRow RestOf(const PeriodTable& table, std::size_t shown, std::size_t reportingDays);

// Adds up a period day by day: every day of the series, in file order, to
// Add; then each row of the history, with its first day, to AddHistoryRow;
// then Finish. The days before the series' first are missing, those after
// its last (`lastSeriesDay`, the series' latest day) not yet in it. With
// KeepQuiet(0) the quiet rows are only counted: a caller that reads the
// history again tells them by IsActive.
class PeriodTally {
 public:
  PeriodTally(const Period& period, float lastSeriesDay);
  // The same with the series' first day known beforehand.
  PeriodTally(const Period& period, float firstSeriesDay, float lastSeriesDay) : PeriodTally(period, lastSeriesDay) {
    firstSeriesDay_ = firstSeriesDay;
  }

  void Add(const SeriesDay& day);
  void Add(const SeriesDayView& day);
  void AddHistoryRow(Table table, std::string_view key, std::int16_t firstDay);
  // Whether a key has traffic in the period (after the days are added).
  bool IsActive(Table table, std::string_view key) const;
  // Every row of the three history files, from their first data record
  // (a record the file holds in part read with zeros for the rest).
  void AddHistory(const HistoryFiles& files);
  // The same of the committed files, read a piece at a time.
  void AddHistory(FileSystem& fs, const PerTable<std::optional<CommittedFile>>& files);
  // Keeps of each table's quiet rows only the first `most` in key order
  // (all by default) and their count, so that a long history costs a period
  // little memory; asked before the first history row.
  void KeepQuiet(std::size_t most);
  PeriodFigures Finish();

 private:
  struct Sums {
    double first = 0;
    double second = 0;
    double dupes = 0;
    bool isNew = false;  // by its first day's stamp
  };
  // Looked up by a view of a record's key, so that a history of a million
  // records costs no string a record; the same hash as std::hash<std::string>.
  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
  };
  Period period_;
  float firstSeriesDay_ = std::numeric_limits<float>::infinity();
  float lastSeriesDay_;
  std::vector<float> lostDays_;
  std::size_t lostUndated_ = 0;
  PerTable<std::unordered_map<std::string, Sums, KeyHash, std::equal_to<>>> sums_;
  // Whether the series holds every day before the period, and the keys
  // those days hold.
  bool firstBlock_ = true;
  bool wholeBefore_ = false;
  PerTable<std::unordered_set<std::string>> before_;
  PerTable<std::vector<std::string>> quiet_;
  PerTable<std::size_t> quietRows_{};
  std::size_t keptQuiet_ = static_cast<std::size_t>(-1);
};

// Whether the series reaches the period at all: a period that holds none of
// its days is an error of the command line.
bool SeriesReaches(const Period& period, float firstSeriesDay, float lastSeriesDay);

// The days of a series whose numbers are known: the lowest and the highest
// of them, and the last merged (the last in file order), which --days=N
// ends with; none when the series holds no such day.
struct SeriesSpan {
  float first = 0;
  float last = 0;
  float lastMerged = 0;
};
// Takes the series' next day, in file order; a day without a number is
// passed over.
void WidenSpan(std::optional<SeriesSpan>* span, float dayNumber);
std::optional<SeriesSpan> SpanOfSeries(const std::vector<SeriesDay>& series);
std::optional<SeriesSpan> SpanOfSeries(const std::vector<DayTotals>& series);

// A period tallied: every day of the series, then every row of the history
// files with its first day.
PeriodFigures WorkOutPeriod(const Period& period, const SeriesSpan& span, const std::vector<SeriesDay>& series,
                            const HistoryFiles& history);
// The same of the committed series and history files, read a block and a
// piece at a time, of each table's quiet rows only the first `quietKept`
// kept (PeriodTally::KeepQuiet).
PeriodFigures WorkOutPeriod(FileSystem& fs, const Period& period, const SeriesSpan& span,
                            const CommittedHistory& history, std::size_t quietKept);

// The whole history: every row of the history files with its cumulative
// values; the period runs from the first reporting day to `today`, the day
// of the series' last block, and its reporting days are today less the
// first reporting day, plus one, as in the "TO DATE" part. Without a today
// (or with one before the first reporting day) the reporting days are not
// known. Nothing is "new" or "quiet" here: every row is of the history. A
// record whose number is not finite or beyond single precision fails as the
// merge would fail on it (code 6). Of each table the `busiest` rows are
// kept, every one by default, and the others cut (PeriodTable::cut).
inline constexpr std::size_t kEveryRow = std::numeric_limits<std::size_t>::max();
PeriodFigures WorkOutWholeHistory(const HistoryFiles& history, float firstReportingDay, std::optional<float> today,
                                  std::size_t busiest = kEveryRow);
// The same of the committed history files, read a piece at a time, and
// again for the order of the rows cut when BusiestRows asks for it.
PeriodFigures WorkOutWholeHistory(FileSystem& fs, const PerTable<std::optional<CommittedFile>>& files,
                                  float firstReportingDay, std::optional<float> today, std::size_t busiest);

}  // namespace vantomir
