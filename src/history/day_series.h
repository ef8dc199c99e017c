// VANTOMIR.DAY, the day series: one block for each merge, appended, so that
// the history can be read back day by day. It joins the commit of the three
// history files: a block is appended and flushed before the commit point,
// the journal records the length the commit leaves, and recovery cuts off
// anything beyond it.
//
// A block, numbers little-endian whatever the host:
//
//   offset  size  field
//        0     4  magic, the text "VDY2"
//        4     4  dayNumber     single: the day's number in the history's
//                               calendar (NaN when its date does not fit)
//        8     4  echoRows      uint32
//       12     4  inboundRows   uint32
//       16     4  outboundRows  uint32
//       20     8  headCheck     the low 64 bits of the XXH3-128 of bytes 0
//                               to 19
//       28        the day's rows as the current-day files hold them:
//                 echoRows records of 33 bytes (EchoDayRecord), inboundRows
//                 of 33 (InboundDayRecord), outboundRows of 23
//                 (OutboundDayRecord); see record_files.h
//   then  16      historyHash: HistoryHash of the three history files as the
//                 merge of this day left them (see journal.h)
//   then  16      baseHash: HistoryHash of the three files as the merge found
//                 them, so that a block whose merge never reached its commit
//                 is told even when no journal and no other block are left
//   then  16      XXH3-128 of the block's bytes before it
//
// A hash is its low 64 bits, then its high 64 bits, each a uint64.
//
// A block of another log than KELDO.LOG read as the mail processor's has the
// magic "VDY3" and names its log: after the rows' counts, at 20, sourceBytes
// (uint32), the headCheck of bytes 0 to 23 at 24, then from 32 the source,
// its kind (0 the mail processor's log, 1 binkd's) and the log's name as
// the run was given it, sourceBytes in all; the rows and the rest follow.
//
// Blocks written before the head had its check have the magic "VDAY", no
// headCheck and no baseHash: their rows begin at offset 20, and the
// historyHash and the last hash follow them. They are read as before and
// never rewritten; new blocks are appended after them, so a series may hold
// both kinds.
//
// The read, block after block: a block is sound when its magic, its
// headCheck (a "VDY2" block) and its last hash match. Anything else is
// damaged, up to the next place where a block can start: a "VDY2" head whose
// check matches, or a "VDAY" block whose last hash does. A damaged block
// whose "VDY2" head is sound is that day, lost, with its number; it ends
// where its head says, unless a block starts before that (a series cut short
// and appended to again), and what is left up to the next block is damaged
// on its own. Any other damaged stretch counts as one lost day whose number
// is not known. The series' end is the block whose check (its last 16
// bytes) the journal records, or where the journal records its length,
// when the journal is of a version that kept no check: a series whose last
// sound block is not that one, or that is shorter than that length, has lost
// its end, which counts as one day unless its last stretch is lost already,
// and its last day is not known. A day dated before the history's first
// reporting day has no known date.
//
// When a new history begins (its three files missing or empty), the days of
// the earlier one are set aside in the commit of its first merge: the file
// is renamed VANTOMIR.DAY.N, N the first of 1, 2, ... that is free, and
// never read again.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/content_hash.h"
#include "history/record_files.h"
#include "platform/file_system.h"
#include "tables/log_source.h"
#include "tables/tables.h"

