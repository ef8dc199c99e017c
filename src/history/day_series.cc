#include "history/day_series.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <tuple>

#include "base/failure.h"
#include "history/calendar.h"
#include "platform/file.h"

namespace vantomir {

namespace {

constexpr std::string_view kMagic = "VDY3", kSecondMagic = "VDY2", kOldMagic = "VDAY";
// The head: the magic, the day number and the counts (and a "VDY3" block's
// ledger's length), then their check; the tail: the hashes after the rows
// (and the events and the ledger).
constexpr std::size_t kChecked = 24, kHead = 32, kSecondChecked = 20, kSecondHead = 28, kHashes = 32, kCheck = 16;
constexpr std::size_t kEvents = 16;
constexpr std::size_t kSecondTail = 48, kOldHead = 20, kOldTail = 32;
constexpr float kUnknown = std::numeric_limits<float>::quiet_NaN();

void PutUint32(char* at, std::uint32_t value) { record_bytes::PutLittle(at, value); }
std::uint32_t GetUint32(const char* at) { return record_bytes::GetLittle<std::uint32_t>(at); }

void PutHash(std::string* out, const Hash128& hash) {
  char bytes[16];
  record_bytes::PutLittle(bytes, hash.low);
  record_bytes::PutLittle(bytes + 8, hash.high);
  out->append(bytes, sizeof bytes);
}
Hash128 GetHash(const char* at) {
  return Hash128{record_bytes::GetLittle<std::uint64_t>(at), record_bytes::GetLittle<std::uint64_t>(at + 8)};
}

std::uint64_t HeadCheck(std::string_view block, std::size_t checked) { return HashOf(block.substr(0, checked)).low; }

std::size_t RowsAt(std::string_view block, Table t) { return GetUint32(&block[8 + 4 * static_cast<std::size_t>(t)]); }

// The length a head gives its block; in 64 bits, so that no count wraps it.
std::uint64_t LengthOf(std::string_view block, std::size_t head, std::size_t tail) {
  std::uint64_t length = head + tail;
  for (Table t : kTables) length += static_cast<std::uint64_t>(RowsAt(block, t)) * kLayouts[t]->dayLength;
  return length;
}

// The first `size` bytes of an open series file, read a window at a time,
// so that a long series costs little memory.
class SeriesBytes {
 public:
  SeriesBytes(const File& file, std::uint64_t size) : file_(&file), size_(size) {}
  // Blocks held in memory, not yet written.
  explicit SeriesBytes(std::string_view held) : size_(held.size()), window_(held) {}

  std::uint64_t size() const { return size_; }

  // The `n` bytes from `at` on (at + n <= size), valid until the next call.
  std::string_view Get(std::uint64_t at, std::size_t n) {
    if (at < windowAt_ || at + n > windowAt_ + window_.size()) {
      const std::uint64_t heldEnd = windowAt_ + window_.size();
      const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(std::max(n, kWindow), size_ - at));
      // What the window holds already of the next one is kept, not read again.
      std::size_t kept = 0;
      if (at >= windowAt_ && at < heldEnd) {
        kept = static_cast<std::size_t>(std::min<std::uint64_t>(heldEnd - at, size));
        window_.erase(0, static_cast<std::size_t>(at - windowAt_));
      }
      window_.resize(size);
      windowAt_ = at;
      file_->ReadExactlyAt(at + kept, window_.data() + kept, size - kept);
    }
    return std::string_view(window_).substr(static_cast<std::size_t>(at - windowAt_), n);
  }

