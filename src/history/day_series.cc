#include "history/day_series.h"

namespace vantomir {

namespace {

constexpr std::string_view kMagic = "VDAY";
constexpr std::size_t kHead = 20, kTail = 32;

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

}  // namespace

std::string EncodeSeriesDay(const SeriesDay& day) {
  std::string block(kHead, '\0');
  block.replace(0, kMagic.size(), kMagic);
  PutSingle(&block[4], day.dayNumber);
  for (Table t : kTables) {
    const std::size_t rows = day.rows[t].size() / kLayouts[t]->dayLength;
    PutUint32(&block[8 + 4 * static_cast<std::size_t>(t)], static_cast<std::uint32_t>(rows));
    block.append(day.rows[t], 0, rows * kLayouts[t]->dayLength);
  }
  PutHash(&block, day.historyHash);
  PutHash(&block, HashOf(block));
  return block;
}

namespace {

// The blocks of a series, each to `each(block start, block length)`; false
// when a block is damaged.
template <typename Each>
bool Blocks(std::string_view bytes, Each each) {
  for (std::size_t start = 0; start < bytes.size();) {
    const std::string_view rest = bytes.substr(start);
    if (rest.size() < kHead + kTail || rest.substr(0, kMagic.size()) != kMagic) return false;
    std::size_t length = kHead;
    for (Table t : kTables) {
      length +=
          static_cast<std::size_t>(GetUint32(&rest[8 + 4 * static_cast<std::size_t>(t)])) * kLayouts[t]->dayLength;
      if (length > rest.size()) return false;
    }
    if (rest.size() - length < kTail) return false;
    if (GetHash(&rest[length + 16]) != HashOf(rest.substr(0, length + 16))) return false;
    each(start, length + kTail);
    start += length + kTail;
  }
  return true;
}

}  // namespace

std::optional<std::size_t> LastBlockStart(std::string_view bytes) {
  std::optional<std::size_t> last;
  if (!Blocks(bytes, [&](std::size_t start, std::size_t) { last = start; })) return std::nullopt;
  return last;
}

std::optional<std::vector<SeriesDay>> DecodeSeries(std::string_view all) {
  std::vector<SeriesDay> days;
  const bool sound = Blocks(all, [&](std::size_t start, std::size_t blockLength) {
    const std::string_view block = all.substr(start, blockLength);
    SeriesDay& day = days.emplace_back();
    day.dayNumber = GetSingle(&block[4]);
    std::size_t at = kHead;
    for (Table t : kTables) {
      const std::size_t size = GetUint32(&block[8 + 4 * static_cast<std::size_t>(t)]) * kLayouts[t]->dayLength;
      day.rows[t].assign(block.substr(at, size));
      at += size;
    }
    day.historyHash = GetHash(&block[at]);
  });
  if (!sound) return std::nullopt;
  return days;
}

DayTotals TotalsOf(const SeriesDay& day) {
  DayTotals totals;
  totals.dayNumber = day.dayNumber;
  auto each = [&](Table t, auto add) {
    const std::size_t length = kLayouts[t]->dayLength;
    for (std::size_t at = 0; at + length <= day.rows[t].size(); at += length) add(&day.rows[t][at]);
  };
  each(Table::kEcho, [&](const char* r) {
    totals.echoIn += GetSingle(r + kEchoReceived);
    totals.echoOut += GetSingle(r + kEchoSent);
  });
  each(Table::kInbound, [&](const char* r) {
    totals.packetBytesIn += GetDouble(r + kInboundPackets);
    totals.archiveBytesIn += GetDouble(r + kInboundArchives);
    totals.dupes += GetInt16(r + kInboundDupes);
  });
  each(Table::kOutbound, [&](const char* r) { totals.bytesOut += GetDouble(r + kOutboundPackets); });
  return totals;
}

std::optional<std::vector<SeriesDay>> ReadSeries(FileSystem& fs, std::uint64_t bytes) {
  std::string series;
  if (!ReadFileIfPresent(fs, kSeriesName, &series, static_cast<std::size_t>(bytes))) return std::vector<SeriesDay>{};
  return DecodeSeries(series);
}

}  // namespace vantomir
