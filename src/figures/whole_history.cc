#include "figures/whole_history.h"

#include "history/merge.h"
#include "history/record_files.h"

namespace vantomir {

WholeHistoryTally::WholeHistoryTally(std::size_t busiest) : busiest_(busiest) {
  for (Table t : kTables) rows_[t].emplace(busiest);
}

void WholeHistoryTally::Add(Table t, const char* record, std::size_t number) {
  CheckHistoryRecord(*kLayouts[t], record, number);
  const HistoryRow row = DecodeHistoryRow(t, record);
  PeriodTable& table = tables_[t];
  table.dupes += row.dupes;
  if (!(row.first + row.second > 0)) return;
  rows_[t]->Add(row.key, row.first, row.second, row.dupes);
  table.first += row.first;
  table.second += row.second;
}

PeriodFigures WholeHistoryTally::Finish(
    float firstReportingDay, std::optional<float> today,
    const std::function<void(Table, const std::function<void(const char*)>&)>& again) {
  PeriodFigures f;
  const double days = today ? static_cast<double>(*today) - firstReportingDay + 1 : 0;
  f.period = Period{firstReportingDay, today && days >= 1 ? *today : firstReportingDay};
  f.reportingDaysKnown = days >= 1;
  f.reportingDays = f.reportingDaysKnown ? static_cast<std::size_t>(days) : 0;
  for (Table t : kTables) {
    PeriodTable& table = f.tables[t];
    table = std::move(tables_[t]);
    BusiestRows& rows = *rows_[t];
    while (rows.AnotherPass()) {
      again(t, [&](const char* r) {
        const HistoryRow row = DecodeHistoryRow(t, r);
        if (row.first + row.second > 0) rows.AddAgain(row.key, row.first, row.second, row.dupes);
      });
    }
    rows.Finish(&table, f.reportingDays);
  }
  return f;
}

}  // namespace vantomir
