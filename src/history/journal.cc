#include "history/journal.h"

#include <algorithm>
#include <utility>

namespace vantomir {

namespace {

constexpr std::string_view kSourceMagic = "VNTMJNL4";
constexpr std::string_view kMagic = "VNTMJNL3";
constexpr std::string_view kSecondMagic = "VNTMJNL2";
constexpr std::string_view kFirstMagic = "VNTMJNL1";
constexpr std::size_t kFirstLength = 80;
constexpr std::size_t kLogBytes = 8, kLogHash = 16, kLineEnds = 32, kHistoryHash = 40, kSeriesBytes = 56;
constexpr std::size_t kSeriesEnd = 64, kBeginBytes = 80, kInboundKept = 84, kInboundBytes = 85, kEndAt = 89,
                      kBeginTextAt = 90, kTexts = 91, kCheckBytes = 16;
// A "VNTMJNL2" journal's texts.
constexpr std::size_t kSecondTexts = 73;
// A "VNTMJNL4" journal's source, and its texts.
constexpr std::size_t kSourceKind = 91, kNameBytes = 92, kSessions = 96, kSourceTexts = 100;
constexpr std::size_t kSessionHead = 9;

void PutUint64(char* at, std::uint64_t value) { record_bytes::PutLittle(at, value); }
std::uint64_t GetUint64(const char* at) { return record_bytes::GetLittle<std::uint64_t>(at); }
std::uint32_t GetUint32(const char* at) { return record_bytes::GetLittle<std::uint32_t>(at); }

void PutHash(char* at, const Hash128& hash) {
  PutUint64(at, hash.low);
  PutUint64(at + 8, hash.high);
}
Hash128 GetHash(const char* at) { return Hash128{GetUint64(at), GetUint64(at + 8)}; }

// The fields all versions share, bytes 0 to 63.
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

// A "VNTMJNL2" journal: sound or not; its state is worked out again, as it
// kept neither the END text nor the BEGIN handler's.
std::optional<Journal> DecodeSecond(std::string_view bytes) {
  if (bytes.size() < kSecondTexts + kCheckBytes) return std::nullopt;
  const std::uint64_t begin = GetUint32(&bytes[64]);
  const std::uint64_t key = GetUint32(&bytes[69]);
  const char kept = bytes[68];
  if (begin > kKeptBeginBytes || (kept != '\0' && kept != '\1') || (kept == '\0' && key != 0) ||
      bytes.size() != kSecondTexts + begin + key + kCheckBytes || !ChecksOut(bytes)) {
    return std::nullopt;
  }
  return GetFixed(bytes);
}

}  // namespace

std::string EncodeJournal(const Journal& journal) {
  const ReadingState state = journal.log.state.value_or(ReadingState{});
  const std::string_view begin =
      state.beginLine ? std::string_view(*state.beginLine).substr(0, kKeptBeginBytes) : std::string_view();
  const bool inbound = state.inboundKey && state.inboundKey->size() <= kKeptInboundKeyBytes;
  const std::string_view key = inbound ? std::string_view(*state.inboundKey) : std::string_view();
  const std::string_view end = std::string_view(state.lastEndLine).substr(0, kEndTextBytes);
  const std::string_view beginText = std::string_view(state.lastBeginLine).substr(0, kBeginTextBytes);
  const LogSource& source = journal.log.source;
  const bool named = !source.IsDefault();
  std::string bytes(named ? kSourceTexts : kTexts, '\0');
  bytes.replace(0, kMagic.size(), named ? kSourceMagic : kMagic);
  PutUint64(&bytes[kLogBytes], journal.log.bytes);
  PutHash(&bytes[kLogHash], journal.log.hash);
  PutUint64(&bytes[kLineEnds], journal.log.lineEnds);
  PutHash(&bytes[kHistoryHash], journal.historyHash);
  PutUint64(&bytes[kSeriesBytes], journal.seriesBytes);
  PutHash(&bytes[kSeriesEnd], journal.seriesEnd.value_or(Hash128{}));
  record_bytes::PutLittle(&bytes[kBeginBytes], static_cast<std::uint32_t>(begin.size()));
  bytes[kInboundKept] = inbound ? '\1' : '\0';
  record_bytes::PutLittle(&bytes[kInboundBytes], static_cast<std::uint32_t>(key.size()));
  bytes[kEndAt] = static_cast<char>(end.size());
  bytes[kBeginTextAt] = static_cast<char>(beginText.size());
  std::size_t sessions = 0;
  if (named) {
    bytes[kSourceKind] = source.kind == LogKind::kBinkd ? '\1' : '\0';
    record_bytes::PutLittle(&bytes[kNameBytes], static_cast<std::uint32_t>(source.name.size()));
    for (const OpenSession& s : state.sessions) sessions += s.node.size() <= kKeptNodeBytes;
    sessions = std::min(sessions, kKeptSessions);
    record_bytes::PutLittle(&bytes[kSessions], static_cast<std::uint32_t>(sessions));
  }
  bytes.append(begin);
  bytes.append(key);
  bytes.append(end);
  bytes.append(beginText);
  if (named) {
    bytes.append(source.name);
    std::size_t kept = 0;
    for (const OpenSession& s : state.sessions) {
      if (s.node.size() > kKeptNodeBytes || kept == sessions) continue;
      char head[kSessionHead];
      PutUint64(head, s.pid);
      head[8] = static_cast<char>(s.node.size());
      bytes.append(head, sizeof head);
      bytes.append(s.node);
      ++kept;
    }
  }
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
  if (bytes.substr(0, kSecondMagic.size()) == kSecondMagic) return DecodeSecond(bytes);
  const bool named = bytes.substr(0, kSourceMagic.size()) == kSourceMagic;
  const std::size_t texts = named ? kSourceTexts : kTexts;
  if (bytes.size() < texts + kCheckBytes || (!named && bytes.substr(0, kMagic.size()) != kMagic)) return std::nullopt;
  const std::uint64_t begin = GetUint32(&bytes[kBeginBytes]);
  const std::uint64_t key = GetUint32(&bytes[kInboundBytes]);
  const auto end = static_cast<unsigned char>(bytes[kEndAt]);
  const auto beginText = static_cast<unsigned char>(bytes[kBeginTextAt]);
  const char kept = bytes[kInboundKept];
  const std::uint64_t name = named ? GetUint32(&bytes[kNameBytes]) : 0;
  const std::uint64_t sessions = named ? GetUint32(&bytes[kSessions]) : 0;
  const std::uint64_t fixed = texts + begin + key + end + beginText + name + kCheckBytes;
  if (begin > kKeptBeginBytes || (kept != '\0' && kept != '\1') || (kept == '\0' && key != 0) || end > kEndTextBytes ||
      beginText > kBeginTextBytes || sessions > kKeptSessions ||
      (named && bytes[kSourceKind] != '\0' && bytes[kSourceKind] != '\1') ||
      bytes.size() < fixed + sessions * kSessionHead || !ChecksOut(bytes)) {
    return std::nullopt;
  }
  Journal journal = GetFixed(bytes);
  const Hash128 seriesEnd = GetHash(&bytes[kSeriesEnd]);
  if (seriesEnd != Hash128{}) journal.seriesEnd = seriesEnd;
  ReadingState state;
  std::size_t at = texts;
  if (begin > 0) state.beginLine.emplace(bytes.substr(at, begin));
  at += begin;
  if (kept == '\1') state.inboundKey.emplace(bytes.substr(at, key));
  at += key;
  state.lastEndLine.assign(bytes.substr(at, end));
  at += end;
  state.lastBeginLine.assign(bytes.substr(at, beginText));
  at += beginText;
  if (named) {
    journal.log.source =
        LogSource{bytes[kSourceKind] == '\1' ? LogKind::kBinkd : LogKind::kKeldo, std::string(bytes.substr(at, name))};
    at += name;
    const std::size_t body = bytes.size() - kCheckBytes;
    for (std::uint64_t i = 0; i < sessions; ++i) {
      if (body - at < kSessionHead) return std::nullopt;
      const std::uint64_t pid = GetUint64(&bytes[at]);
      const auto node = static_cast<unsigned char>(bytes[at + 8]);
      at += kSessionHead;
      if (body - at < node) return std::nullopt;
      state.sessions.push_back(OpenSession{pid, std::string(bytes.substr(at, node))});
      at += node;
    }
  }
  if (at != bytes.size() - kCheckBytes) return std::nullopt;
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
