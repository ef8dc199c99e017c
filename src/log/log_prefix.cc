#include "log/log_prefix.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

#include "log/log_reader.h"
#include "platform/read_ahead.h"

namespace vantomir {

namespace {

constexpr std::size_t kPiece = std::size_t{1} << 20;
// Below this the bytes are read and hashed on the calling thread alone.
constexpr std::uint64_t kReadAheadBytes = std::uint64_t{16} << 20;
// The hash on the calling thread is the slower part: a few threads that
// read keep it busy, with room for two pieces each so that they seldom wait.
constexpr int kReaders = 4;

}  // namespace

PrefixCheck CheckLogPrefix(const File& log, std::uint64_t bytes, const Hash128& expected, ContentHash* hash) {
  PrefixCheck check;
  const std::uint64_t pieces = (bytes + kPiece - 1) / kPiece;
  auto want = [&](std::uint64_t piece) {
    return static_cast<std::size_t>(std::min<std::uint64_t>(bytes - piece * kPiece, kPiece));
  };
  struct Piece {
    std::unique_ptr<char[]> data;
    std::size_t size = 0;
  };
  const int threads = bytes < kReadAheadBytes ? 0 : std::min(DefaultReaderThreads(), kReaders);
  std::vector<Piece> ring(2 * static_cast<std::size_t>(threads) + 2);
  bool whole = true;
  char last = '\0';
  if (pieces > 0) {
    ReadAhead ahead(
        threads, ring.size(),
        [&](std::uint64_t index, std::size_t slot, int) {
          Piece& piece = ring[slot];
          if (!piece.data) piece.data = std::make_unique_for_overwrite<char[]>(kPiece);
          piece.size = log.ReadFullAt(index * kPiece, piece.data.get(), want(index));
          return piece.size == want(index) && index + 1 < pieces;
        },
        [&](std::uint64_t, std::size_t slot) {
          hash->Update(std::string_view(ring[slot].data.get(), ring[slot].size));
        });
    for (std::uint64_t index = 0; whole; ++index) {
      const std::optional<std::size_t> slot = ahead.Next();
      if (!slot) break;
      const Piece& piece = ring[*slot];
      if (piece.size > 0) last = piece.data[piece.size - 1];
      whole = piece.size == want(index);
    }
  }
  if (!whole) return check;  // the log is shorter now
  check.same = hash->Digest() == expected;
  check.goesOn = log.SizeHint().value_or(0) > bytes;
  check.endsWithCr = last == '\r';
  return check;
}

std::vector<std::optional<Hash128>> PrefixHashes(const File& log, const std::vector<std::uint64_t>& lengths) {
  std::vector<std::optional<Hash128>> hashes(lengths.size());
  if (lengths.empty()) return hashes;
  ContentHash hash;
  std::unique_ptr<char[]> piece = std::make_unique_for_overwrite<char[]>(kPiece);
  std::uint64_t at = 0;
  std::size_t next = 0;
  while (next < lengths.size()) {
    // Up to the next length, a piece at a time.
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(lengths[next] - at, kPiece));
    const std::size_t got = log.ReadFullAt(at, piece.get(), want);
    hash.Update(std::string_view(piece.get(), got));
    at += got;
    if (got < want) break;  // the log is shorter now
    for (; next < lengths.size() && lengths[next] == at; ++next) hashes[next] = hash.Digest();
  }
  return hashes;
}

}  // namespace vantomir
