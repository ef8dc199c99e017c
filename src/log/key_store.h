// The tags and nodes named by the traffic lines of a log, each with a number
// that stays the same for the whole log. The threads that read lines share
// the store; the thread that tallies them keeps a row per number and so
// looks each key up in its table once, not once per line.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "log/traffic_lines.h"

namespace vantomir {

class KeyStore {
 public:
  // The number of `key` in table `table` (see TableOf), added when new, and
  // the store's copy of the key, valid as long as the store is.
  std::uint32_t Intern(const TrafficKey& key, Table table, TrafficKey* kept);
  // The key of a number, and its table.
  TrafficKey Get(std::uint32_t id, Table* table);

 private:
  struct Entry {
    std::string text;
    std::uint64_t hash;
    Table table;
    TrafficKey key() const { return TrafficKey{text, hash}; }
  };
  // Keys are spread over shards by hash, so that threads meeting new keys
  // at the same time seldom wait for each other.
  struct Shard {
    std::mutex mutex;
    std::deque<Entry> entries;         // never moved once added
    std::vector<std::uint32_t> slots;  // open addressing: entry + 1, 0 free
  };
  static constexpr std::uint32_t kShards = 64;

  Shard shards_[kShards];
};

// One thread's memory of the keys it has met, so that it takes the store's
// lock only for keys new to it. Each entry holds a key's first bytes, so that
// finding a short key reads one cache line.
class KeyCache {
 public:
  static constexpr std::size_t kHead = 24;

  struct alignas(64) Entry {
    std::uint64_t hash = 0;
    const char* text = nullptr;  // the store's copy; none in a free entry
    std::uint32_t size = 0;
    std::uint32_t id = 0;
    // Free for the caller: the block that last named the key, and its place there.
    std::uint64_t block = 0;
    std::uint32_t place = 0;
    Table table = Table::kEcho;
    char head[kHead] = {};
    TrafficKey kept() const { return TrafficKey{std::string_view(text, size), hash}; }
  };

  // The entry of `key` in `table`, made (with `block` 0) when new. It stays
  // in place until the next call.
  Entry& Find(KeyStore& store, const TrafficKey& key, Table table);
  // Forgets every key once more than `most` are held, so that a log of very
  // many keys does not keep a copy of them all on every thread.
  void Trim(std::size_t most);

 private:
  void Grow();

  std::vector<Entry> slots_;  // open addressing, at most half full
  std::size_t used_ = 0;
};

}  // namespace vantomir
