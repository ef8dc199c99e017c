#include "history/day_series.h"

#include <algorithm>
#include <limits>

#include "base/failure.h"
#include "platform/file.h"

namespace vantomir {

namespace {

constexpr std::string_view kMagic = "VDY2", kOldMagic = "VDAY";
// The head: the magic, the day number and the counts, then their check; the
// tail: the hashes after the rows.
constexpr std::size_t kChecked = 20, kHead = 28, kTail = 48, kOldHead = 20, kOldTail = 32;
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

std::uint64_t HeadCheck(std::string_view block) { return HashOf(block.substr(0, kChecked)).low; }

std::size_t RowsAt(std::string_view block, Table t) { return GetUint32(&block[8 + 4 * static_cast<std::size_t>(t)]); }

// The length a head gives its block; in 64 bits, so that no count wraps it.
std::uint64_t LengthOf(std::string_view block, std::size_t head, std::size_t tail) {
  std::uint64_t length = head + tail;
  for (Table t : kTables) length += static_cast<std::uint64_t>(RowsAt(block, t)) * kLayouts[t]->dayLength;
  return length;
}

bool SoundHead(std::string_view rest) {
  return rest.size() >= kHead && rest.substr(0, kMagic.size()) == kMagic &&
         record_bytes::GetLittle<std::uint64_t>(&rest[kChecked]) == HeadCheck(rest);
}

bool HashHolds(std::string_view rest, std::uint64_t length) {
  if (length > rest.size()) return false;
  const std::size_t checked = static_cast<std::size_t>(length) - 16;
  return GetHash(&rest[checked]) == HashOf(rest.substr(0, checked));
}

bool SoundOldBlock(std::string_view rest) {
  return rest.size() >= kOldHead + kOldTail && rest.substr(0, kOldMagic.size()) == kOldMagic &&
         HashHolds(rest, LengthOf(rest, kOldHead, kOldTail));
}

bool BlockCanStart(std::string_view bytes, std::size_t at) {
  const std::string_view rest = bytes.substr(at);
  return SoundHead(rest) || SoundOldBlock(rest);
}

// The first place from `from` on where a block can start, or the end.
std::size_t NextStart(std::string_view bytes, std::size_t from) {
  for (std::size_t at = from;; ++at) {
    at = bytes.find("VD", at);
    if (at == std::string_view::npos) return bytes.size();
    if (BlockCanStart(bytes, at)) return at;
  }
}

struct Block {
  std::size_t start = 0;
  std::size_t length = 0;
  std::size_t head = 0;  // where its rows begin
  std::size_t tail = 0;  // the hashes after them
  bool lost = false;
  float dayNumber = kUnknown;
};

// Every block of a series, and every damaged stretch as a lost one, in
// order, each to `each`.
template <typename Each>
void Walk(std::string_view bytes, Each each) {
  for (std::size_t at = 0; at < bytes.size();) {
    const std::string_view rest = bytes.substr(at);
    Block block{at};
    if (SoundHead(rest)) {
      block.head = kHead;
      block.tail = kTail;
      block.dayNumber = record_bytes::GetSingle(&rest[4]);
      const std::uint64_t length = LengthOf(rest, kHead, kTail);
      if (HashHolds(rest, length)) {
        block.length = static_cast<std::size_t>(length);
      } else {
        block.lost = true;
        // The head's end, unless a block starts before it: a series cut short
        // and appended to again.
        const std::size_t next = NextStart(bytes, at + 1) - at;
        block.length = length <= next ? static_cast<std::size_t>(length) : next;
      }
    } else if (SoundOldBlock(rest)) {
      block.head = kOldHead;
      block.tail = kOldTail;
      block.dayNumber = record_bytes::GetSingle(&rest[4]);
      block.length = static_cast<std::size_t>(LengthOf(rest, kOldHead, kOldTail));
    } else {
      block.lost = true;
      block.length = NextStart(bytes, at + 1) - at;
    }
    each(block);
    at += block.length;
  }
}

// Whether the missing end of a series cut short is a lost day of its own.
bool EndLost(std::string_view bytes, std::uint64_t committed, bool lastLost) {
  return committed > bytes.size() && !lastLost;
}

}  // namespace

std::string EncodeSeriesDay(const SeriesDay& day) {
  std::string block(kHead, '\0');
  block.replace(0, kMagic.size(), kMagic);
  record_bytes::PutSingle(&block[4], day.dayNumber);
  PerTable<std::size_t> rows;
  for (Table t : kTables) {
    rows[t] = day.rows[t].size() / kLayouts[t]->dayLength;
    PutUint32(&block[8 + 4 * static_cast<std::size_t>(t)], static_cast<std::uint32_t>(rows[t]));
  }
  record_bytes::PutLittle(&block[kChecked], HeadCheck(block));
  for (Table t : kTables) block.append(day.rows[t], 0, rows[t] * kLayouts[t]->dayLength);
  PutHash(&block, day.historyHash);
  PutHash(&block, day.baseHash);
  PutHash(&block, HashOf(block));
  return block;
}

std::vector<SeriesDay> DecodeSeries(std::string_view bytes, std::uint64_t committed) {
  std::vector<SeriesDay> days;
  Walk(bytes, [&](const Block& block) {
    SeriesDay& day = days.emplace_back();
    day.dayNumber = block.dayNumber;
    day.lost = block.lost;
    if (block.lost) return;
    const std::string_view whole = bytes.substr(block.start, block.length);
    std::size_t at = block.head;
    for (Table t : kTables) {
      const std::size_t size = RowsAt(whole, t) * kLayouts[t]->dayLength;
      day.rows[t].assign(whole.substr(at, size));
      at += size;
    }
    day.historyHash = GetHash(&whole[at]);
    if (block.tail == kTail) day.baseHash = GetHash(&whole[at + 16]);
  });
  if (EndLost(bytes, committed, !days.empty() && days.back().lost)) {
    SeriesDay& end = days.emplace_back();
    end.dayNumber = kUnknown;
    end.lost = true;
  }
  return days;
}

std::size_t LostDays(std::string_view bytes, std::uint64_t committed) {
  std::size_t lost = 0;
  bool lastLost = false;
  Walk(bytes, [&](const Block& block) {
    lost += block.lost;
    lastLost = block.lost;
  });
  return lost + EndLost(bytes, committed, lastLost);
}

std::optional<std::size_t> CommittedEnd(std::string_view bytes, const Hash128& files) {
  std::optional<std::size_t> end;
  std::optional<Block> last;
  Walk(bytes, [&](const Block& block) {
    last = block;
    if (!block.lost && GetHash(&bytes[block.start + block.length - block.tail]) == files) {
      end = block.start + block.length;
    }
  });
  if (end || !last || last->lost || last->tail != kTail) return end;
  if (GetHash(&bytes[last->start + last->length - kTail + 16]) == files) return last->start;
  return std::nullopt;
}

DayTotals TotalsOf(const SeriesDay& day) {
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

std::vector<SeriesDay> ReadSeries(FileSystem& fs, std::uint64_t bytes) {
  std::string series;
  const std::size_t limit =
      static_cast<std::size_t>(std::min<std::uint64_t>(bytes, std::numeric_limits<std::size_t>::max()));
  if (!ReadFileIfPresent(fs, kSeriesName, &series, limit)) return {};
  return DecodeSeries(series, bytes);
}

namespace {

// Reads exactly `n` bytes, or fewer at the end of the file.
std::size_t ReadFully(FileSystem& fs, FileHandle file, char* to, std::size_t n) {
  std::size_t got = 0;
  for (std::size_t r; got < n && (r = fs.Read(file, to + got, n - got)) > 0;) got += r;
  return got;
}

// The totals of a sound block's rows.
DayTotals BlockTotals(std::string_view block, std::size_t head, float dayNumber) {
  SeriesDay day;
  day.dayNumber = dayNumber;
  std::size_t at = head;
  for (Table t : kTables) {
    const std::size_t size = RowsAt(block, t) * kLayouts[t]->dayLength;
    day.rows[t].assign(block.substr(at, size));
    at += size;
  }
  return TotalsOf(day);
}

// Whether the first `length` bytes of an open series are all sound blocks,
// each read and checked on its own; with `totals`, each block's totals.
bool SoundThroughout(FileSystem& fs, FileHandle file, std::uint64_t length, std::vector<DayTotals>* totals) {
  std::string block;
  for (std::uint64_t at = 0; at < length;) {
    block.resize(kHead);
    if (length - at < kHead || ReadFully(fs, file, block.data(), kHead) < kHead) return false;
    std::uint64_t blockLength;
    std::size_t head;
    if (SoundHead(block)) {
      blockLength = LengthOf(block, kHead, kTail);
      head = kHead;
    } else if (std::string_view(block).substr(0, kOldMagic.size()) == kOldMagic) {
      blockLength = LengthOf(block, kOldHead, kOldTail);
      head = kOldHead;
    } else {
      return false;
    }
    if (blockLength > length - at) return false;
    block.resize(static_cast<std::size_t>(blockLength));
    const std::size_t rest = block.size() - kHead;
    if (ReadFully(fs, file, block.data() + kHead, rest) < rest) return false;
    if (!HashHolds(block, blockLength)) return false;
    if (totals != nullptr) totals->push_back(BlockTotals(block, head, record_bytes::GetSingle(&block[4])));
    at += blockLength;
  }
  return true;
}

}  // namespace

SeriesRead CheckSeries(std::string_view bytes, std::uint64_t committed, bool totals) {
  SeriesRead read;
  if (!totals) {
    read.lostDays = LostDays(bytes, committed);
    return read;
  }
  for (const SeriesDay& day : DecodeSeries(bytes, committed)) {
    read.lostDays += day.lost;
    read.totals.push_back(TotalsOf(day));
  }
  return read;
}

SeriesRead CheckSeries(FileSystem& fs, std::uint64_t committed, bool totals) {
  SeriesRead read;
  File file;
  try {
    file = File::OpenRead(fs, kSeriesName);
  } catch (const Failure& f) {
    if (f.code == kFileNotFound) return read;
    throw;
  }
  const bool sound = SoundThroughout(fs, file.handle(), committed, totals ? &read.totals : nullptr);
  file.Close();
  if (sound) return read;
  // Damage is rare: only then is the series read whole, to find its blocks.
  std::string series;
  const std::size_t limit =
      static_cast<std::size_t>(std::min<std::uint64_t>(committed, std::numeric_limits<std::size_t>::max()));
  if (!ReadFileIfPresent(fs, kSeriesName, &series, limit)) return SeriesRead{};
  return CheckSeries(series, committed, totals);
}

std::string SeriesDamageLine(std::size_t lostDays) {
  return std::string(kSeriesName) + " is damaged: " +
         (lostDays == 1 ? "1 day of the day series is lost"
                        : std::to_string(lostDays) + " days of the day series are lost");
}

}  // namespace vantomir