  // Whether the last 16 of `length` bytes from `at` are the hash of the
  // others.
  bool HashHolds(std::uint64_t at, std::uint64_t length) {
    if (length > size_ - at) return false;
    const std::uint64_t checked = length - 16;
    if (length <= kHeld) {
      const std::string_view block = Get(at, static_cast<std::size_t>(length));
      return GetHash(&block[static_cast<std::size_t>(checked)]) == HashOf(block.substr(0, block.size() - 16));
    }
    // Stretches this long are hashed a window at a time, never held whole.
    const Hash128 stored = GetHash(Get(at + checked, 16).data());
    ContentHash hash;
    for (std::uint64_t done = 0; done < checked;) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kWindow, checked - done));
      hash.Update(Get(at + done, n));
      done += n;
    }
    return hash.Digest() == stored;
  }

  // The first place from `from` on where "VD" stands, or the end.
  std::uint64_t FindMark(std::uint64_t from) {
    for (std::uint64_t at = from; at + 1 < size_;) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kWindow, size_ - at));
      const std::size_t found = Get(at, n).find("VD");
      if (found != std::string_view::npos) return at + found;
      if (at + n >= size_) break;
      at += n - 1;  // a mark may straddle two windows
    }
    return size_;
  }

 private:
  static constexpr std::size_t kWindow = 1 << 20;
  // Blocks up to this length are checked in one piece and stay in the
  // window for their rows.
  static constexpr std::uint64_t kHeld = 4 << 20;

  const File* file_ = nullptr;  // none: all of it is in the window
  std::uint64_t size_ = 0;
  std::string window_;
  std::uint64_t windowAt_ = 0;
};

// The length of the sound head at `at` of a "VDY3" or "VDY2" block; 0 when
// there is none.
std::size_t SoundHead(SeriesBytes& bytes, std::uint64_t at) {
  for (const auto& [magic, size, checked] :
       {std::tuple{kMagic, kHead, kChecked}, std::tuple{kSecondMagic, kSecondHead, kSecondChecked}}) {
    if (bytes.size() - at < size) continue;
    const std::string_view head = bytes.Get(at, size);
    if (head.substr(0, magic.size()) == magic &&
        record_bytes::GetLittle<std::uint64_t>(&head[checked]) == HeadCheck(head, checked)) {
      return size;
    }
  }
  return 0;
}

bool SoundOldBlock(SeriesBytes& bytes, std::uint64_t at) {
  if (bytes.size() - at < kOldHead + kOldTail) return false;
  const std::string_view head = bytes.Get(at, kOldHead);
  return head.substr(0, kOldMagic.size()) == kOldMagic && bytes.HashHolds(at, LengthOf(head, kOldHead, kOldTail));
}

bool BlockCanStart(SeriesBytes& bytes, std::uint64_t at) {
  return SoundHead(bytes, at) > 0 || SoundOldBlock(bytes, at);
}

// The first place from `from` on where a block can start, or the end.
std::uint64_t NextStart(SeriesBytes& bytes, std::uint64_t from) {
  for (std::uint64_t at = from;; ++at) {
    at = bytes.FindMark(at);
    if (at == bytes.size() || BlockCanStart(bytes, at)) return at;
  }
}

struct Block {
  std::uint64_t start = 0;
  std::uint64_t length = 0;
  std::size_t head = 0;  // where its rows begin
  std::size_t tail = 0;  // the hashes (and the events and the ledger) after them
  std::size_t ledger = 0;
  std::size_t events = 0;  // the events' bytes after the hashes
  bool lost = false;
  float dayNumber = kUnknown;
  bool HasBase() const { return tail >= kSecondTail; }
};

// The block at `at`, or the damaged stretch there as a lost one.
Block NextBlock(SeriesBytes& bytes, std::uint64_t at) {
  Block block{at};
  if (const std::size_t size = SoundHead(bytes, at)) {
    const std::string_view head = bytes.Get(at, size);
    block.head = size;
    block.ledger = size == kHead ? GetUint32(&head[20]) : 0;
    block.events = size == kHead ? kEvents : 0;
    block.tail = kHashes + block.events + block.ledger + kCheck;
    block.dayNumber = record_bytes::GetSingle(&head[4]);
    const std::uint64_t length = LengthOf(head, block.head, block.tail);
    if (bytes.HashHolds(at, length)) {
      block.length = length;
    } else {
      block.lost = true;
      // The head's end, unless a block starts before it: a series cut short
      // and appended to again.
      block.length = std::min(length, NextStart(bytes, at + 1) - at);
    }
  } else if (SoundOldBlock(bytes, at)) {
    const std::string_view head = bytes.Get(at, kOldHead);
    block.head = kOldHead;
    block.tail = kOldTail;
    block.dayNumber = record_bytes::GetSingle(&head[4]);
    block.length = LengthOf(head, kOldHead, kOldTail);
  } else {
    block.lost = true;
    block.length = NextStart(bytes, at + 1) - at;
  }
  return block;
}

