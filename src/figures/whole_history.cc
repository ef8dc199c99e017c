#include "figures/whole_history.h"

#include "history/merge.h"
#include "history/record_files.h"

namespace vantomir {

WholeHistoryTally::WholeHistoryTally(std::size_t busiest) : busiest_(busiest) {
  for (Table t : kTables) rows_[t].emplace(busiest);
}

void WholeHistoryTally::Add(Table t, const char* record, std::size_t number) {
  CheckHistoryRecord(*kLayouts[t], record, number);
  // A key without a zone waits for the zone that joins it.
  if (IsLinkTable(t) && !links_.Take(t, record)) return;
  const HistoryRow row = DecodeHistoryRow(t, record);
  AddLink(t, LinkRow{row.key, row.first, row.second, row.dupes});
}

void WholeHistoryTally::AddLink(Table t, const LinkRow& link) {
  PeriodTable& table = tables_[t];
  table.dupes += link.dupes;
  if (!(link.first + link.second > 0)) return;
  rows_[t]->Add(link.key, link.first, link.second, link.dupes);
  table.first += link.first;
  table.second += link.second;
}

void WholeHistoryTally::JoinLinks(std::optional<int> zone, const RecordsAgain& again) {
  for (Table t : kTables) {
    if (!IsLinkTable(t) || !links_.Joins(t)) continue;
    // The rows taken so far give way to the joined ones, which the passes of
    // the cut rows take again.
    tables_[t] = PeriodTable{};
    rows_[t].emplace(busiest_);
    joined_[t] = [this, t, zone, again](const std::function<void(const LinkRow&)>& each) {
      links_.Each(t, zone, again, each);
    };
    joined_[t]([&](const LinkRow& link) { AddLink(t, link); });
  }
}

void WholeHistoryTally::Walked(const SeriesDayView& day) {
  if (day.lost) return;
  if (!day.events) {
    ++uncountedDays_;
    return;
  }
  for (std::size_t k = 0; k < events_.size(); ++k) events_[k] += (*day.events)[k];
  ++countedDays_;
}

PeriodFigures WholeHistoryTally::Finish(
    float firstReportingDay, std::optional<float> today,
    const std::function<void(Table, const std::function<void(const char*)>&)>& again) {
  PeriodFigures f;
  const double days = today ? static_cast<double>(*today) - firstReportingDay + 1 : 0;
  f.period = Period{firstReportingDay, today && days >= 1 ? *today : firstReportingDay};
  f.reportingDaysKnown = days >= 1;
  f.reportingDays = f.reportingDaysKnown ? static_cast<std::size_t>(days) : 0;
  f.events = events_;
  f.countedDays = countedDays_;
  f.uncountedDays = uncountedDays_;
  for (Table t : kTables) {
    PeriodTable& table = f.tables[t];
    table = std::move(tables_[t]);
    BusiestRows& rows = *rows_[t];
    auto addAgain = [&](const LinkRow& row) {
      if (row.first + row.second > 0) rows.AddAgain(row.key, row.first, row.second, row.dupes);
    };
    while (rows.AnotherPass()) {
      if (joined_[t]) {
        joined_[t](addAgain);
        continue;
      }
      again(t, [&](const char* r) {
        const HistoryRow row = DecodeHistoryRow(t, r);
        addAgain(LinkRow{row.key, row.first, row.second, row.dupes});
      });
    }
    rows.Finish(&table, f.reportingDays);
  }
  return f;
}

}  // namespace vantomir
