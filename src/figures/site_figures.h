// The figures of a site's pages (--site=DIR), worked out from one read of
// the history: the pages of the months and years the day series holds days
// of, and the index's latest day and last 30 days. The walk that checks the
// series hands each day to the tallies of its month and its year as it goes
// by (a day of a page that stands whole already only to the figures the
// page after it is compared with); the index's days
// are read again from the walk's places once the latest day is known, with
// the day the run merged; the history's rows come once, from the files as
// the merge left them. So a site of years costs one walk of the series and
// the last 30 days again, however many of its pages are written. Each page
// is compared with the period before it (the month before a month, the year
// before a year, the 30 days before the index's), whose days the walk hands
// on too; the links are joined as the page of --html joins them.
#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "figures/comparison.h"
#include "figures/links.h"
#include "figures/periods.h"
#include "history/committed_history.h"
#include "history/day_series.h"
#include "history/record_files.h"
#include "tables/tables.h"

namespace vantomir {

// A page's period: a month of a year, or the whole year (month 0).
struct SitePeriod {
  int year = 0;
  int month = 0;
  bool IsYear() const { return month == 0; }
  auto operator<=>(const SitePeriod&) const = default;
};

// The days of a site period in the history's calendar.
Period PeriodOf(const SitePeriod& period);
// The month before a month, the year before a year.
SitePeriod PeriodBefore(const SitePeriod& period);
// The month of a day number's date; none for a number that is no date.
std::optional<SitePeriod> MonthOfDay(double dayNumber);

// The days the index shows beside the latest one.
inline constexpr std::size_t kSiteDays = 30;

// A period's sums of the day series' totals, for the year page's months.
struct PeriodTotals {
  std::size_t days = 0;  // the days the series holds of it, lost ones aside
  double echoIn = 0;
  double echoOut = 0;
  double bytesIn = 0;  // packets and archives
  double bytesOut = 0;
};
PeriodTotals TotalsWithin(const std::vector<DayTotals>& series, const Period& period);

class SiteWork : public HistoryVisitor {
 public:
  // `whole`: the periods whose pages stand whole already, over when they
  // were written; their days go to no page's tally, only to the comparison
  // of the page after one. `zone`: the node's own, which
  // a link's key without one takes; without it, the zone most of the
  // history's keyed links share.
  SiteWork(std::set<SitePeriod> whole, std::optional<int> zone);

  void Day(const SeriesDayView& day) override;
  void SeriesDone(SeriesReader& series) override;
  void Restart() override;

  // The day the run merged, after the walked ones.
  void Add(const SeriesDayView& day);
  // Once every day has come: the latest day, and the index's days read again
  // by `series` (the walk's), and the current month's and year's when their
  // pages stood whole; then each record of the history held in memory.
  void Close(SeriesReader& series, const HistoryFiles& files, const PerTable<bool>& present, std::size_t quietKept);

  // The span of the series' dated days; none without one.
  const std::optional<SeriesSpan>& span() const { return span_; }
  // The months and years the series holds a dated day of, in order.
  const std::set<SitePeriod>& periods() const { return periods_; }
  // The month and year of the latest day.
  SitePeriod CurrentMonth() const;

  // Whether a period's page is to be written: not one of `whole`, unless it
  // is the current month's or year's.
  bool Writes(const SitePeriod& period) const { return tallies_.contains(period); }
  // The figures of a period whose page is written, its tally given up, and
  // the period before it they are compared with; of the index's last days.
  // The pages of a kind are finished oldest first, so that a page is
  // compared with the figures of the page before it.
  PeriodFigures Finish(const SitePeriod& period, std::optional<Comparison>* before);
  PeriodFigures FinishLastDays(std::optional<Comparison>* before);
  // The zone the links' keys without one take, after Close.
  std::optional<int> LinkZone() const { return zone_; }
  // The latest day's rows, summed over its blocks, as a day's tables.
  const DayTables& LatestDay() const { return latest_; }

 private:
  PeriodTally& TallyOf(const SitePeriod& period);
  // The tally of the period before `period`'s page.
  PeriodTally& BeforeOf(const SitePeriod& period);
  void Route(const SeriesDayView& day);
  void AddToLatest(const SeriesDayView& day);

  std::set<SitePeriod> whole_;
  std::set<SitePeriod> periods_;
  PeriodTally walker_;
  std::map<SitePeriod, std::unique_ptr<PeriodTally>> tallies_;
  // Of periods whose pages stand whole, by the period of the page they are
  // compared with.
  std::map<SitePeriod, std::unique_ptr<PeriodTally>> befores_;
  // The last month's and the last year's page finished.
  struct FinishedPage {
    SitePeriod period;
    PeriodFigures figures;
  };
  std::array<std::optional<FinishedPage>, 2> finished_;
  std::unique_ptr<PeriodTally> lastDays_;
  std::unique_ptr<PeriodTally> lastBefore_;
  std::optional<int> zone_;
  bool zoneGiven_ = false;
  // The history's link rows, for every tally once; read again from the
  // files in memory rather than held.
  LinkRows links_{0};
  std::optional<SeriesSpan> span_;
  std::optional<SeriesDayView> added_;
  DayTables latest_;
};

}  // namespace vantomir
