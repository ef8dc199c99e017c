#include "figures/site_figures.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "base/failure.h"
#include "figures/figures.h"
#include "history/calendar.h"
#include "history/records_in_file_order.h"

namespace vantomir {

Period PeriodOf(const SitePeriod& period) {
  if (!period.IsYear()) return MonthPeriod(period.year, period.month).value_or(Period{});
  const std::optional<Period> first = MonthPeriod(period.year, 1);
  const std::optional<Period> last = MonthPeriod(period.year, 12);
  return first && last ? Period{first->first, last->last} : Period{};
}

SitePeriod PeriodBefore(const SitePeriod& period) {
  if (period.IsYear()) return SitePeriod{period.year - 1, 0};
  return period.month == 1 ? SitePeriod{period.year - 1, 12} : SitePeriod{period.year, period.month - 1};
}

namespace {

SitePeriod PeriodAfter(const SitePeriod& period) {
  if (period.IsYear()) return SitePeriod{period.year + 1, 0};
  return period.month == 12 ? SitePeriod{period.year + 1, 1} : SitePeriod{period.year, period.month + 1};
}

}  // namespace

std::optional<SitePeriod> MonthOfDay(double dayNumber) {
  const std::optional<CalendarDate> date = DateOfDayNumber(dayNumber);
  if (!date) return std::nullopt;
  return SitePeriod{date->year, date->month};
}

PeriodTotals TotalsWithin(const std::vector<DayTotals>& series, const Period& period) {
  PeriodTotals totals;
  for (const DayTotals& day : DaysWithin(series, period)) {
    if (day.missing) continue;
    ++totals.days;
    totals.echoIn += day.echoIn;
    totals.echoOut += day.echoOut;
    totals.bytesIn += day.packetBytesIn + day.archiveBytesIn;
    totals.bytesOut += day.bytesOut;
  }
  return totals;
}

SiteWork::SiteWork(std::set<SitePeriod> whole, std::optional<int> zone)
    : whole_(std::move(whole)), zone_(zone), zoneGiven_(zone.has_value()) {}

void SiteWork::Restart() {
  periods_.clear();
  walker_ = PeriodTally();
  tallies_.clear();
  befores_.clear();
  finished_ = {};
  lastDays_.reset();
  lastBefore_.reset();
  if (!zoneGiven_) zone_.reset();
  links_ = LinkRows(0);
  span_.reset();
  added_.reset();
  latest_ = DayTables();
}

PeriodTally& SiteWork::TallyOf(const SitePeriod& period) {
  std::unique_ptr<PeriodTally>& tally = tallies_[period];
  if (!tally) {
    tally = std::make_unique<PeriodTally>();
    tally->TakeNewnessFrom(&walker_);
    // The series' span is known at the end: Close starts it again so.
    const Period days = PeriodOf(period);
    tally->Start(days, days.first, days.last);
  }
  return *tally;
}

PeriodTally& SiteWork::BeforeOf(const SitePeriod& period) {
  std::unique_ptr<PeriodTally>& tally = befores_[period];
  if (!tally) {
    tally = std::make_unique<PeriodTally>();
    tally->TakeNewnessFrom(&walker_);
    const Period days = PeriodOf(PeriodBefore(period));
    tally->Start(days, days.first, days.last);
  }
  return *tally;
}

// A day goes to its month and its year, and, where the history's calendar
// gives a leap year's 31 December the number of the next 1 January, to the
// month and year before as well; never to a period whose page stands whole,
// but then, for the page of the period after it, to the figures that page is
// compared with (a period whose page is written is compared with by its own).
void SiteWork::Route(const SeriesDayView& day) {
  walker_.Walked(day);
  if (std::isnan(day.dayNumber)) return;
  WidenSpan(&span_, day.dayNumber);
  const std::optional<SitePeriod> month = MonthOfDay(day.dayNumber);
  if (!month) return;
  periods_.insert(*month);
  periods_.insert(SitePeriod{month->year, 0});
  const SitePeriod before = PeriodBefore(*month);
  std::vector<SitePeriod> periods = {*month, SitePeriod{month->year, 0}, before};
  if (before.year != month->year) periods.push_back(SitePeriod{before.year, 0});
  for (const SitePeriod& period : periods) {
    if (!PeriodOf(period).Holds(day.dayNumber)) continue;
    if (!whole_.contains(period)) {
      TallyOf(period).AddPeriodDay(day);
    } else if (const SitePeriod after = PeriodAfter(period); !whole_.contains(after)) {
      // A page that stands whole still has its figures compared with.
      BeforeOf(after).AddPeriodDay(day);
    }
  }
}

void SiteWork::Day(const SeriesDayView& day) { Route(day); }

void SiteWork::SeriesDone(SeriesReader& series) {
  // The walk's span counts the days it could date; a lost end keeps it.
  if (const std::optional<SeriesSpan>& walked = series.Outline().span) span_ = walked;
}

void SiteWork::Add(const SeriesDayView& day) {
  Route(day);
  added_ = day;
}

SitePeriod SiteWork::CurrentMonth() const {
  return span_ ? MonthOfDay(span_->last).value_or(SitePeriod{}) : SitePeriod{};
}

void SiteWork::AddToLatest(const SeriesDayView& day) {
  if (day.lost || day.dayNumber != span_->last) return;
  auto each = [&](Table t, auto add) {
    const std::size_t length = kLayouts[t]->dayLength;
    for (std::size_t at = 0; at + length <= day.rows[t].size(); at += length) add(&day.rows[t][at]);
  };
  each(Table::kEcho, [&](const char* r) {
    const EchoFields f = DecodeEcho(r, false);
    const std::size_t i = FindOrAdd(latest_.echo, f.tag);
    latest_.echo.received[i] += f.received;
    latest_.echo.sent[i] += f.sent;
  });
  each(Table::kInbound, [&](const char* r) {
    const InboundFields f = DecodeInbound(r, false);
    const std::size_t i = FindOrAdd(latest_.inbound, f.node);
    latest_.inbound.packetBytes[i] += static_cast<float>(f.packetBytes);
    latest_.inbound.archiveBytes[i] += static_cast<float>(f.archiveBytes);
    latest_.inbound.dupes[i] += f.dupes;
  });
  each(Table::kOutbound, [&](const char* r) {
    const OutboundFields f = DecodeOutbound(r, false);
    const std::size_t i = FindOrAdd(latest_.outbound, f.node);
    latest_.outbound.packetBytes[i] += static_cast<float>(f.packetBytes);
  });
}

void SiteWork::Close(SeriesReader& series, const HistoryFiles& files, const PerTable<bool>& present,
                     std::size_t quietKept) {
  if (!span_) return;
  const SeriesSpan span = *span_;
  const Period last = LastDaysPeriod(kSiteDays, span.last);
  const Period lastBefore = *vantomir::PeriodBefore(last, false);
  lastDays_ = std::make_unique<PeriodTally>();
  lastDays_->TakeNewnessFrom(&walker_);
  lastDays_->Start(last, span.first, span.last);
  lastBefore_ = std::make_unique<PeriodTally>();
  lastBefore_->TakeNewnessFrom(&walker_);
  lastBefore_->Start(lastBefore, span.first, span.last);
  // The current month's and year's pages are written whatever stands: when
  // theirs stood whole, their days and those of the periods before them
  // come again with the index's.
  const SitePeriod month = CurrentMonth();
  std::vector<SitePeriod> again;
  for (const SitePeriod& period : {month, SitePeriod{month.year, 0}}) {
    if (whole_.erase(period) > 0) again.push_back(period);
  }
  for (auto& [period, tally] : tallies_) tally->Start(PeriodOf(period), span.first, span.last);
  for (auto& [period, tally] : befores_) tally->Start(PeriodOf(PeriodBefore(period)), span.first, span.last);
  // Their periods before, unless those are tallied for pages of their own.
  std::vector<SitePeriod> againBefore;
  for (const SitePeriod& period : again) {
    TallyOf(period).Start(PeriodOf(period), span.first, span.last);
    if (tallies_.contains(PeriodBefore(period))) continue;
    BeforeOf(period).Start(PeriodOf(PeriodBefore(period)), span.first, span.last);
    againBefore.push_back(PeriodBefore(period));
  }
  auto within = [](const std::vector<SitePeriod>& periods, float number) {
    return std::any_of(periods.begin(), periods.end(), [&](const SitePeriod& p) { return PeriodOf(p).Holds(number); });
  };
  auto wanted = [&](float number) {
    return last.Holds(number) || lastBefore.Holds(number) || within(again, number) || within(againBefore, number);
  };
  auto take = [&](const SeriesDayView& day) {
    lastDays_->AddPeriodDay(day);
    lastBefore_->AddPeriodDay(day);
    AddToLatest(day);
    for (const SitePeriod& period : again) tallies_[period]->AddPeriodDay(day);
    for (const SitePeriod& period : againBefore) befores_[PeriodAfter(period)]->AddPeriodDay(day);
  };
  series.Again([&](float number, bool) { return wanted(number); }, std::nullopt, take);
  if (added_) take(*added_);
  // Of each table, the quiet rows a page lists, and every row's first day;
  // the links' rows held once, for all.
  std::vector<PeriodTally*> all = {lastDays_.get()};
  for (auto& [period, tally] : tallies_) all.push_back(tally.get());
  for (PeriodTally* tally : all) {
    tally->KeepQuiet(quietKept);
    tally->ShareLinks(&links_);
  }
  for (Table t : kTables) {
    if (!present[t]) continue;
    EachRecord(*kLayouts[t], files[t], [&](const char* record, std::uint64_t) {
      // A key without a zone waits for the zone that joins it.
      if (IsLinkTable(t) && !links_.Take(t, record)) return;
      const HistoryRow row = DecodeHistoryRow(t, record);
      for (PeriodTally* tally : all) tally->AddHistoryRow(t, row.key, row.firstDay);
    });
  }
  if (!zoneGiven_) zone_ = links_.MostZone();
  const RecordsAgain fromFiles = [&](Table t, const std::function<void(const char*)>& each) {
    EachRecord(*kLayouts[t], files[t], [&](const char* r, std::uint64_t) { each(r); });
  };
  // What tells a row new is the walker's, of keys joined as the rows are.
  walker_.JoinLinks(zone_);
  for (PeriodTally* tally : all) tally->JoinLinks(zone_, fromFiles);
  lastBefore_->JoinLinks(zone_);
  for (auto& [period, tally] : befores_) tally->JoinLinks(zone_);
}

PeriodFigures SiteWork::Finish(const SitePeriod& period, std::optional<Comparison>* before) {
  const auto found = tallies_.find(period);
  if (found == tallies_.end()) return PeriodFigures{};
  PeriodFigures figures = found->second->Finish();
  tallies_.erase(found);
  // The period before, finished for its own page, or tallied for this one.
  std::optional<FinishedPage>& previous = finished_[period.IsYear() ? 1 : 0];
  if (previous && previous->period == PeriodBefore(period)) {
    *before = Comparison{PeriodOf(previous->period), std::move(previous->figures)};
    RankAgainst(&figures, (*before)->figures);
    previous = FinishedPage{period, figures};
    return figures;
  }
  previous = FinishedPage{period, figures};
  std::unique_ptr<PeriodTally> then;
  if (const auto b = befores_.find(period); b != befores_.end()) {
    then = std::move(b->second);
    befores_.erase(b);
  } else {
    // No day of the period before came by: a tally of none, which is known
    // to hold no day.
    then = std::make_unique<PeriodTally>();
    const Period days = PeriodOf(PeriodBefore(period));
    then->Start(days, span_->first, span_->last);
    then->JoinLinks(zone_);
  }
  *before = CompareWith(&figures, *then);
  return figures;
}

PeriodFigures SiteWork::FinishLastDays(std::optional<Comparison>* before) {
  if (!lastDays_) return PeriodFigures{};
  PeriodFigures figures = lastDays_->Finish();
  if (lastBefore_) *before = CompareWith(&figures, *lastBefore_);
  return figures;
}

}  // namespace vantomir
