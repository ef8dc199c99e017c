#include "history/journal.h"

#include <utility>

namespace vantomir {

namespace {

constexpr std::string_view kMagic = "VNTMJNL2";
constexpr std::string_view kFirstMagic = "VNTMJNL1";
constexpr std::size_t kFirstLength = 80;
constexpr std::size_t kLogBytes = 8, kLogHash = 16, kLineEnds = 32, kHistoryHash = 40, kSeriesBytes = 56;
constexpr std::size_t kBeginBytes = 64, kInboundKept = 68, kInboundBytes = 69, kTexts = 73, kCheckBytes = 16;

void PutUint64(char* at, std::uint64_t value) { record_bytes::PutLittle(at, value); }
std::uint64_t GetUint64(const char* at) { return record_bytes::GetLittle<std::uint64_t>(at); }
std::uint32_t GetUint32(const char* at) { return record_bytes::GetLittle<std::uint32_t>(at); }

void PutHash(char* at, const Hash128& hash) {
  PutUint64(at, hash.low);
  PutUint64(at + 8, hash.high);
}
Hash128 GetHash(const char* at) { return Hash128{GetUint64(at), GetUint64(at + 8)}; }

// The fields both versions share, bytes 0 to 63.
Journal GetFixed(std::string_view bytes) {
  Journal journal;
  journal.log.bytes = GetUint64(&bytes[kLogBytes]);
  journal.log.hash = GetHash(&bytes[kLogHash]);
  journal.log.lineEnds = GetUint64(&bytes[kLineEnds]);
  journal.historyHash = GetHash(&bytes[kHistoryHash]);
  journal.seriesBytes = GetUint64(&bytes[kSeriesBytes]);
  return journal;
}

bool ChecksOut(std::string_view bytes) {
  const std::size_t body = bytes.size() - kCheckBytes;
  return GetHash(&bytes[body]) == HashOf(bytes.substr(0, body));
}

}  // namespace

std::string EncodeJournal(const Journal& journal) {
  const ReadingState state = journal.log.state.value_or(ReadingState{});
  const std::string_view begin =
      state.beginLine ? std::string_view(*state.beginLine).substr(0, kKeptBeginBytes) : std::string_view();
  const bool inbound = state.inboundKey && state.inboundKey->size() <= kKeptInboundKeyBytes;
  const std::string_view key = inbound ? std::string_view(*state.inboundKey) : std::string_view();
  std::string bytes(kTexts, '\0');
  bytes.replace(0, kMagic.size(), kMagic);
  PutUint64(&bytes[kLogBytes], journal.log.bytes);
  PutHash(&bytes[kLogHash], journal.log.hash);
  PutUint64(&bytes[kLineEnds], journal.log.lineEnds);
  PutHash(&bytes[kHistoryHash], journal.historyHash);
  PutUint64(&bytes[kSeriesBytes], journal.seriesBytes);
  record_bytes::PutLittle(&bytes[kBeginBytes], static_cast<std::uint32_t>(begin.size()));
  bytes[kInboundKept] = inbound ? '\1' : '\0';
  record_bytes::PutLittle(&bytes[kInboundBytes], static_cast<std::uint32_t>(key.size()));
  bytes.append(begin);
  bytes.append(key);
  char check[kCheckBytes];
  PutHash(check, HashOf(bytes));
  bytes.append(check, sizeof check);
  return bytes;
}

std::optional<Journal> DecodeJournal(std::string_view bytes) {
  if (bytes.size() == kFirstLength && bytes.substr(0, kFirstMagic.size()) == kFirstMagic) {
    if (!ChecksOut(bytes)) return std::nullopt;
    return GetFixed(bytes);
  }
  if (bytes.size() < kTexts + kCheckBytes || bytes.substr(0, kMagic.size()) != kMagic) return std::nullopt;
  const std::uint64_t begin = GetUint32(&bytes[kBeginBytes]);
  const std::uint64_t key = GetUint32(&bytes[kInboundBytes]);
  const char kept = bytes[kInboundKept];
  if (begin > kKeptBeginBytes || (kept != '\0' && kept != '\1') || (kept == '\0' && key != 0) ||
      bytes.size() != kTexts + begin + key + kCheckBytes || !ChecksOut(bytes)) {
    return std::nullopt;
  }
  Journal journal = GetFixed(bytes);
  ReadingState state;
  if (begin > 0) state.beginLine.emplace(bytes.substr(kTexts, begin));
  if (kept == '\1') state.inboundKey.emplace(bytes.substr(kTexts + begin, key));
  journal.log.state = std::move(state);
  return journal;
}

void HistoryHasher::Missing() { hash_.Update(std::string_view("\0", 1)); }

void HistoryHasher::Present(std::uint64_t length) {
  char head[9] = {'\1'};
  PutUint64(head + 1, length);
  hash_.Update(std::string_view(head, sizeof head));
}

Hash128 HistoryHash(const HistoryFiles& files, const PerTable<bool>& present) {
  HistoryHasher hash;
  for (Table t : kTables) {
    if (!present[t]) {
      hash.Missing();
      continue;
    }
    hash.Present(files[t].size());
    hash.Update(files[t]);
  }
  return hash.Digest();
}

}  // namespace vantomir
