#include "history/day_series.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "base/failure.h"
#include "history/calendar.h"
#include "platform/file.h"

namespace vantomir {

namespace {

constexpr std::string_view kMagic = "VDY2", kSourceMagic = "VDY3", kOldMagic = "VDAY";
// The head: the magic, the day number and the counts, then their check; the
// tail: the hashes after the rows.
constexpr std::size_t kChecked = 20, kHead = 28, kTail = 48, kOldHead = 20, kOldTail = 32;
// A "VDY3" head: the same, and the source's length before its check.
constexpr std::size_t kSourceChecked = 24, kSourceHead = 32;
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

std::uint64_t HeadCheck(std::string_view block, std::size_t checked = kChecked) {
  return HashOf(block.substr(0, checked)).low;
}

std::size_t RowsAt(std::string_view block, Table t) { return GetUint32(&block[8 + 4 * static_cast<std::size_t>(t)]); }

// The length a head gives its block; in 64 bits, so that no count wraps it.
std::uint64_t LengthOf(std::string_view block, std::size_t head, std::size_t tail) {
  std::uint64_t length = head + tail;
  for (Table t : kTables) length += static_cast<std::uint64_t>(RowsAt(block, t)) * kLayouts[t]->dayLength;
  return length;
}

// The bytes of a series: in memory, or the first `size` bytes of an open
// file, read a window at a time, so that a long series costs little memory.
class SeriesBytes {
 public:
  explicit SeriesBytes(std::string_view bytes) : memory_(bytes), size_(bytes.size()) {}
  SeriesBytes(FileSystem& fs, FileHandle file, std::uint64_t size) : fs_(&fs), file_(file), size_(size) {}

  std::uint64_t size() const { return size_; }

  // The `n` bytes from `at` on (at + n <= size), valid until the next call.
  std::string_view Get(std::uint64_t at, std::size_t n) {
    if (fs_ == nullptr) return memory_.substr(static_cast<std::size_t>(at), n);
    if (at < windowAt_ || at + n > windowAt_ + window_.size()) {
      window_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(std::max(n, kWindow), size_ - at)));
      windowAt_ = at;
      ReadExactlyAt(*fs_, file_, kSeriesName, at, window_.data(), window_.size());
    }
    return std::string_view(window_).substr(static_cast<std::size_t>(at - windowAt_), n);
  }

