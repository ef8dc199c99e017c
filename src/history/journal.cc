#include "history/journal.h"

namespace vantomir {

namespace {

constexpr std::string_view kMagic = "VNTMJNL1";
constexpr std::size_t kLogBytes = 8, kLogHash = 16, kLineEnds = 32, kHistoryHash = 40, kSeriesBytes = 56, kCheck = 64;

void PutUint64(char* at, std::uint64_t value) { record_bytes::PutLittle(at, value); }
std::uint64_t GetUint64(const char* at) { return record_bytes::GetLittle<std::uint64_t>(at); }

void PutHash(char* at, const Hash128& hash) {
  PutUint64(at, hash.low);
  PutUint64(at + 8, hash.high);
}
Hash128 GetHash(const char* at) { return Hash128{GetUint64(at), GetUint64(at + 8)}; }

}  // namespace

std::string EncodeJournal(const Journal& journal) {
  std::string bytes(kJournalLength, '\0');
  bytes.replace(0, kMagic.size(), kMagic);
  PutUint64(&bytes[kLogBytes], journal.log.bytes);
  PutHash(&bytes[kLogHash], journal.log.hash);
  PutUint64(&bytes[kLineEnds], journal.log.lineEnds);
  PutHash(&bytes[kHistoryHash], journal.historyHash);
  PutUint64(&bytes[kSeriesBytes], journal.seriesBytes);
  PutHash(&bytes[kCheck], HashOf(std::string_view(bytes).substr(0, kCheck)));
  return bytes;
}

std::optional<Journal> DecodeJournal(std::string_view bytes) {
  if (bytes.size() != kJournalLength || bytes.substr(0, kMagic.size()) != kMagic) return std::nullopt;
  if (GetHash(&bytes[kCheck]) != HashOf(bytes.substr(0, kCheck))) return std::nullopt;
  Journal journal;
  journal.log.bytes = GetUint64(&bytes[kLogBytes]);
  journal.log.hash = GetHash(&bytes[kLogHash]);
  journal.log.lineEnds = GetUint64(&bytes[kLineEnds]);
  journal.historyHash = GetHash(&bytes[kHistoryHash]);
  journal.seriesBytes = GetUint64(&bytes[kSeriesBytes]);
  return journal;
}

Hash128 HistoryHash(const HistoryFiles& files, const PerTable<bool>& present) {
  ContentHash hash;
  for (Table t : kTables) {
    if (!present[t]) {
      hash.Update(std::string_view("\0", 1));
      continue;
    }
    char length[9] = {'\1'};
    PutUint64(length + 1, files[t].size());
    hash.Update(std::string_view(length, sizeof length));
    hash.Update(files[t]);
  }
  return hash.Digest();
}

}  // namespace vantomir
