#include "log/log_prefix.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

namespace vantomir {

namespace {

constexpr std::size_t kPiece = std::size_t{1} << 20;
// Below this the bytes are read and hashed on the calling thread alone.
constexpr std::uint64_t kReadAheadBytes = std::uint64_t{16} << 20;

// Fills `buffer` with `want` bytes from `offset`; fewer at the end of the file.
std::size_t ReadPiece(FileSystem& fs, FileHandle log, std::uint64_t offset, char* buffer, std::size_t want) {
  std::size_t got = 0;
  while (got < want) {
    const std::size_t n = fs.ReadAt(log, offset + got, buffer + got, want - got);
    if (n == 0) break;
    got += n;
  }
  return got;
}

// Bytes [0, bytes) of the log to `take`, piece by piece in order; false when
// the log ends first.
template <typename Take>
bool ReadHere(FileSystem& fs, FileHandle log, std::uint64_t bytes, Take take) {
  const auto buffer = std::make_unique_for_overwrite<char[]>(kPiece);
  for (std::uint64_t at = 0; at < bytes;) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(bytes - at, kPiece));
    const std::size_t got = ReadPiece(fs, log, at, buffer.get(), want);
    if (got > 0) take(std::string_view(buffer.get(), got));
    if (got < want) return false;
    at += got;
  }
  return true;
}

// Waits until `ready()`, spinning: a piece is read or hashed in tens of
// microseconds, less than a sleeping thread takes to wake.
template <typename Ready>
void SpinUntil(Ready ready) {
  while (!ready()) std::this_thread::yield();
}

// The same with threads that read the pieces ahead, each its own: one thread
// copies from the system at half the speed this one hashes.
template <typename Take>
bool ReadAhead(FileSystem& fs, FileHandle log, std::uint64_t bytes, int readers, Take take) {
  struct Slot {
    std::unique_ptr<char[]> data = std::make_unique_for_overwrite<char[]>(kPiece);
    std::size_t size = 0;
    std::exception_ptr failure;
    std::atomic<std::uint64_t> done{0};  // the piece it holds, plus one, once read
  };
  const std::uint64_t pieces = (bytes + kPiece - 1) / kPiece;
  std::vector<Slot> ring(static_cast<std::size_t>(2 * readers + 2));
  std::atomic<std::uint64_t> taken{0};
  std::atomic<bool> stop{false};
  auto read = [&](std::uint64_t first) {
    for (std::uint64_t i = first; i < pieces; i += static_cast<std::uint64_t>(readers)) {
      SpinUntil([&] { return stop.load() || i - taken.load() < ring.size(); });
      if (stop.load()) return;
      Slot& slot = ring[i % ring.size()];
      const std::uint64_t at = i * kPiece;
      try {
        slot.size = ReadPiece(fs, log, at, slot.data.get(),
                              static_cast<std::size_t>(std::min<std::uint64_t>(bytes - at, kPiece)));
      } catch (...) {
        slot.failure = std::current_exception();
      }
      slot.done.store(i + 1);
    }
  };
  std::vector<std::thread> threads;
  try {
    for (int k = 0; k < readers; ++k) threads.emplace_back(read, static_cast<std::uint64_t>(k));
  } catch (const std::system_error&) {
    stop.store(true);
    for (std::thread& thread : threads) thread.join();
    return ReadHere(fs, log, bytes, take);
  }
  bool whole = true;
  std::exception_ptr failure;
  try {
    for (std::uint64_t i = 0; i < pieces && whole; ++i) {
      Slot& slot = ring[i % ring.size()];
      SpinUntil([&] { return slot.done.load() == i + 1; });
      if (slot.failure) std::rethrow_exception(slot.failure);
      const std::uint64_t at = i * kPiece;
      whole = slot.size == std::min<std::uint64_t>(bytes - at, kPiece);
      if (slot.size > 0) take(std::string_view(slot.data.get(), slot.size));
      taken.store(i + 1);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  stop.store(true);
  for (std::thread& thread : threads) thread.join();
  if (failure) std::rethrow_exception(failure);
  return whole;
}

int Readers() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores <= 1 ? 0 : static_cast<int>(std::min(cores - 1, 4u));
}

}  // namespace

PrefixCheck CheckLogPrefix(FileSystem& fs, FileHandle log, std::uint64_t bytes, const Hash128& expected,
                           ContentHash* hash) {
  PrefixCheck check;
  char last = '\0';
  auto take = [&](std::string_view piece) {
    hash->Update(piece);
    last = piece.back();
  };
  const int readers = bytes < kReadAheadBytes ? 0 : Readers();
  const bool whole = readers == 0 ? ReadHere(fs, log, bytes, take) : ReadAhead(fs, log, bytes, readers, take);
  if (!whole) return check;  // the log is shorter now
  check.same = hash->Digest() == expected;
  check.goesOn = fs.SizeHint(log).value_or(0) > bytes;
  check.endsWithCr = last == '\r';
  return check;
}

}  // namespace vantomir
