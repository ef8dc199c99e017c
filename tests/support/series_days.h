// Days of the day series made by hand, for the tests of what reads them, and
// the days of a series file read back as the program reads them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "figures/periods.h"
#include "figures/whole_history.h"
#include "history/committed_history.h"
#include "history/day_series.h"
#include "history/records_in_file_order.h"
#include "platform/file_system.h"
#include "support/test_support.h"

namespace vantomir::testing {

// A day of a series: its number, its rows as record bytes (EchoDay, InDay,
// OutDay), whether damage took it, and the history hash its merge found.
struct TestDay {
  float dayNumber = 0;
  DayFiles rows;
  bool lost = false;
  Hash128 baseHash;
  Hash128 historyHash;
  std::optional<MergedLog> log;  // the merge's log, as its block records it
  // Its events; none as a block merged before they were counted has them.
  std::optional<EventCounts> events = EventCounts{};

  SeriesDayView View() const {
    SeriesDayView view{dayNumber, lost, {}, baseHash, {}, lost ? std::nullopt : events};
    if (!lost) {
      for (Table t : kTables) view.rows[t] = rows[t];
    }
    return view;
  }
  // Its block; of a lost day, one whose rows damage changed, its head sound.
  std::string Block() const {
    std::string block =
        EncodeSeriesDay(SeriesDay{dayNumber, rows, historyHash, baseHash, log, events.value_or(EventCounts{})});
    if (lost) block[block.size() - 20] ^= 0x5A;
    return block;
  }
};

inline TestDay Day(float number, std::string echo, std::string in = "", std::string out = "") {
  TestDay day;
  day.dayNumber = number;
  day.rows[Table::kEcho] = std::move(echo);
  day.rows[Table::kInbound] = std::move(in);
  day.rows[Table::kOutbound] = std::move(out);
  return day;
}

// A day that damage took from the series.
inline TestDay Lost(float number) {
  TestDay day;
  day.dayNumber = number;
  day.lost = true;
  return day;
}

inline std::string SeriesBytes(const std::vector<TestDay>& days) {
  std::string bytes;
  for (const TestDay& day : days) bytes += day.Block();
  return bytes;
}

// The days of VANTOMIR.DAY in the current directory (its first `committed`
// bytes, all of it by default) as SeriesReader gives them, and its outline.
struct ReadSeries {
  std::vector<TestDay> days;
  SeriesOutline outline;
  std::vector<SeriesReader::BlockHashes> sound;
  bool lastIsSound = false;
};
inline ReadSeries ReadSeriesFile(const SeriesCommit& committed) {
  ReadSeries read;
  SeriesReader reader(HostFileSystem(), committed);
  for (SeriesDayView view; reader.Next(&view);) {
    TestDay& day = read.days.emplace_back();
    day.dayNumber = view.dayNumber;
    day.lost = view.lost;
    day.baseHash = view.baseHash;
    for (Table t : kTables) day.rows[t].assign(view.rows[t]);
    if (!view.ledger.empty()) day.log = DecodeMergedLog(view.ledger);
  }
  reader.Close();
  read.outline = reader.Outline();
  read.sound = reader.SoundBlocks();
  read.lastIsSound = reader.LastIsSound();
  // The history hash each sound day's merge left, in order.
  std::size_t next = 0;
  for (TestDay& day : read.days) {
    if (!day.lost && next < read.sound.size()) day.historyHash = read.sound[next++].history;
  }
  return read;
}
// The same of `bytes`, written as VANTOMIR.DAY.
inline ReadSeries ReadSeriesOf(const std::string& bytes, std::uint64_t committed = 0) {
  WriteFile(kSeriesName, bytes);
  return ReadSeriesFile(SeriesCommit{committed == 0 ? bytes.size() : committed});
}

// The same in a directory of its own, for a test that has none.
inline ReadSeries ReadSeriesAside(const std::string& bytes, std::uint64_t committed = 0) {
  ScopedTempDir dir;
  return ReadSeriesOf(bytes, committed);
}

// The history as a read-only view finds it committed, its files' bytes
// handed to no one.
inline CommittedHistory ReadCommitted(FileSystem& fs, bool walk = false) {
  HistoryVisitor none;
  return FindCommittedHistory(fs, none, walk);
}

// The span of the dated days, as a walk gives it.
inline std::optional<SeriesSpan> SpanOf(const std::vector<TestDay>& days) {
  std::optional<SeriesSpan> span;
  for (const TestDay& day : days) WidenSpan(&span, day.dayNumber);
  return span;
}

// Each record of a table of files in memory once more, as a view reads it
// again.
inline RecordsAgain EachRecordOf(const HistoryFiles& history) {
  return [&history](Table t, const std::function<void(const char*)>& each) {
    EachRecord(*kLayouts[t], history[t], [&](const char* r, std::uint64_t) { each(r); });
  };
}

// A period tallied as a read of the history tallies it: every day walked,
// the period started, its days added, then every record of the history.
inline PeriodFigures TallyPeriod(const Period& period, const std::vector<TestDay>& days, const HistoryFiles& history,
                                 std::size_t quietKept = std::numeric_limits<std::size_t>::max(),
                                 std::optional<float> last = std::nullopt) {
  PeriodTally tally;
  for (const TestDay& day : days) tally.Walked(day.View());
  const std::optional<SeriesSpan> span = SpanOf(days);
  tally.Start(period, span ? span->first : std::numeric_limits<float>::infinity(),
              last.value_or(span ? span->last : 0));
  tally.KeepQuiet(quietKept);
  for (const TestDay& day : days) tally.AddPeriodDay(day.View());
  for (Table t : kTables) {
    RecordSplitter records(*kLayouts[t], history[t].size());
    auto add = [&](const char* r, std::uint64_t) { tally.AddHistoryRecord(t, r); };
    records.Take(history[t], add);
    records.Finish(add);
  }
  tally.JoinLinks(tally.MostZone(), EachRecordOf(history));
  return tally.Finish();
}

// The whole history's figures of files in memory, as the read of the
// history gives them their records.
inline PeriodFigures WholeHistoryOf(const HistoryFiles& history, float first, std::optional<float> today,
                                    std::size_t busiest = kEveryRow) {
  WholeHistoryTally tally(busiest);
  for (Table t : kTables) {
    RecordSplitter records(*kLayouts[t], history[t].size());
    auto add = [&](const char* r, std::uint64_t n) { tally.Add(t, r, static_cast<std::size_t>(n)); };
    records.Take(history[t], add);
    records.Finish(add);
  }
  tally.JoinLinks(tally.MostZone(), EachRecordOf(history));
  return tally.Finish(first, today, EachRecordOf(history));
}

}  // namespace vantomir::testing
