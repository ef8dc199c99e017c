// VANTOMIR.DAY, the day series: one block for each merge, appended, so that
// the history can be read back day by day. It joins the commit of the three
// history files: a block is appended and flushed before the commit point,
// the journal records the length the commit leaves, and recovery cuts off
// anything beyond it.
//
// A block, numbers little-endian whatever the host:
//
//   offset  size  field
//        0     4  magic, the text "VDY3"
//        4     4  dayNumber     single: the day's number in the history's
//                               calendar (NaN when its date does not fit)
//        8     4  echoRows      uint32
//       12     4  inboundRows   uint32
//       16     4  outboundRows  uint32
//       20     4  ledgerBytes   uint32: the length of the ledger below
//       24     8  headCheck     the low 64 bits of the XXH3-128 of bytes 0
//                               to 23
//       32        the day's rows as the current-day files hold them:
//                 echoRows records of 33 bytes (EchoDayRecord), inboundRows
//                 of 33 (InboundDayRecord), outboundRows of 23
//                 (OutboundDayRecord); see record_files.h
//   then  16      historyHash: HistoryHash of the three history files as the
//                 merge of this day left them (see journal.h)
//   then  16      baseHash: HistoryHash of the three files as the merge found
//                 them, so that a block whose merge never reached its commit
//                 is told even when no journal and no other block are left
//   then  16      events: the day's error, forward, remap and AREAFIX lines
//                 counted, each a uint32
//   then ledgerBytes  the ledger: what the merge read of its log, as the
//                 journal keeps it, so that the block stands in for the
//                 journal of its run: the log's bytes (uint64), their
//                 XXH3-128 and line ends (uint64), then the reading's state
//                 and the log's source (ReadingRecord, journal.h)
//   then  16      XXH3-128 of the block's bytes before it
//
// Blocks written before the ledger have the magic "VDY2", no ledgerBytes
// and no events: their headCheck is of bytes 0 to 19, at 20, and their rows
// begin at 28; the two hashes and the last one follow the rows.
//
// A hash is its low 64 bits, then its high 64 bits, each a uint64.
//
// Blocks written before the head had its check have the magic "VDAY", no
// headCheck and no baseHash: their rows begin at offset 20, and the
// historyHash and the last hash follow them. Both earlier kinds are read as
// before and never rewritten; new blocks are appended after them, so a
// series may hold all three.
//
// The read, block after block: a block is sound when its magic, its
// headCheck (a "VDY3" or "VDY2" block) and its last hash match. Anything else is
// damaged, up to the next place where a block can start: a "VDY3" or "VDY2"
// head whose check matches, or a "VDAY" block whose last hash does. A
// damaged block whose head is sound is that day, lost, with its number; it ends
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
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/content_hash.h"
#include "history/journal.h"
#include "history/record_files.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "tables/event_counts.h"
#include "tables/tables.h"

namespace vantomir {

inline constexpr const char* kSeriesName = "VANTOMIR.DAY";
// An earlier history's series, set aside: kSeriesName, a dot and a number.
std::string SetAsideSeriesName(unsigned number);

// What the last commit left of the series: its length, the check of its
// last block and where that block starts, where the journal records them,
// and the history's first reporting day, before which none of its days can
// lie.
struct SeriesCommit {
  std::uint64_t bytes = 0;
  std::optional<Hash128> end;
  std::optional<std::uint64_t> endAt;
  float firstDay = -std::numeric_limits<float>::infinity();
  friend bool operator==(const SeriesCommit&, const SeriesCommit&) = default;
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

// The days of a series whose numbers are known: the lowest and the highest
// of them, the latest day, which --days=N ends with whatever order the days
// were merged in; and whether the series' end is lost, when a view of it
// has no last day to end --days with.
struct SeriesSpan {
  float first = 0;
  float last = 0;
  bool endLost = false;
};
// Takes the series' next day, in file order; a day without a number is
// passed over.
void WidenSpan(std::optional<SeriesSpan>* span, float dayNumber);

// What one walk of the series finds, its check: whether it holds a day at
// all, the span of its dated days, its last day (NaN when there is none,
// its date is not known or its end is lost), its days lost to damage and
// where.
struct SeriesOutline {
  bool empty = true;
  std::optional<SeriesSpan> span;
  float lastDay = std::numeric_limits<float>::quiet_NaN();
  std::size_t lostDays = 0;
  SeriesDamage damage;
};

struct SeriesDay {
  float dayNumber = 0;
  DayFiles rows;
  Hash128 historyHash;
  Hash128 baseHash;  // none in a "VDAY" block
  // What its merge read of its log: the ledger; none in a block written
  // before it.
  std::optional<MergedLog> log;
  EventCounts events{};  // written with the ledger
};

std::string EncodeSeriesDay(const SeriesDay& day);
// A block's check, its last 16 bytes, as the journal records the series' end.
Hash128 SeriesCheckOf(std::string_view block);

// A day of the series as a reader gives it: its rows are views into the
// reader's block.
struct SeriesDayView {
  float dayNumber = 0;
  bool lost = false;
  PerTable<std::string_view> rows;
  Hash128 baseHash;                   // with the rows, of a "VDY2" or "VDY3" block
  std::string_view ledger;            // of a "VDY3" block: its merge's log (DecodeMergedLog)
  std::optional<EventCounts> events;  // of a "VDY3" block
};

// The committed days of VANTOMIR.DAY (its first `committed.bytes` bytes), one
// at a time: each sound block a day, each damaged stretch a lost day, a lost
// end one more unless the last stretch is lost already. No more than the
// current block is held (a damaged stretch is searched a window at a time).
// A missing file has no days. Without `rows`, the days come without their
// rows, as for counting them. After the last day, the walk's outline, and
// the days again from the places the walk kept, read exactly.
class SeriesReader {
 public:
  SeriesReader(FileSystem& fs, const SeriesCommit& committed, bool rows = true);
  // The same of the file open already (none when it is not open).
  SeriesReader(FileSystem& fs, File file, const SeriesCommit& committed, bool rows = true);
  ~SeriesReader();
  SeriesReader(const SeriesReader&) = delete;
  SeriesReader& operator=(const SeriesReader&) = delete;

