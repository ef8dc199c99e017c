#include "figures/history_figures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "history/calendar.h"

namespace vantomir {

namespace {

std::string Asked(const PeriodAsked& asked) {
  if (asked.days) return "--days=" + std::to_string(*asked.days);
  std::string month = "--month=" + std::to_string(asked.month->first + 10000).substr(1);
  month += asked.month->second < 10 ? "-0" : "-";
  month += std::to_string(asked.month->second);
  return month;
}

}  // namespace

PeriodChoice ChoosePeriod(const PeriodAsked& asked, const std::optional<SeriesSpan>& span, bool seriesEmpty) {
  PeriodChoice choice;
  if (!asked.Any()) return choice;
  const std::string prefix = "vantomir: " + Asked(asked) + ": ";
  if (asked.days) {
    choice.name = *asked.days == 1 ? "The last day" : "The last " + std::to_string(*asked.days) + " days";
  } else {
    choice.name = MonthName(asked.month->second);
    choice.name += ' ' + std::to_string(asked.month->first);
  }
  if (!span) {
    choice.error =
        prefix + (seriesEmpty ? "the day series holds no day yet" : "the day series holds no day whose date is known");
    return choice;
  }
  if (asked.days) {
    if (span->endLost) {
      choice.error = prefix + "the end of the day series is lost: its last day is not known";
      return choice;
    }
    choice.period = LastDaysPeriod(*asked.days, span->last);
  } else {
    choice.period = MonthPeriod(asked.month->first, asked.month->second);
    if (!choice.period) {
      choice.error = prefix + "that month has no day numbers in the history's calendar";
      return choice;
    }
  }
  if (!SeriesReaches(*choice.period, span->first, span->last)) {
    std::string holds = DayText(span->first);
    if (span->last != span->first) holds += " to " + DayText(span->last);
    choice.error = prefix + "the day series holds no day of that period (it holds " + holds + ")";
    choice.period.reset();
  }
  return choice;
}

FiguresWork::FiguresWork(FiguresAsked asked, bool atWalkEnd) : asked_(asked), atWalkEnd_(atWalkEnd) { Reset(); }

void FiguresWork::Restart() { Reset(); }

void FiguresWork::Reset() {
  tally_.reset();
  whole_.reset();
  if (asked_.period.Any()) tally_ = std::make_unique<PeriodTally>();
  if (!asked_.period.Any() && asked_.busiest) whole_.emplace(*asked_.busiest);
  before_.reset();
  last_.reset();
  comparison_.reset();
  lastDay_.reset();
  zones_ = ZoneCount{};
  choice_ = PeriodChoice{};
  span_.reset();
  seriesEmpty_ = true;
  added_.reset();
  for (Table t : kTables) {
    splitters_[t].reset();
    keys_[t].reset();
  }
  keyBytes_ = 0;
}

void FiguresWork::Day(const SeriesDayView& day) {
  if (tally_) tally_->Walked(day);
  if (whole_) whole_->Walked(day);
}

void FiguresWork::SeriesDone(SeriesReader& series) {
  const SeriesOutline& outline = series.Outline();
  span_ = outline.span;
  seriesEmpty_ = outline.empty;
  if (!atWalkEnd_) return;
  // A view of a series whose end is lost has no last day to end --days with.
  if (span_ && outline.damage.endLost) span_->endLost = true;
  ChoosePeriodNow(series);
}

void FiguresWork::Add(const SeriesDayView& day) {
  WidenSpan(&span_, day.dayNumber);
  seriesEmpty_ = false;
  if (tally_) tally_->Walked(day);
  added_ = day;
}

void FiguresWork::ChoosePeriodNow(SeriesReader& series) {
  choice_ = ChoosePeriod(asked_.period, span_, seriesEmpty_);
  if (!choice_.error.empty() || !span_) return;
  // The days compared: the period chosen, or the last day of a view of none.
  std::vector<PeriodTally*> tallies;
  std::optional<Period> shown = choice_.period;
  if (tally_ && choice_.period) {
    tally_->Start(*choice_.period, span_->first, span_->last);
    tally_->KeepQuiet(asked_.quietKept);
    tallies.push_back(tally_.get());
  } else if (!asked_.period.Any() && asked_.lastDay) {
    shown = Period{span_->last, span_->last};
    last_ = std::make_unique<PeriodTally>();
    last_->Start(*shown, span_->first, span_->last);
    tallies.push_back(last_.get());
  }
  if (asked_.before && shown) {
    if (const std::optional<Period> before = PeriodBefore(*shown, asked_.period.month.has_value())) {
      before_ = std::make_unique<PeriodTally>();
      before_->Start(*before, span_->first, span_->last);
      tallies.push_back(before_.get());
    }
  }
  if (tallies.empty()) return;
  // One read again of the days of them all.
  series.Again(
      [&](float number, bool) {
        return std::any_of(tallies.begin(), tallies.end(), [&](PeriodTally* t) { return t->period().Holds(number); });
      },
      std::nullopt,
      [&](const SeriesDayView& day) {
        for (PeriodTally* t : tallies) t->AddPeriodDay(day);
      });
  if (added_) {
    for (PeriodTally* t : tallies) t->AddPeriodDay(*added_);
  }
}

void FiguresWork::FileStart(Table t, std::uint64_t length) {
  splitters_[t].emplace(*kLayouts[t], length);
  if (!asked_.keys) return;
  const std::uint64_t rows = RecordCount(static_cast<std::size_t>(length), kLayouts[t]->historyLength);
  if (keyBytes_ + rows * 8 > kHeldKeyBytes) return;
  keyBytes_ += rows * 8;
  keys_[t].emplace(*kLayouts[t]).Reserve(static_cast<std::size_t>(rows));
}

void FiguresWork::FileBytes(Table t, std::string_view piece) {
  splitters_[t]->Take(piece, [&](const char* r, std::uint64_t n) { Record(t, r, static_cast<std::size_t>(n)); });
}

void FiguresWork::FileEnd(Table t) {
  splitters_[t]->Finish([&](const char* r, std::uint64_t n) { Record(t, r, static_cast<std::size_t>(n)); });
}

void FiguresWork::AddFiles(const HistoryFiles& files, const PerTable<bool>& present) {
  for (Table t : kTables) {
    if (!present[t]) continue;
    FileStart(t, files[t].size());
    FileBytes(t, files[t]);
    FileEnd(t);
  }
}

void FiguresWork::Record(Table t, const char* record, std::size_t number) {
  if (keys_[t]) keys_[t]->Add(record);
  if (tally_ && choice_.period) tally_->AddHistoryRecord(t, record);
  if (whole_) whole_->Add(t, record, number);
  if (!(tally_ && choice_.period) && !whole_ && IsLinkTable(t) && asked_.charts && !asked_.zone) {
    const std::optional<NodeKey> node = ParseNodeKey(DecodeHistoryRow(t, record).key);
    if (node && node->zone) zones_.Add(*node->zone);
  }
}

std::optional<int> FiguresWork::LinkZone() const {
  if (asked_.zone) return asked_.zone;
  if (tally_ && choice_.period) return tally_->MostZone();
  if (whole_) return whole_->MostZone();
  return zones_.Most();
}

PeriodFigures FiguresWork::Finish(float firstReportingDay, std::optional<float> today, const RecordsAgain& again) {
  PeriodFigures figures;
  if (tally_ && choice_.period) {
    tally_->JoinLinks(LinkZone(), again);
    figures = tally_->Finish();
  } else if (whole_) {
    whole_->JoinLinks(LinkZone(), again);
    figures = whole_->Finish(firstReportingDay, today, again);
  }
  // The days compared take no history rows: only their own are joined.
  if (last_) {
    last_->JoinLinks(LinkZone());
    lastDay_ = last_->Finish();
  }
  if (before_) {
    before_->JoinLinks(LinkZone());
    comparison_ = CompareWith(lastDay_ ? &*lastDay_ : &figures, *before_);
  }
  return figures;
}

HistoryView WorkOutView(FileSystem& fs, const FiguresAsked& asked, bool walk) {
  HistoryView view;
  FiguresWork work(asked);
  view.history = FindCommittedHistory(fs, work, walk);
  const CommittedHistory& h = view.history;
  if (!h.header.empty()) view.first = EstablishFirstReportingDay(h.header, "");
  if (const SeriesOutline* outline = h.Outline()) {
    if (std::isfinite(outline->lastDay)) view.lastDay = outline->lastDay;
  } else if (std::optional<float> end = EndBlockDay(h.seriesFile, h.series)) {
    if (std::isfinite(*end)) view.lastDay = *end;
  } else if (h.series.bytes > 0) {
    // The end block does not tell it (damage, an earlier journal): a walk.
    SeriesReader series(fs, h.series, false);
    for (SeriesDayView day; series.Next(&day);) {
    }
    series.Close();
    if (std::isfinite(series.Outline().lastDay)) view.lastDay = series.Outline().lastDay;
  }
  view.choice = work.choice();
  view.figures = work.Finish(view.first.dayNumber, view.lastDay, [&](Table t, const auto& each) {
    const std::optional<CommittedFile>& file = h.files[t];
    if (!file) return;
    RecordsInFileOrder records(fs, file->name, file->length, *kLayouts[t]);
    for (const char* r; (r = records.Next()) != nullptr;) each(r);
  });
  view.tally = work.TakeTally();
  view.comparison = work.TakeComparison();
  view.keys = std::move(work.keys());
  return view;
}

}  // namespace vantomir
