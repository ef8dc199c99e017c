// The figures of the whole history, without a period: the history files'
// rows with their cumulative values, as the summary and the post show them.
#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <optional>

#include "figures/busiest_rows.h"
#include "figures/links.h"
#include "figures/periods.h"
#include "tables/tables.h"

namespace vantomir {

// The whole history, without a period: every row of the history files with
// its cumulative values, to Add in file order (the header aside), each with
// its record number; the period runs from the first reporting day to
// `today`, the series' last day, and its reporting days are today less the
// first reporting day, plus one, as in the "TO DATE" part. Without a today
// (or with one before the first reporting day) the reporting days are not
// known. Nothing is "new" or "quiet" here: every row is of the history. A
// record whose number is not finite or beyond single precision fails as the
// merge would fail on it (code 6). Of each table the `busiest` rows are
// kept, and the others cut (PeriodTable::cut); when their sums need the rows
// again in rank order (BusiestRows::AnotherPass), `again` gives each
// table's records once more. A link table whose rows a join changes takes
// them joined instead (JoinLinks), given again as often as its passes ask.
// The events are those of the series' days, as the walk gives them.
inline constexpr std::size_t kEveryRow = std::numeric_limits<std::size_t>::max();
class WholeHistoryTally {
 public:
  explicit WholeHistoryTally(std::size_t busiest);
  void Add(Table table, const char* record, std::size_t number);
  void Walked(const SeriesDayView& day);
  // The zone most of the history's keyed links share, of the records added.
  std::optional<int> MostZone() const { return links_.MostZone(); }
  // The link tables' rows joined, a key without a zone in `zone`, before
  // Finish; `again` as Finish has it, for the rows too many to hold.
  void JoinLinks(std::optional<int> zone, const RecordsAgain& again);
  PeriodFigures Finish(float firstReportingDay, std::optional<float> today,
                       const std::function<void(Table, const std::function<void(const char*)>&)>& again);

 private:
  void AddLink(Table table, const LinkRow& link);
  using JoinedRows = std::function<void(const std::function<void(const LinkRow&)>&)>;

  std::size_t busiest_;
  PerTable<std::optional<BusiestRows>> rows_;
  PerTable<PeriodTable> tables_;
  LinkRows links_;
  PerTable<JoinedRows> joined_;
  std::array<double, 4> events_{};
  std::size_t countedDays_ = 0;
  std::size_t uncountedDays_ = 0;
};

}  // namespace vantomir
