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
// lock only for keys new to it.
class KeyCache {
 public:
  std::uint32_t IdOf(KeyStore& store, const TrafficKey& key, Table table);

 private:
  struct Entry {
    TrafficKey kept;  // the text is the store's copy
    Table table = Table::kEcho;
    std::uint32_t id = 0;
    TrafficKey key() const { return kept; }
  };

  std::vector<Entry> entries_;
  std::vector<std::uint32_t> slots_;  // open addressing: entry + 1, 0 free
};

}  // namespace vantomir