// A sound block's rows, in `whole`, its bytes.
void TakeRows(std::string_view whole, const Block& block, SeriesDayView* day) {
  std::size_t at = block.head;
  for (Table t : kTables) {
    const std::size_t size = RowsAt(whole, t) * kLayouts[t]->dayLength;
    day->rows[t] = whole.substr(at, size);
    at += size;
  }
  if (block.HasBase()) day->baseHash = GetHash(&whole[at + 16]);
  day->events.reset();
  if (block.events > 0) {
    EventCounts& events = day->events.emplace();
    for (std::size_t k = 0; k < events.size(); ++k) events[k] = GetUint32(&whole[at + kHashes + 4 * k]);
  }
  day->ledger = whole.substr(at + kHashes + block.events, block.ledger);
}

}  // namespace

std::string SetAsideSeriesName(unsigned number) { return std::string(kSeriesName) + "." + std::to_string(number); }

float DatedDay(float dayNumber, float firstDay) { return dayNumber < firstDay ? kUnknown : dayNumber; }

void WidenSpan(std::optional<SeriesSpan>* span, float dayNumber) {
  if (std::isnan(dayNumber)) return;
  if (!*span) *span = SeriesSpan{dayNumber, dayNumber};
  SeriesSpan& s = **span;
  s.first = std::min(s.first, dayNumber);
  s.last = std::max(s.last, dayNumber);
}

std::string EncodeSeriesDay(const SeriesDay& day) {
  // A day without its merge's log is written as blocks were before the
  // ledger, "VDY2".
  const std::string ledger = day.log ? EncodeMergedLog(*day.log) : std::string();
  const std::size_t head = day.log ? kHead : kSecondHead, checked = day.log ? kChecked : kSecondChecked;
  std::string block(head, '\0');
  block.replace(0, kMagic.size(), day.log ? kMagic : kSecondMagic);
  record_bytes::PutSingle(&block[4], day.dayNumber);
  PerTable<std::size_t> rows;
  for (Table t : kTables) {
    rows[t] = day.rows[t].size() / kLayouts[t]->dayLength;
    PutUint32(&block[8 + 4 * static_cast<std::size_t>(t)], static_cast<std::uint32_t>(rows[t]));
  }
  if (day.log) PutUint32(&block[20], static_cast<std::uint32_t>(ledger.size()));
  record_bytes::PutLittle(&block[checked], HeadCheck(block, checked));
  for (Table t : kTables) block.append(day.rows[t], 0, rows[t] * kLayouts[t]->dayLength);
  PutHash(&block, day.historyHash);
  PutHash(&block, day.baseHash);
  if (day.log) {
    for (std::uint32_t n : day.events) {
      char bytes[4];
      PutUint32(bytes, n);
      block.append(bytes, sizeof bytes);
    }
  }
  block.append(ledger);
  PutHash(&block, HashOf(block));
  return block;
}

Hash128 SeriesCheckOf(std::string_view block) { return GetHash(&block[block.size() - 16]); }

std::optional<std::uint64_t> CommittedEnd(const std::vector<SeriesReader::BlockHashes>& sound, bool lastIsSound,
                                          const Hash128& files) {
  for (auto block = sound.rbegin(); block != sound.rend(); ++block) {
    if (block->history == files) return block->end;
  }
  // The last block's merge never committed: the series ends where it starts.
  if (lastIsSound && !sound.empty() && sound.back().base == files) return sound.back().start;
  return std::nullopt;
}

namespace {

DayTotals TotalsOfRows(float dayNumber, bool lost, const PerTable<std::string_view>& rows) {
  DayTotals totals;
  totals.dayNumber = dayNumber;
  totals.missing = lost;
  auto each = [&](Table t, auto add) {
    const std::size_t length = kLayouts[t]->dayLength;
    for (std::size_t at = 0; at + length <= rows[t].size(); at += length) add(&rows[t][at]);
  };
  each(Table::kEcho, [&](const char* r) {
    const EchoFields f = DecodeEcho(r, false);
    totals.echoIn += f.received;
    totals.echoOut += f.sent;
  });
  each(Table::kInbound, [&](const char* r) {
    const InboundFields f = DecodeInbound(r, false);
    totals.packetBytesIn += f.packetBytes;
    totals.archiveBytesIn += f.archiveBytes;
    totals.dupes += f.dupes;
  });
  each(Table::kOutbound, [&](const char* r) { totals.bytesOut += DecodeOutbound(r, false).packetBytes; });
  return totals;
}

}  // namespace