  // Whether the last 16 of `length` bytes from `at` are the hash of the
  // others.
  bool HashHolds(std::uint64_t at, std::uint64_t length) {
    if (length > size_ - at) return false;
    const std::uint64_t checked = length - 16;
    if (fs_ == nullptr || length <= kHeld) {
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
    if (fs_ == nullptr) {
      const std::size_t at = memory_.find("VD", static_cast<std::size_t>(from));
      return at == std::string_view::npos ? size_ : at;
    }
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

  FileSystem* fs_ = nullptr;
  FileHandle file_ = -1;
  std::string_view memory_;
  std::uint64_t size_ = 0;
  std::string window_;
  std::uint64_t windowAt_ = 0;
};

bool SoundHead(SeriesBytes& bytes, std::uint64_t at) {
  if (bytes.size() - at < kHead) return false;
  if (bytes.Get(at, kSourceMagic.size()) == kSourceMagic) {
    if (bytes.size() - at < kSourceHead) return false;
    const std::string_view head = bytes.Get(at, kSourceHead);
    return record_bytes::GetLittle<std::uint64_t>(&head[kSourceChecked]) == HeadCheck(head, kSourceChecked);
  }
  const std::string_view head = bytes.Get(at, kHead);
  return head.substr(0, kMagic.size()) == kMagic &&
         record_bytes::GetLittle<std::uint64_t>(&head[kChecked]) == HeadCheck(head);
}

// Where a sound head's rows begin: after its source, in a "VDY3" block.
std::size_t RowsBegin(SeriesBytes& bytes, std::uint64_t at) {
  if (bytes.Get(at, kSourceMagic.size()) != kSourceMagic) return kHead;
  return kSourceHead + GetUint32(bytes.Get(at + kChecked, 4).data());
}

bool SoundOldBlock(SeriesBytes& bytes, std::uint64_t at) {
  if (bytes.size() - at < kOldHead + kOldTail) return false;
  const std::string_view head = bytes.Get(at, kOldHead);
  return head.substr(0, kOldMagic.size()) == kOldMagic && bytes.HashHolds(at, LengthOf(head, kOldHead, kOldTail));
}

bool BlockCanStart(SeriesBytes& bytes, std::uint64_t at) { return SoundHead(bytes, at) || SoundOldBlock(bytes, at); }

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
  std::size_t tail = 0;  // the hashes after them
  bool lost = false;
  float dayNumber = kUnknown;
};

// The block at `at`, or the damaged stretch there as a lost one.
Block NextBlock(SeriesBytes& bytes, std::uint64_t at) {
  Block block{at};
  if (SoundHead(bytes, at)) {
    block.head = RowsBegin(bytes, at);
    const std::string_view head = bytes.Get(at, kHead);
    block.tail = kTail;
    block.dayNumber = record_bytes::GetSingle(&head[4]);
    const std::uint64_t length = LengthOf(head, block.head, kTail);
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

// Every block of a series, and every damaged stretch as a lost one, in
// order, each to `each`.
template <typename Each>
void Walk(SeriesBytes& bytes, Each each) {
  for (std::uint64_t at = 0; at < bytes.size();) {
    const Block block = NextBlock(bytes, at);
    each(block);
    at += block.length;
  }
}

// A sound block's rows, in `whole`, its bytes.
void TakeRows(std::string_view whole, const Block& block, SeriesDayView* day) {
  std::size_t at = block.head;
  for (Table t : kTables) {
    const std::size_t size = RowsAt(whole, t) * kLayouts[t]->dayLength;
    day->rows[t] = whole.substr(at, size);
    at += size;
  }
  if (block.tail == kTail) day->baseHash = GetHash(&whole[at + 16]);
}

// Whether the missing end of a series cut short is a lost day of its own.
bool EndLost(std::uint64_t bytes, std::uint64_t committed, bool lastLost) { return committed > bytes && !lastLost; }

template <typename Size>
std::optional<Size> EndOfCommit(SeriesBytes& bytes, const Hash128& files) {
  std::optional<Size> end;
  std::optional<Block> last;
  Walk(bytes, [&](const Block& block) {
    last = block;
    if (!block.lost && GetHash(bytes.Get(block.start + block.length - block.tail, 16).data()) == files) {
      end = static_cast<Size>(block.start + block.length);
    }
  });
  if (end || !last || last->lost || last->tail != kTail) return end;
  if (GetHash(bytes.Get(last->start + last->length - kTail + 16, 16).data()) == files) {
    return static_cast<Size>(last->start);
  }
  return std::nullopt;
}

}  // namespace

std::string EncodeSeriesDay(const SeriesDay& day) {
  const bool named = !day.source.IsDefault();
  std::string block(named ? kSourceHead : kHead, '\0');
  block.replace(0, kMagic.size(), named ? kSourceMagic : kMagic);
  record_bytes::PutSingle(&block[4], day.dayNumber);
  PerTable<std::size_t> rows;
  for (Table t : kTables) {
    rows[t] = day.rows[t].size() / kLayouts[t]->dayLength;
    PutUint32(&block[8 + 4 * static_cast<std::size_t>(t)], static_cast<std::uint32_t>(rows[t]));
  }
  if (named) {
    PutUint32(&block[kChecked], static_cast<std::uint32_t>(1 + day.source.name.size()));
    record_bytes::PutLittle(&block[kSourceChecked], HeadCheck(block, kSourceChecked));
    block.push_back(day.source.kind == LogKind::kBinkd ? '\1' : '\0');
    block.append(day.source.name);
  } else {
    record_bytes::PutLittle(&block[kChecked], HeadCheck(block));
  }
  for (Table t : kTables) block.append(day.rows[t], 0, rows[t] * kLayouts[t]->dayLength);
  PutHash(&block, day.historyHash);
  PutHash(&block, day.baseHash);
  PutHash(&block, HashOf(block));
  return block;
}

Hash128 SeriesCheckOf(std::string_view block) { return GetHash(&block[block.size() - 16]); }

std::vector<SeriesDay> DecodeSeries(std::string_view bytes, std::uint64_t committed) {
  std::vector<SeriesDay> days;
  SeriesBytes source(bytes);
  Walk(source, [&](const Block& block) {
    SeriesDay& day = days.emplace_back();
    day.dayNumber = block.dayNumber;
    day.lost = block.lost;
    if (block.lost) return;
    const std::string_view whole = bytes.substr(block.start, block.length);
    SeriesDayView rows;
    TakeRows(whole, block, &rows);
    for (Table t : kTables) day.rows[t].assign(rows.rows[t]);
    if (block.head > kSourceHead) {
      day.source = LogSource{whole[kSourceHead] == '\1' ? LogKind::kBinkd : LogKind::kKeldo,
                             std::string(whole.substr(kSourceHead + 1, block.head - kSourceHead - 1))};
    }
    const std::size_t at = whole.size() - block.tail;
    day.historyHash = GetHash(&whole[at]);
    if (block.tail == kTail) day.baseHash = GetHash(&whole[at + 16]);
  });
  if (EndLost(bytes.size(), committed, !days.empty() && days.back().lost)) {
    SeriesDay& end = days.emplace_back();
    end.dayNumber = kUnknown;
    end.lost = true;
  }
  return days;
}

std::size_t LostDays(std::string_view bytes, std::uint64_t committed) {
  std::size_t lost = 0;
  bool lastLost = false;
  SeriesBytes source(bytes);
  Walk(source, [&](const Block& block) {
    lost += block.lost;
    lastLost = block.lost;
  });
  return lost + EndLost(bytes.size(), committed, lastLost);
}

std::optional<std::size_t> CommittedEnd(std::string_view bytes, const Hash128& files) {
  SeriesBytes source(bytes);
  return EndOfCommit<std::size_t>(source, files);
}

std::optional<SeriesEnd> CommittedEnd(FileSystem& fs, const Hash128& files) {
  File file = File::OpenReadIfPresent(fs, kSeriesName);
  if (!file.is_open()) return std::nullopt;
  SeriesEnd end;
  end.length = FileLength(fs, file.handle());
  SeriesBytes source(fs, file.handle(), end.length);
  end.committed = EndOfCommit<std::uint64_t>(source, files);
  file.Close();
  return end;
}

DayTotals TotalsOf(const SeriesDayView& day) {
  DayTotals totals;
  totals.dayNumber = day.dayNumber;
  totals.missing = day.lost;
  auto each = [&](Table t, auto add) {
    const std::size_t length = kLayouts[t]->dayLength;
    for (std::size_t at = 0; at + length <= day.rows[t].size(); at += length) add(&day.rows[t][at]);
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

DayTotals TotalsOf(const SeriesDay& day) {
  SeriesDayView view{day.dayNumber, day.lost, {}, day.baseHash};
  for (Table t : kTables) view.rows[t] = day.rows[t];
  return TotalsOf(view);
}

// Where a day's rows are in the file, kept from a first read for a second.
struct DayPlace {
  std::uint64_t rows = 0;  // where its rows begin
  PerTable<std::uint32_t> count{};
  float dayNumber = kUnknown;
  bool lost = false;
};

struct SeriesReader::Source {
  Source(FileSystem& files, const SeriesCommit& commit, bool withRows)
      : fs(files),
        file(File::OpenRead(files, kSeriesName)),
        bytes(files, file.handle(), std::min(FileLength(files, file.handle()), commit.bytes)),
        committed(commit),
        rows(withRows) {}

  static constexpr std::size_t kPlaces = 1 << 16;

  // The next day from the blocks; false after the last.
  bool Read(SeriesDayView* day) {
    if (ended) return false;
    if (at < bytes.size()) {
      const Block block = NextBlock(bytes, at);
      at += block.length;
      lastLost = block.lost;
      const float number = DatedDay(block.dayNumber, committed.firstDay);
      day->dayNumber = number;
      day->lost = block.lost;
      Note(block, number);
      DayPlace place{block.start + block.head, {}, number, block.lost};
      if (!block.lost) {
        const std::string_view head = bytes.Get(block.start, block.head);
        for (Table t : kTables) place.count[t] = static_cast<std::uint32_t>(RowsAt(head, t));
        if (rows) TakeRows(bytes.Get(block.start, static_cast<std::size_t>(block.length)), block, day);
      }
      Keep(place);
      return true;
    }
    ended = true;
    Finish();
    if (!damage.endLost || lastLost) return false;
    day->dayNumber = kUnknown;
    day->lost = true;
    Keep(DayPlace{0, {}, kUnknown, true});
    return true;
  }

  // A block of the walk, for the stretches damage lost and the series' end.
  void Note(const Block& block, float number) {
    finalNumber = number;
    if (block.lost) {
      if (!inStretch) stretch = LostStretch{lastSound};
      inStretch = true;
      return;
    }
    if (inStretch) {
      stretch.after = number;
      damage.stretches.push_back(stretch);
      inStretch = false;
    }
    damage.anySound = true;
    lastSound = number;
    atEnd = committed.end && SeriesCheckOf(bytes.Get(block.start + block.length - 16, 16)) == *committed.end;
  }

  void Finish() {
    if (committed.end) {
      damage.endLost = !atEnd;
      lastDay = atEnd ? lastSound : kUnknown;
    } else {
      // A journal that kept no check says where the series ends by its length.
      damage.endLost = bytes.size() < committed.bytes;
      lastDay = damage.endLost ? kUnknown : finalNumber;
    }
    if (inStretch && !damage.endLost) damage.stretches.push_back(stretch);
    if (damage.endLost) damage.endAfter = lastSound;
  }

  // The next day from the places kept; false after the last.
  bool Replay(SeriesDayView* day) {
    if (replayed == places.size()) return false;
    const DayPlace& place = places[replayed++];
    day->dayNumber = place.dayNumber;
    day->lost = place.lost;
    if (place.lost) return true;
    std::uint64_t from = place.rows;
    for (Table t : kTables) {
      const std::size_t size = place.count[t] * kLayouts[t]->dayLength;
      if (t == table) {
        piece.resize(size);
        ReadExactlyAt(fs, file.handle(), kSeriesName, from, piece.data(), size);
        day->rows[t] = piece;
      }
      from += size;
    }
    return true;
  }

  void Keep(const DayPlace& place) {
    if (places.size() < kPlaces) {
      places.push_back(place);
    } else {
      placesKept = false;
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
  SeriesDamage damage;
  LostStretch stretch;
  bool inStretch = false;
  float lastSound = kUnknown;    // the number of the last sound block
  bool atEnd = false;            // it is the block the journal records as the end
  float finalNumber = kUnknown;  // the number of the last block, sound or not
  float lastDay = kUnknown;
  std::vector<DayPlace> places;
  bool placesKept = true;
  bool replaying = false;
  std::size_t replayed = 0;
  Table table = Table::kEcho;
  std::string piece;
};

SeriesReader::SeriesReader(FileSystem& fs, const SeriesCommit& committed, bool rows) {
  try {
    source_ = std::make_unique<Source>(fs, committed, rows);
  } catch (const Failure& f) {
    if (f.code != kFileNotFound) throw;
  }
}

SeriesReader::~SeriesReader() = default;

bool SeriesReader::Next(SeriesDayView* day) {
  if (!source_) return false;
  *day = SeriesDayView{};
  return source_->replaying ? source_->Replay(day) : source_->Read(day);
}

void SeriesReader::Rewind(Table table) {
  if (!source_) return;
  Source& s = *source_;
  if (s.ended && s.placesKept) {
    s.replaying = true;
    s.replayed = 0;
    s.table = table;
    return;
  }
  s.at = 0;
  s.lastLost = false;
  s.ended = false;
  s.places.clear();
  s.placesKept = true;
  s.damage = SeriesDamage{};
  s.inStretch = false;
  s.lastSound = s.finalNumber = s.lastDay = kUnknown;
  s.atEnd = false;
}

const SeriesDamage& SeriesReader::Damage() const { return source_ ? source_->damage : missing_; }

float SeriesReader::LastDay() const { return source_ ? source_->lastDay : kUnknown; }

void SeriesReader::Close() {
  if (source_) source_->file.Close();
}

SeriesRead CheckSeries(std::string_view bytes, std::uint64_t committed, bool totals) {
  SeriesRead read;
  if (!totals) {
    read.lostDays = LostDays(bytes, committed);
    return read;
  }
  for (const SeriesDay& day : DecodeSeries(bytes, committed)) {
    read.lostDays += day.lost;
    read.lastDayNumber = day.dayNumber;
    read.totals.push_back(TotalsOf(day));
  }
  return read;
}

SeriesRead CheckSeries(FileSystem& fs, const SeriesCommit& committed, bool totals) {
  SeriesRead read;
  SeriesReader reader(fs, committed, totals);
  for (SeriesDayView day; reader.Next(&day);) {
    read.lostDays += day.lost;
    if (totals) read.totals.push_back(TotalsOf(day));
  }
  reader.Close();
  read.lastDayNumber = reader.LastDay();
  read.damage = reader.Damage();
  return read;
}

std::string SetAsideSeriesName(unsigned number) { return std::string(kSeriesName) + "." + std::to_string(number); }

float DatedDay(float dayNumber, float firstDay) { return dayNumber < firstDay ? kUnknown : dayNumber; }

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
  if (s.size() > 1)
    lines.push_back(head + "days lost in " + std::to_string(s.size()) + " places, the first " + Where(s.front()));
  if (damage.endLost) {
    lines.push_back(head + "its end is lost" +
                    (std::isnan(damage.endAfter) ? std::string() : ", after " + DateOrUnknown(damage.endAfter)));
  }
  return lines;
}

}  // namespace vantomir