  // The next day, its rows valid until the next call; false after the last.
  bool Next(SeriesDayView* day);

  // After the last day.
  const SeriesOutline& Outline() const { return outline_; }
  // Whether the walk has passed its last day.
  bool Ended() const;
  // Each sound block in file order, after the last day: where it starts and
  // ends, the history hash its merge left and the one it found (none in a
  // "VDAY" block), for CommittedEnd; and whether the last block is sound.
  struct BlockHashes {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    Hash128 history;
    std::optional<Hash128> base;
    std::optional<LedgerEntry> log;  // the merge's log, where the block records it
  };
  const std::vector<BlockHashes>& SoundBlocks() const;
  bool LastIsSound() const;

  // After the last day: the days for which `wanted(dayNumber, lost)` holds,
  // in file order, to `each`, their rows read again by their places (of
  // `table` alone when one is given, the others empty). Of a series of more
  // days than the places are kept for, the walk is made again.
  void Again(const std::function<bool(float, bool)>& wanted, std::optional<Table> table,
             const std::function<void(const SeriesDayView&)>& each);

  // Closes the file; a failure to close is thrown.
  void Close();

 private:
  struct Source;
  std::unique_ptr<Source> source_;
  SeriesOutline outline_;
};

// Without a journal that applies, where the series that the history files
// (their HistoryHash `files`) were committed with ends, of the sound blocks
// a walk found and the bytes it read: after the last sound block whose
// history hash they are; else, when the last block is sound and they are
// its base hash, before it, since its merge never committed; nullopt when
// neither.
std::optional<std::uint64_t> CommittedEnd(const std::vector<SeriesReader::BlockHashes>& sound, bool lastIsSound,
                                          const Hash128& files);

// The series' last day as the end block that the journal records says it
// (its number, dated), read alone of the file open as `file`; nullopt when
// the journal records no such block, or that block is not sound or not the
// one recorded: then only a walk tells it.
std::optional<float> EndBlockDay(const File& file, const SeriesCommit& committed);

// Of the sound block at `start` that records its merge's log: that log, as
// its ledger records it, and the block's check; nullopt when none starts
// there.
struct BlockLedger {
  MergedLog log;
  Hash128 check;
};
std::optional<BlockLedger> BlockLog(FileSystem& fs, std::uint64_t start);
// The same of blocks in memory, the one at offset `at` of them.
std::optional<BlockLedger> BlockLogIn(std::string_view blocks, std::uint64_t at);

// The day's rows summed, in double precision; a lost day's marked missing.
DayTotals TotalsOf(const SeriesDayView& day);
// The same of a day's current-day files.
DayTotals TotalsOf(float dayNumber, const DayFiles& rows);

// The lines that say what damage took of the series, without the blank a
// line of the screen begins with: a stretch lost between two sound days
// with their dates (of several, how many and the first), and a lost end.
std::vector<std::string> SeriesDamageLines(const SeriesDamage& damage);

}  // namespace vantomir