DayTotals TotalsOf(const SeriesDayView& day) { return TotalsOfRows(day.dayNumber, day.lost, day.rows); }

DayTotals TotalsOf(float dayNumber, const DayFiles& rows) {
  PerTable<std::string_view> views;
  for (Table t : kTables) views[t] = rows[t];
  return TotalsOfRows(dayNumber, false, views);
}

// Where a day's rows are in the file, kept from the walk for a read again.
struct DayPlace {
  std::uint64_t rows = 0;  // where its rows begin
  PerTable<std::uint32_t> count{};
  float dayNumber = kUnknown;
  bool lost = false;
  std::optional<EventCounts> events;
};

struct SeriesReader::Source {
  Source(FileSystem& files, File open, const SeriesCommit& commit, bool withRows)
      : fs(files),
        file(std::move(open)),
        bytes(file, std::min(file.Length(), commit.bytes)),
        committed(commit),
        rows(withRows) {}

  static constexpr std::size_t kPlaces = 1 << 16;

  // The next day from the blocks; false after the last.
  bool Read(SeriesDayView* day, SeriesOutline& outline) {
    // A lost day holds no rows of the day read before it.
    *day = SeriesDayView{};
    if (ended) return false;
    if (at < bytes.size()) {
      const Block block = NextBlock(bytes, at);
      at += block.length;
      lastLost = block.lost;
      const float number = DatedDay(block.dayNumber, committed.firstDay);
      day->dayNumber = number;
      day->lost = block.lost;
      Note(block, number, outline);
      DayPlace place{block.start + block.head, {}, number, block.lost, std::nullopt};
      if (!block.lost) {
        const std::string_view head = bytes.Get(block.start, block.head);
        for (Table t : kTables) place.count[t] = static_cast<std::uint32_t>(RowsAt(head, t));
        if (rows) {
          TakeRows(bytes.Get(block.start, static_cast<std::size_t>(block.length)), block, day);
          place.events = day->events;
        }
      }
      Keep(place);
      return true;
    }
    ended = true;
    Finish(outline);
    if (!outline.damage.endLost || lastLost) return false;
    day->dayNumber = kUnknown;
    day->lost = true;
    ++outline.lostDays;
    Keep(DayPlace{0, {}, kUnknown, true, std::nullopt});
    return true;
  }

  // A block of the walk, for the outline: the span, the stretches damage
  // lost and the series' end.
  void Note(const Block& block, float number, SeriesOutline& outline) {
    outline.empty = false;
    WidenSpan(&outline.span, number);
    finalNumber = number;
    lastIsSound = !block.lost;
    if (block.lost) {
      ++outline.lostDays;
      if (!inStretch) stretch = LostStretch{lastSound};
      inStretch = true;
      return;
    }
    if (inStretch) {
      stretch.after = number;
      outline.damage.stretches.push_back(stretch);
      inStretch = false;
    }
    outline.damage.anySound = true;
    lastSound = number;
    // The hashes after the rows: of the files as this merge left them, and
    // as it found them.
    const std::string_view tail = bytes.Get(block.start + block.length - block.tail, block.tail);
    BlockHashes hashes{block.start, block.start + block.length, GetHash(tail.data()), std::nullopt, std::nullopt};
    if (block.HasBase()) hashes.base = GetHash(tail.data() + 16);
    if (block.ledger > 0) {
      if (std::optional<MergedLog> log = DecodeMergedLog(tail.substr(kHashes + block.events, block.ledger))) {
        hashes.log = LedgerEntry{block.start, log->bytes, log->hash};
      }
    }
    sound.push_back(hashes);
    atEnd = committed.end && SeriesCheckOf(tail) == *committed.end;
  }

