// The figures of the history that the page, the export, the summary and the
// post lay out, worked out in one place and from one read of the history:
// the period chosen from the days of the series as the walk that checks it
// gives them, the period's days read again from their places, and each
// history file's records as the decision reads them to hash them
// (FindCommittedHistory). Of the whole history, without a period, the files'
// rows alone, to the series' last day. The period before the one chosen,
// which the views compare it with, is read in the same pass as the chosen
// one's days; the links are joined once the files' rows are all in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "figures/comparison.h"
#include "figures/links.h"
#include "figures/periods.h"
#include "figures/whole_history.h"
#include "history/committed_history.h"
#include "history/day_series.h"
#include "history/history_header.h"
#include "history/records_in_file_order.h"
#include "history/records_in_key_order.h"
#include "platform/file_system.h"
#include "tables/tables.h"

namespace vantomir {

// A period as the command line asks for it: the last N days, a month of
// YYYY and MM, or none.
struct PeriodAsked {
  std::optional<std::size_t> days;
  std::optional<std::pair<int, int>> month;
  bool Any() const { return days || month; }
};

// The period asked for, chosen of the series' span: no period without one;
// the last N days end with the last merged day; a month of the calendar. A
// period the series does not reach is refused in `error`, the line for
// standard error; `name` is as the outputs title it ("The last 7 days",
// "December 2024"). `seriesEmpty` when the series holds no day at all.
struct PeriodChoice {
  std::optional<Period> period;
  std::string name;
  std::string error;
};
PeriodChoice ChoosePeriod(const PeriodAsked& asked, const std::optional<SeriesSpan>& span, bool seriesEmpty);

// The key prefixes a read of the history takes for the reads in key order
// after it, at most: 8 bytes a row.
inline constexpr std::uint64_t kHeldKeyBytes = std::uint64_t{8} << 20;

struct FiguresAsked {
  PeriodAsked period;
  // Of a period's quiet rows, the first kept in key order (0: only counted,
  // for a caller that tells them by PeriodTally::IsActive).
  std::size_t quietKept = kEveryRow;
  // Without a period: the whole history's figures, of each table this many
  // rows kept, the others summed.
  std::optional<std::size_t> busiest;
  // Each file's key prefixes, for a read of it in key order after, while
  // those of the files before it and its own take at most kHeldKeyBytes; a
  // file past that reads its own again, so that a history of millions of
  // rows a file holds one file's at a time.
  bool keys = false;
  // The period before the chosen one too (Comparison), and of a view
  // without a period, the last day against the day before it (the page's
  // head).
  bool before = false;
  bool lastDay = false;
  // The node's own zone, which a link's key without one takes; without it,
  // the zone most of the history's keyed links share, counted even where no
  // row is tallied with `charts` (the page's, which join the links).
  std::optional<int> zone;
  bool charts = false;
};

// The figures' share of a read of the history: the visitor the decision
// hands what it reads. Without `atWalkEnd` the period is chosen later, once
// the run has added its own day (the page's): Add, then ChoosePeriodNow.
class FiguresWork : public HistoryVisitor {
 public:
  explicit FiguresWork(FiguresAsked asked, bool atWalkEnd = true);

  void Day(const SeriesDayView& day) override;
  void SeriesDone(SeriesReader& series) override;
  void FileStart(Table table, std::uint64_t length) override;
  void FileBytes(Table table, std::string_view piece) override;
  void FileEnd(Table table) override;
  void Restart() override;

  // A day that follows the walked ones, with its rows: the day a run merged.
  void Add(const SeriesDayView& day);
  // The period chosen of the walk's days and the day added, and its days
  // read again by `series` (the walk's), the day added among them.
  void ChoosePeriodNow(SeriesReader& series);
  // Each record of a history held in memory, as FileBytes would give it.
  void AddFiles(const HistoryFiles& files, const PerTable<bool>& present);

  const PeriodChoice& choice() const { return choice_; }
  // The span of the series' dated days, the day added among them.
  const std::optional<SeriesSpan>& span() const { return span_; }
  // The period's figures, or the whole history's to `today` (the series'
  // last day), once every file has come; `again` reads a file's records once
  // more, for the whole history's cut rows and for the link rows too many to
  // hold for their join.
  PeriodFigures Finish(float firstReportingDay, std::optional<float> today, const RecordsAgain& again);
  // After Finish, of a period: which rows have traffic in it.
  std::unique_ptr<PeriodTally> TakeTally() { return std::move(tally_); }
  // After Finish: the period before, when asked for and the calendar has
  // one; and of a view without a period, its last day's figures.
  std::optional<Comparison> TakeComparison() { return std::move(comparison_); }
  std::optional<PeriodFigures> TakeLastDay() { return std::move(lastDay_); }
  // The zone a link's key without one takes, once every file has come.
  std::optional<int> LinkZone() const;
  PerTable<std::optional<KeyPrefixes>>& keys() { return keys_; }

 private:
  // The state of a read that has not begun; not virtual, for the constructor.
  void Reset();
  void Record(Table table, const char* record, std::size_t number);

  FiguresAsked asked_;
  bool atWalkEnd_;
  std::unique_ptr<PeriodTally> tally_;
  std::optional<WholeHistoryTally> whole_;
  // The period before and the last day, their days alone.
  std::unique_ptr<PeriodTally> before_;
  std::unique_ptr<PeriodTally> last_;
  std::optional<Comparison> comparison_;
  std::optional<PeriodFigures> lastDay_;
  // The zones of the keyed links, for a view that tallies no rows.
  ZoneCount zones_;
  PeriodChoice choice_;
  std::optional<SeriesSpan> span_;
  bool seriesEmpty_ = true;
  std::optional<SeriesDayView> added_;
  PerTable<std::optional<RecordSplitter>> splitters_;
  PerTable<std::optional<KeyPrefixes>> keys_;
  std::uint64_t keyBytes_ = 0;
};

// What a read-only view lays out: the history decided and read once, its
// first reporting day, the series' last day where it is known, the period
// chosen and the figures of it or of the whole history.
struct HistoryView {
  CommittedHistory history;
  FirstReportingDay first;
  std::optional<float> lastDay;
  PeriodChoice choice;
  PeriodFigures figures;
  std::unique_ptr<PeriodTally> tally;
  std::optional<Comparison> comparison;
  PerTable<std::optional<KeyPrefixes>> keys;
};

// With `walk`, the series walked (its outline and its days again in
// history.walk); without, its last day is read from its end block, and a
// walk made only when that does not tell it. A view of a history without
// ESTATS.DAT or with an empty one has no first day: `first` is then empty.
HistoryView WorkOutView(FileSystem& fs, const FiguresAsked& asked, bool walk);

}  // namespace vantomir