namespace vantomir {

inline constexpr const char* kSeriesName = "VANTOMIR.DAY";
// An earlier history's series, set aside: kSeriesName, a dot and a number.
std::string SetAsideSeriesName(unsigned number);

// What the last commit left of the series: its length, the check of its
// last block where the journal records it, and the history's first
// reporting day, before which none of its days can lie.
struct SeriesCommit {
  std::uint64_t bytes = 0;
  std::optional<Hash128> end;
  float firstDay = -std::numeric_limits<float>::infinity();
};

// A day's number as the readers take it: none (NaN) before the history's
// first reporting day.
float DatedDay(float dayNumber, float firstDay);

// What damage took of a series: each stretch of lost days between the sound
// days around it (their numbers, NaN where there is none or its date is not
// known), and whether its end is lost, after which sound day.
struct LostStretch {
  float before = std::numeric_limits<float>::quiet_NaN();
  float after = std::numeric_limits<float>::quiet_NaN();
};
struct SeriesDamage {
  std::vector<LostStretch> stretches;  // those before the last sound day
  bool endLost = false;
  float endAfter = std::numeric_limits<float>::quiet_NaN();
  bool anySound = false;
  bool Any() const { return !stretches.empty() || endLost; }
};

struct SeriesDay {
  float dayNumber = 0;
  DayFiles rows;
  Hash128 historyHash;
  Hash128 baseHash;  // none in a "VDAY" block
  // A day that damage lost: no rows and no hash, and a NaN number unless its
  // block's head was sound.
  bool lost = false;
  LogSource source;  // the log the day was read from
};

std::string EncodeSeriesDay(const SeriesDay& day);
// A block's check, its last 16 bytes, as the journal records the series' end.
Hash128 SeriesCheckOf(std::string_view block);

// The days of a series file in order, each damaged stretch among them as one
// lost day; `committed`, the length the last commit left, beyond the bytes
// makes their missing end lost too.
std::vector<SeriesDay> DecodeSeries(std::string_view bytes, std::uint64_t committed = 0);

// The lost days of DecodeSeries(bytes, committed), counted without copying
// a row.
std::size_t LostDays(std::string_view bytes, std::uint64_t committed = 0);

// Without a journal that applies, where the series that the history files
// (their HistoryHash `files`) were committed with ends: after the last sound
// block whose historyHash they are; else, when the last block is sound and
// they are its baseHash, before it, since its merge never committed; nullopt
// when neither.
std::optional<std::size_t> CommittedEnd(std::string_view bytes, const Hash128& files);

// Where the series that the history files were committed with ends, as
// CommittedEnd finds it in VANTOMIR.DAY read a block at a time, with the
// file's length; nullopt when the file is missing.
struct SeriesEnd {
  std::uint64_t length = 0;
  std::optional<std::uint64_t> committed;
};
std::optional<SeriesEnd> CommittedEnd(FileSystem& fs, const Hash128& files);

// A day of the series as a reader gives it: its rows are views into the
// reader's block.
struct SeriesDayView {
  float dayNumber = 0;
  bool lost = false;
  PerTable<std::string_view> rows;
  Hash128 baseHash;  // with the rows, of a "VDY2" block
};

// The committed days of VANTOMIR.DAY (its first `committed` bytes), one at a
// time, the same days as DecodeSeries gives of those bytes and `committed`,
// damaged stretches and a missing end lost as there; no more than the
// current block is held (a damaged stretch is searched a window at a time).
// A missing file has no days. Without `rows`, the days come without their
// rows, as for counting them.
class SeriesReader {
 public:
  SeriesReader(FileSystem& fs, const SeriesCommit& committed, bool rows = true);
  ~SeriesReader();
  SeriesReader(const SeriesReader&) = delete;
  SeriesReader& operator=(const SeriesReader&) = delete;

  // The next day, its rows valid until the next call; false after the last.
  bool Next(SeriesDayView* day);

  // Starts again from the first day. After a read to the end, the places of
  // the days are known (of up to 65,536 days), and the days come again from
  // them without a second check, with the rows of `table` alone, read for
  // each day exactly, the others empty; otherwise the series is read anew.
  void Rewind(Table table);

  // Closes the file; a failure to close is thrown.
  void Close();

  // After the last day: what damage took, and the series' last day (NaN
  // when its end is lost or its date not known).
  const SeriesDamage& Damage() const;
  float LastDay() const;

 private:
  struct Source;
  std::unique_ptr<Source> source_;
  SeriesDamage missing_;  // of a missing file: none
};

// The day's rows summed, in double precision; a lost day's marked missing.
DayTotals TotalsOf(const SeriesDay& day);
DayTotals TotalsOf(const SeriesDayView& day);

// The committed days of VANTOMIR.DAY (its first `committed` bytes) checked:
// the days that damage lost, counted as LostDays counts them, the number of
// the last day (NaN when there is none or it is not known) and, with
// `totals`, each day's totals (a lost day's marked missing). The series is
// read a block at a time (SeriesReader), so that a long one costs a run
// little memory; a missing one is an empty one.
struct SeriesRead {
  std::size_t lostDays = 0;
  float lastDayNumber = std::numeric_limits<float>::quiet_NaN();
  std::vector<DayTotals> totals;
  SeriesDamage damage;
};
SeriesRead CheckSeries(FileSystem& fs, const SeriesCommit& committed, bool totals);
// The same of a series in memory.
SeriesRead CheckSeries(std::string_view bytes, std::uint64_t committed, bool totals);

// The lines that say what damage took of the series, without the blank a
// line of the screen begins with: a stretch lost between two sound days
// with their dates (of several, how many and the first), and a lost end.
std::vector<std::string> SeriesDamageLines(const SeriesDamage& damage);

}  // namespace vantomir