  void Finish(SeriesOutline& outline) {
    SeriesDamage& damage = outline.damage;
    if (committed.end) {
      damage.endLost = !atEnd;
      outline.lastDay = atEnd ? lastSound : kUnknown;
    } else {
      // A journal that kept no check says where the series ends by its length.
      damage.endLost = bytes.size() < committed.bytes;
      outline.lastDay = damage.endLost ? kUnknown : finalNumber;
    }
    if (inStretch && !damage.endLost) damage.stretches.push_back(stretch);
    if (damage.endLost) damage.endAfter = lastSound;
  }

  void Keep(const DayPlace& place) {
    if (places.size() < kPlaces) {
      places.push_back(place);
    } else {
      placesKept = false;
    }
  }

  // A day again from its place, its rows (of `table` alone, when given)
  // read exactly.
  void ReadAt(const DayPlace& place, std::optional<Table> table, SeriesDayView* day) {
    *day = SeriesDayView{place.dayNumber, place.lost, {}, {}, {}, place.events};
    if (place.lost) return;
    std::uint64_t size = 0;
    for (Table t : kTables) size += static_cast<std::uint64_t>(place.count[t]) * kLayouts[t]->dayLength;
    std::uint64_t from = place.rows;
    if (table) {
      for (Table t : kTables) {
        if (t == *table) break;
        from += static_cast<std::uint64_t>(place.count[t]) * kLayouts[t]->dayLength;
      }
      size = static_cast<std::uint64_t>(place.count[*table]) * kLayouts[*table]->dayLength;
    }
    piece.resize(static_cast<std::size_t>(size));
    file.ReadExactlyAt(from, piece.data(), piece.size());
    std::size_t at = 0;
    for (Table t : kTables) {
      if (table && t != *table) continue;
      const std::size_t n = place.count[t] * kLayouts[t]->dayLength;
      day->rows[t] = std::string_view(piece).substr(at, n);
      at += n;
    }
  }

  FileSystem& fs;
  File file;
  SeriesBytes bytes;
  SeriesCommit committed;
  bool rows;
  std::uint64_t at = 0;
  bool lastLost = false;
  bool ended = false;
  LostStretch stretch;
  bool inStretch = false;
  float lastSound = kUnknown;    // the number of the last sound block
  bool atEnd = false;            // it is the block the journal records as the end
  float finalNumber = kUnknown;  // the number of the last block, sound or not
  bool lastIsSound = false;
  std::vector<BlockHashes> sound;
  std::vector<DayPlace> places;
  bool placesKept = true;
  std::string piece;
};

SeriesReader::SeriesReader(FileSystem& fs, const SeriesCommit& committed, bool rows) {
  if (committed.bytes == 0) return;
  try {
    source_ = std::make_unique<Source>(fs, File::OpenRead(fs, kSeriesName), committed, rows);
  } catch (const Failure& f) {
    if (f.code != kFileNotFound) throw;
  }
}

SeriesReader::SeriesReader(FileSystem& fs, File file, const SeriesCommit& committed, bool rows) {
  if (committed.bytes == 0 || !file.is_open()) return;
  source_ = std::make_unique<Source>(fs, std::move(file), committed, rows);
}

SeriesReader::~SeriesReader() = default;

bool SeriesReader::Next(SeriesDayView* day) {
  if (!source_) {
    *day = SeriesDayView{};
    return false;
  }
  return source_->Read(day, outline_);
}

const std::vector<SeriesReader::BlockHashes>& SeriesReader::SoundBlocks() const {
  static const std::vector<BlockHashes> kNone;
  return source_ ? source_->sound : kNone;
}

bool SeriesReader::Ended() const { return !source_ || source_->ended; }

bool SeriesReader::LastIsSound() const { return source_ && source_->lastIsSound; }

