#include "history/journal.h"

#include <algorithm>
#include <utility>

namespace vantomir {

namespace {

constexpr std::string_view kMagic = "VNTMJNL3";
constexpr std::string_view kSecondMagic = "VNTMJNL2";
constexpr std::string_view kFirstMagic = "VNTMJNL1";
constexpr std::size_t kFirstLength = 80;
constexpr std::size_t kLogBytes = 8, kLogHash = 16, kLineEnds = 32, kHistoryHash = 40, kSeriesBytes = 56;
constexpr std::size_t kSeriesEnd = 64, kSeriesEndAt = 80, kLedgerCount = 88, kRecord = 92, kCheckBytes = 16;
constexpr std::size_t kLedgerEntry = 32;
// A "VNTMJNL2" journal's texts.
constexpr std::size_t kSecondTexts = 73;
// The ReadingRecord's fixed part, and the merged log's fields before it.
constexpr std::size_t kRecordHead = 19, kLogHead = 32;

void PutUint64(char* at, std::uint64_t value) { record_bytes::PutLittle(at, value); }
std::uint64_t GetUint64(const char* at) { return record_bytes::GetLittle<std::uint64_t>(at); }
std::uint32_t GetUint32(const char* at) { return record_bytes::GetLittle<std::uint32_t>(at); }
std::uint16_t GetUint16(const char* at) { return record_bytes::GetLittle<std::uint16_t>(at); }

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

// The reading's state and the log's source, appended to `out`.
void PutReadingRecord(const MergedLog& log, std::string* out) {
  const ReadingState state = log.state.value_or(ReadingState{});
  const std::string_view name = std::string_view(log.source.name).substr(0, 0xFFFF);
  const std::string_view begin =
      state.beginLine ? std::string_view(*state.beginLine).substr(0, kKeptBeginBytes) : std::string_view();
  const bool inbound = state.inboundKey && state.inboundKey->size() <= kKeptInboundKeyBytes;
  const std::string_view key = inbound ? std::string_view(*state.inboundKey) : std::string_view();
  const std::string_view end = std::string_view(state.lastEndLine).substr(0, kEndTextBytes);
  const std::string_view beginText = std::string_view(state.lastBeginLine).substr(0, kBeginTextBytes);
  const std::size_t sessions = std::min(state.sessions.size(), kKeptSessions);
  char head[kRecordHead];
  head[0] = log.state ? '\1' : '\0';
  head[1] = static_cast<char>(log.source.kind);
  record_bytes::PutLittle(&head[2], static_cast<std::uint16_t>(name.size()));
  record_bytes::PutLittle(&head[4], static_cast<std::uint32_t>(begin.size()));
  head[8] = inbound ? '\1' : '\0';
  record_bytes::PutLittle(&head[9], static_cast<std::uint32_t>(key.size()));
  head[13] = static_cast<char>(end.size());
  head[14] = static_cast<char>(beginText.size());
  record_bytes::PutLittle(&head[15], static_cast<std::uint32_t>(sessions));
  out->append(head, sizeof head);
  for (std::string_view text : {name, begin, key, end, beginText}) out->append(text);
  for (std::size_t i = 0; i < sessions; ++i) {
    const OpenSession& session = state.sessions[i];
    const std::string_view node = std::string_view(session.node).substr(0, kKeptNodeBytes);
    char pid[9];
    PutUint64(pid, session.pid);
    pid[8] = static_cast<char>(node.size());
    out->append(pid, sizeof pid);
    out->append(node);
  }
}

// The record at the start of `bytes` into `log`; the bytes it took, or
// nullopt when it is not sound.
std::optional<std::size_t> GetReadingRecord(std::string_view bytes, MergedLog* log) {
  if (bytes.size() < kRecordHead) return std::nullopt;
  const char stateKept = bytes[0];
  const auto kind = static_cast<unsigned char>(bytes[1]);
  const std::size_t name = GetUint16(&bytes[2]);
  const std::size_t begin = GetUint32(&bytes[4]);
  const char inbound = bytes[8];
  const std::size_t key = GetUint32(&bytes[9]);
  const auto end = static_cast<unsigned char>(bytes[13]);
  const auto beginText = static_cast<unsigned char>(bytes[14]);
  const std::size_t sessions = GetUint32(&bytes[15]);
  if ((stateKept != '\0' && stateKept != '\1') || kind > static_cast<unsigned char>(LogKind::kBinkd) ||
      begin > kKeptBeginBytes || (inbound != '\0' && inbound != '\1') || (inbound == '\0' && key != 0) ||
      end > kEndTextBytes || beginText > kBeginTextBytes || sessions > kKeptSessions) {
    return std::nullopt;
  }
  std::size_t at = kRecordHead;
  auto take = [&](std::size_t n) -> std::optional<std::string_view> {
    if (bytes.size() - at < n) return std::nullopt;
    const std::string_view text = bytes.substr(at, n);
    at += n;
    return text;
  };
  const std::optional<std::string_view> texts[] = {take(name), take(begin), take(key), take(end), take(beginText)};
  for (const std::optional<std::string_view>& text : texts) {
    if (!text) return std::nullopt;
  }
  log->source = LogSource{static_cast<LogKind>(kind), std::string(*texts[0])};
  ReadingState state;
  if (begin > 0) state.beginLine.emplace(*texts[1]);
  if (inbound == '\1') state.inboundKey.emplace(*texts[2]);
  state.lastEndLine.assign(*texts[3]);
  state.lastBeginLine.assign(*texts[4]);
  for (std::size_t i = 0; i < sessions; ++i) {
    const std::optional<std::string_view> pid = take(9);
    if (!pid) return std::nullopt;
    const std::optional<std::string_view> node = take(static_cast<unsigned char>((*pid)[8]));
    if (!node) return std::nullopt;
    state.sessions.push_back(OpenSession{GetUint64(pid->data()), std::string(*node)});
  }
  if (stateKept == '\1') log->state = std::move(state);
  return at;
}

}  // namespace

std::string EncodeJournal(const Journal& journal) {
  std::string bytes(kRecord, '\0');
  bytes.replace(0, kMagic.size(), kMagic);
  PutUint64(&bytes[kLogBytes], journal.log.bytes);
  PutHash(&bytes[kLogHash], journal.log.hash);
  PutUint64(&bytes[kLineEnds], journal.log.lineEnds);
  PutHash(&bytes[kHistoryHash], journal.historyHash);
  PutUint64(&bytes[kSeriesBytes], journal.seriesBytes);
  PutHash(&bytes[kSeriesEnd], journal.seriesEnd.value_or(Hash128{}));
  PutUint64(&bytes[kSeriesEndAt], journal.seriesEnd ? journal.seriesEndAt : 0);
  record_bytes::PutLittle(&bytes[kLedgerCount], static_cast<std::uint32_t>(journal.ledger.size()));
  PutReadingRecord(journal.log, &bytes);
  for (const LedgerEntry& entry : journal.ledger) {
    char e[kLedgerEntry];
    PutUint64(e, entry.blockStart);
    PutUint64(e + 8, entry.logBytes);
    PutHash(e + 16, entry.logHash);
    bytes.append(e, sizeof e);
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
  if (bytes.size() < kRecord + kRecordHead + kCheckBytes || bytes.substr(0, kMagic.size()) != kMagic ||
      !ChecksOut(bytes)) {
    return std::nullopt;
  }
  Journal journal = GetFixed(bytes);
  const Hash128 seriesEnd = GetHash(&bytes[kSeriesEnd]);
  if (seriesEnd != Hash128{}) {
    journal.seriesEnd = seriesEnd;
    journal.seriesEndAt = GetUint64(&bytes[kSeriesEndAt]);
  }
  const std::string_view body = bytes.substr(kRecord, bytes.size() - kRecord - kCheckBytes);
  const std::optional<std::size_t> record = GetReadingRecord(body, &journal.log);
  const std::uint64_t entries = GetUint32(&bytes[kLedgerCount]);
  if (!record || body.size() - *record != entries * kLedgerEntry) return std::nullopt;
  for (std::size_t at = *record; at < body.size(); at += kLedgerEntry) {
    journal.ledger.push_back(LedgerEntry{GetUint64(&body[at]), GetUint64(&body[at + 8]), GetHash(&body[at + 16])});
  }
  return journal;
}

std::string EncodeMergedLog(const MergedLog& log) {
  std::string bytes(kLogHead, '\0');
  PutUint64(&bytes[0], log.bytes);
  PutHash(&bytes[8], log.hash);
  PutUint64(&bytes[24], log.lineEnds);
  PutReadingRecord(log, &bytes);
  return bytes;
}

std::optional<MergedLog> DecodeMergedLog(std::string_view bytes) {
  if (bytes.size() < kLogHead) return std::nullopt;
  MergedLog log;
  log.bytes = GetUint64(&bytes[0]);
  log.hash = GetHash(&bytes[8]);
  log.lineEnds = GetUint64(&bytes[24]);
  const std::optional<std::size_t> record = GetReadingRecord(bytes.substr(kLogHead), &log);
  if (!record || kLogHead + *record != bytes.size()) return std::nullopt;
  return log;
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
