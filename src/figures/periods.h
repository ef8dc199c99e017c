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

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "figures/links.h"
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
// The period before `period` that the views compare it with: of a month,
// the month before it; of any other, the days of the same number just
// before it. None before the calendar's first month.
std::optional<Period> PeriodBefore(const Period& period, bool month);

// A stretch of days of the period that the series does not hold.
struct MissingDays {
  enum class Why { kBeforeTheSeries, kLost };
  float first = 0;
  float last = 0;
  Why why = Why::kLost;
};

// A row of a period: its key (an area's blank-filled, as the files hold it;
// a link's joined, LinkKey), its sums, and the share of the table's total
// and the average per reporting day of its main amount (echo: messages in
// and out; inbound: packet and archive bytes; outbound: bytes), in percent
// and units a day; compared with the period before, its rank there (from
// 1; 0 without traffic there).
struct PeriodRow {
  std::string key;
  double first = 0;   // echo: received; inbound: packet bytes; outbound: bytes
  double second = 0;  // echo: sent; inbound: archive bytes
  double dupes = 0;   // inbound
  double share = 0;
  double perDay = 0;
  bool isNew = false;
  std::size_t rankBefore = 0;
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
  // The event lines of its days (errors, forwards, remaps, AREAFIX lines),
  // as the series' blocks count them; a block merged before they were
  // counted is a day uncounted.
  std::array<double, 4> events{};
  std::size_t countedDays = 0;
  std::size_t uncountedDays = 0;
};

// A history record's key, amounts and first day.
struct HistoryRow {
  std::string_view key;
  double first = 0;
  double second = 0;
  double dupes = 0;
  std::int16_t firstDay = 0;
};
HistoryRow DecodeHistoryRow(Table t, const char* record);

// The rows after a table's first `shown` added up as one row with an empty
// key: what a list of the busiest leaves out, with its share and average.
// Of a cut table, the rows cut follow as one amount, which is their sum in
// rank order when `shown` is its rows' number, as the cut is made for.
PeriodRow RestOf(const PeriodTable& table, std::size_t shown, std::size_t reportingDays);

// Adds up a period of the series. What tells a row new comes from every day
// of the series, in file order, as the walk that checks it gives them
// (Walked); the period, once it is known (Start); its days, in file order
// (AddPeriodDay), from the walk or read again; then each record of the
// history (AddHistoryRecord); then the links joined (JoinLinks), the link
// rows a join changes given again; then Finish. The days before the series'
// first are missing, those after its last (the latest day the series holds)
// not yet in it. With KeepQuiet(0) the quiet rows are only counted: a caller
// that reads the history again tells them by IsActive (or IsQuiet).
class PeriodTally {
 public:
  void Walked(const SeriesDayView& day);
  // The series' days whose numbers are known run from `firstSeriesDay` to
  // `lastSeriesDay`.
  void Start(const Period& period, float firstSeriesDay, float lastSeriesDay);
  const Period& period() const { return period_; }
  void AddPeriodDay(const SeriesDayView& day);
  void AddHistoryRecord(Table table, const char* record);
  void AddHistoryRow(Table table, std::string_view key, std::int16_t firstDay);
  // The zone most of the history's keyed links share, of the records added.
  std::optional<int> MostZone() const { return Links().MostZone(); }
  // The link tables' rows by joined key, a key without a zone in `zone`;
  // `again` reads a link file's records once more when they were too many
  // to hold.
  void JoinLinks(std::optional<int> zone, const RecordsAgain& again = nullptr);
  // Whether a key has traffic in the period (after the days are added): a
  // link's, joined, once the links are.
  bool IsActive(Table table, std::string_view key) const;
  // A link's key as the figures show it.
  LinkKey Joined(std::string_view key) const { return JoinedLinkKey(key, zone_); }
  // Whether the history's row of `key` is a quiet one, after Finish: its
  // link has no traffic in the period, and no other row of the link stands
  // for it (a key without a zone gives way to the key with it).
  bool IsQuiet(Table table, std::string_view key) const {
    return !IsActive(table, key) && !(IsLinkTable(table) && Links().Joined(table, key));
  }
  // Keeps of each table's quiet rows only the first `most` in key order
  // (all by default) and their count, so that a long history costs a period
  // little memory; asked before the first history row.
  void KeepQuiet(std::size_t most);
  // Takes what tells a row new from `walker`, which is handed every day of
  // the walk (Walked) in this one's place: the tallies of many periods of one
  // walk keep it once. Asked before Start.
  void TakeNewnessFrom(const PeriodTally* walker) { walker_ = walker; }
  // Takes the history's link rows from `links`, which the caller fills
  // (LinkRows::Take) in place of AddHistoryRecord: the tallies of many
  // periods of one history hold them once. The rows it keeps as they are
  // come by AddHistoryRow.
  void ShareLinks(LinkRows* links) { sharedLinks_ = links; }
  PeriodFigures Finish();

 private:
  struct Sums {
    double first = 0;
    double second = 0;
    double dupes = 0;
    bool isNew = false;  // by its first day's stamp
  };
  void AddQuiet(Table table, std::string_view key);
  void AddHistoryLink(Table table, const LinkRow& link);
  bool IsActiveKey(Table table, std::string_view key) const;
  // Looked up by a view of a record's key, so that a history of a million
  // records costs no string a record; the same hash as std::hash<std::string>.
  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
  };
  Period period_;
  float firstSeriesDay_ = std::numeric_limits<float>::infinity();
  float lastSeriesDay_ = 0;
  std::vector<float> lostDays_;
  std::size_t lostUndated_ = 0;
  PerTable<std::unordered_map<std::string, Sums, KeyHash, std::equal_to<>>> sums_;
  // Whether the series may hold every day before the period: its first
  // block found no history files, and no day of it lacks a number (nor, for
  // the period, a lost one before it lies); and of each key the earliest
  // day that holds it.
  bool firstBlock_ = true;
  bool wholeBefore_ = false;
  std::vector<float> lostDated_;
  PerTable<std::unordered_map<std::string, float, KeyHash, std::equal_to<>>> earliest_;
  PerTable<std::vector<std::string>> quiet_;
  PerTable<std::size_t> quietRows_{};
  std::size_t keptQuiet_ = static_cast<std::size_t>(-1);
  LinkRows& Links() { return sharedLinks_ != nullptr ? *sharedLinks_ : links_; }
  const LinkRows& Links() const { return sharedLinks_ != nullptr ? *sharedLinks_ : links_; }
  LinkRows links_;
  LinkRows* sharedLinks_ = nullptr;
  bool linksJoined_ = false;
  std::optional<int> zone_;
  std::array<double, 4> events_{};
  std::size_t countedDays_ = 0;
  std::size_t uncountedDays_ = 0;
  const PeriodTally* walker_ = nullptr;
};

// Whether the series reaches the period at all: a period that holds none of
// its days is an error of the command line.
bool SeriesReaches(const Period& period, float firstSeriesDay, float lastSeriesDay);

}  // namespace vantomir