void SeriesReader::Again(const std::function<bool(float, bool)>& wanted, std::optional<Table> table,
                         const std::function<void(const SeriesDayView&)>& each) {
  if (!source_) return;
  Source& s = *source_;
  SeriesDayView day;
  if (s.placesKept) {
    for (const DayPlace& place : s.places) {
      if (!wanted(place.dayNumber, place.lost)) continue;
      s.ReadAt(place, table, &day);
      each(day);
    }
    return;
  }
  // Too many days to keep their places: the walk once more.
  Source again(s.fs, File::OpenRead(s.fs, kSeriesName), s.committed, true);
  SeriesOutline outline;
  while (again.Read(&day, outline)) {
    if (!wanted(day.dayNumber, day.lost)) continue;
    if (table) {
      for (Table t : kTables) {
        if (t != *table) day.rows[t] = {};
      }
    }
    each(day);
  }
  again.file.Close();
}

void SeriesReader::Close() {
  if (source_) source_->file.Close();
}

std::optional<float> EndBlockDay(const File& file, const SeriesCommit& committed) {
  if (!committed.end || !committed.endAt || *committed.endAt >= committed.bytes || !file.is_open()) return std::nullopt;
  SeriesBytes bytes(file, std::min(file.Length(), committed.bytes));
  if (*committed.endAt >= bytes.size()) return std::nullopt;
  const Block block = NextBlock(bytes, *committed.endAt);
  std::optional<float> day;
  if (!block.lost && block.start + block.length == committed.bytes &&
      SeriesCheckOf(bytes.Get(block.start + block.length - 16, 16)) == *committed.end) {
    day = DatedDay(block.dayNumber, committed.firstDay);
  }
  return day;
}

namespace {

// Of the sound block at `at` in `bytes`, its ledger.
std::optional<BlockLedger> LedgerAt(SeriesBytes& bytes, std::uint64_t at) {
  if (at >= bytes.size()) return std::nullopt;
  const Block block = NextBlock(bytes, at);
  if (block.lost || block.ledger == 0 || block.start != at) return std::nullopt;
  const std::uint64_t end = block.start + block.length;
  std::optional<MergedLog> log = DecodeMergedLog(bytes.Get(end - kCheck - block.ledger, block.ledger));
  if (!log) return std::nullopt;
  return BlockLedger{std::move(*log), SeriesCheckOf(bytes.Get(end - kCheck, kCheck))};
}

}  // namespace

std::optional<BlockLedger> BlockLog(FileSystem& fs, std::uint64_t start) {
  File file = File::OpenReadIfPresent(fs, kSeriesName);
  if (!file.is_open()) return std::nullopt;
  SeriesBytes bytes(file, file.Length());
  std::optional<BlockLedger> found = LedgerAt(bytes, start);
  file.Close();
  return found;
}

std::optional<BlockLedger> BlockLogIn(std::string_view blocks, std::uint64_t at) {
  SeriesBytes bytes(blocks);
  return LedgerAt(bytes, at);
}

namespace {

std::string DateOrUnknown(float dayNumber) {
  const std::optional<CalendarDate> date = DateOfDayNumber(dayNumber);
  return date ? FormatDate(*date) : "a day of unknown date";
}

std::string Where(const LostStretch& stretch) {
  const bool before = !std::isnan(stretch.before), after = !std::isnan(stretch.after);
  if (before && after) return "between " + DateOrUnknown(stretch.before) + " and " + DateOrUnknown(stretch.after);
  if (after) return "before " + DateOrUnknown(stretch.after);
  if (before) return "after " + DateOrUnknown(stretch.before);
  return "between two days of unknown date";
}

}  // namespace

std::vector<std::string> SeriesDamageLines(const SeriesDamage& damage) {
  const std::string head = std::string(kSeriesName) + " is damaged: ";
  std::vector<std::string> lines;
  if (!damage.anySound && damage.Any()) {
    lines.push_back(head + "none of its days can be read");
    return lines;
  }
  const std::vector<LostStretch>& s = damage.stretches;
  if (s.size() == 1) lines.push_back(head + "days lost " + Where(s.front()));
  if (s.size() > 1) {
    lines.push_back(head + "days lost in " + std::to_string(s.size()) + " places, the first " + Where(s.front()));
  }
  if (damage.endLost) {
    lines.push_back(head + "its end is lost" +
                    (std::isnan(damage.endAfter) ? std::string() : ", after " + DateOrUnknown(damage.endAfter)));
  }
  return lines;
}

}  // namespace vantomir
