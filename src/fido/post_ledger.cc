#include "fido/post_ledger.h"

#include <algorithm>

#include "platform/replacement.h"

namespace vantomir {

namespace {

constexpr std::string_view kMagic = "VNTMPST1";
constexpr std::size_t kHeaderBytes = 32;
constexpr std::size_t kEntryBytes = 128;
constexpr std::size_t kCheckBytes = 16;
constexpr std::size_t kAreaBytes = 76;

void PutNumber(std::string* out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out->push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::uint64_t NumberAt(std::string_view bytes, std::size_t at, int size) {
  std::uint64_t value = 0;
  for (int i = size; i-- > 0;) value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return value;
}

void PutHash(std::string* out, const Hash128& hash) {
  PutNumber(out, hash.low, 8);
  PutNumber(out, hash.high, 8);
}

Hash128 HashAt(std::string_view bytes, std::size_t at) { return {NumberAt(bytes, at, 8), NumberAt(bytes, at + 8, 8)}; }

// The last 16 bytes of a header or an entry check all the bytes before them.
void PutCheck(std::string* out, std::size_t start) { PutHash(out, HashOf(std::string_view(*out).substr(start))); }

bool Checked(std::string_view piece) {
  const std::size_t body = piece.size() - kCheckBytes;
  return HashOf(piece.substr(0, body)) == HashAt(piece, body);
}

}  // namespace

std::string EncodePostLedger(const std::vector<PostEntry>& entries) {
  std::string out;
  out.reserve(kHeaderBytes + entries.size() * kEntryBytes);
  out.append(kMagic);
  PutNumber(&out, kHeaderBytes, 2);
  PutNumber(&out, kEntryBytes, 2);
  PutNumber(&out, entries.size(), 4);
  PutCheck(&out, 0);
  for (const PostEntry& entry : entries) {
    const std::size_t start = out.size();
    PutNumber(&out, static_cast<std::uint64_t>(entry.postedAt), 8);
    PutNumber(&out, entry.firstSerial, 8);
    PutNumber(&out, entry.serials, 4);
    PutHash(&out, entry.textHash);
    // A tag is at most 74 bytes: at least two zeros follow it.
    out.append(std::string_view(entry.area).substr(0, kAreaBytes - 1));
    out.append(start + kEntryBytes - kCheckBytes - out.size(), '\0');
    PutCheck(&out, start);
  }
  return out;
}

PostLedger DecodePostLedger(std::string_view bytes) {
  PostLedger ledger;
  if (bytes.empty()) return ledger;
  const bool headerSound = bytes.size() >= kHeaderBytes && bytes.substr(0, kMagic.size()) == kMagic;
  const std::size_t headerBytes = headerSound ? NumberAt(bytes, 8, 2) : 0;
  const std::size_t entryBytes = headerSound ? NumberAt(bytes, 10, 2) : 0;
  if (!headerSound || headerBytes < kHeaderBytes || entryBytes < kEntryBytes || bytes.size() < headerBytes ||
      !Checked(bytes.substr(0, headerBytes))) {
    ledger.headerLost = true;
    return ledger;
  }
  const std::uint64_t count = NumberAt(bytes, 12, 4);
  std::string_view rest = bytes.substr(headerBytes);
  for (std::uint64_t i = 0; i < count; ++i) {
    if (rest.size() < entryBytes) {
      // The file ends before the entries the header counts.
      ledger.lostEntries += static_cast<std::size_t>(count - i);
      return ledger;
    }
    const std::string_view piece = rest.substr(0, entryBytes);
    rest.remove_prefix(entryBytes);
    if (!Checked(piece)) {
      ++ledger.lostEntries;
      continue;
    }
    PostEntry entry;
    entry.postedAt = static_cast<std::int64_t>(NumberAt(piece, 0, 8));
    entry.firstSerial = NumberAt(piece, 8, 8);
    entry.serials = static_cast<std::uint32_t>(NumberAt(piece, 16, 4));
    entry.textHash = HashAt(piece, 20);
    const std::string_view area = piece.substr(36, kAreaBytes);
    entry.area.assign(area.substr(0, std::min(area.find('\0'), area.size())));
    ledger.entries.push_back(std::move(entry));
  }
  // Bytes past the last entry: a damaged stretch, counted as one entry.
  if (!rest.empty()) ++ledger.lostEntries;
  return ledger;
}

PostLedger ReadPostLedger(FileSystem& fs) {
  std::string bytes;
  if (!ReadFileIfPresent(fs, kPostLedgerName, &bytes)) return {};
  return DecodePostLedger(bytes);
}

void WritePostLedger(FileSystem& fs, const std::vector<PostEntry>& entries, const char* model) {
  Replacement out(fs, kPostLedgerName, EncodePostLedger(entries), model);
  out.Sync();
  out.Commit();
  fs.SyncDirectory();
}

std::string PostLedgerDamageLine(const PostLedger& ledger) {
  const std::string damaged = std::string(kPostLedgerName) + " is damaged: ";
  if (ledger.headerLost) return damaged + "the posts it held are lost";
  if (ledger.lostEntries == 0) return {};
  return damaged + (ledger.lostEntries == 1 ? "1 post of the ledger is lost"
                                            : std::to_string(ledger.lostEntries) + " posts of the ledger are lost");
}

}  // namespace vantomir
