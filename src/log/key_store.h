// The tags and nodes named by the traffic lines of a log, each with a number
// that stays the same for the whole log. The threads that read lines share
// the store; the thread that tallies them keeps a row per number and so
// looks each key up in its table once, not once per line.
#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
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
// lock only for keys new to it. An entry is 32 bytes and holds a short key's
// bytes, so that a log's keys are found in a table that stays in the cache
// beside the blocks streaming through it. The cache places keys by a hash of
// its own, made from the two words it compares, so that a key met before
// costs no HashKey.
class KeyCache {
 public:
  static constexpr std::size_t kHead = 16;
  // A key's place in a block: a block has far fewer keys.
  static constexpr std::uint32_t kPlaces = 1u << 20;

  struct alignas(32) Entry {
    // The key's first eight bytes and its last eight (overlapping for a key
    // of fewer than 16), zero-filled for a key of fewer than 8.
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    std::uint32_t id = 0;
    std::uint32_t mark = 0;  // the block that last named the key, and the key's place there
    // 0 for a free slot; else the key's size (kLong: longer than kHead, see
    // long_), its table and kUsed, compared as one word.
    std::uint32_t shape = 0;
  };

  // Starts a block: every key's place is forgotten.
  void StartBlock();
  // The entry of `key` in `table`, made when new. It stays in place until
  // the next call.
  // Inline: it runs for every traffic line; a key new to it goes to Add.
  Entry& Find(KeyStore& store, std::string_view key, Table table) {
    const std::size_t n = key.size();
    const bool isLong = n > kHead;
    const std::uint32_t shape =
        static_cast<std::uint32_t>(isLong ? kLong : n) | static_cast<std::uint32_t>(table) << 16 | kUsed;
    std::uint64_t first;
    std::uint64_t last;
    Words(key, &first, &last);
    for (std::size_t i = HashOf(first, last, shape) >> shift_;; i = (i + 1) & mask_) {
      Entry& entry = slots_[i];
      if (entry.first == first && entry.last == last && entry.shape == shape &&
          (!isLong || (long_[i].size == n && std::memcmp(long_[i].text, key.data(), n) == 0))) {
        return entry;
      }
      if (entry.shape == 0) return Add(store, key, table, i, first, last, shape);
    }
  }
  // The key's place in this block, if it was given one.
  bool Placed(const Entry& entry, std::uint32_t* place) const {
    *place = entry.mark & (kPlaces - 1);
    return entry.mark >> 20 == stamp_;
  }
  void Place(Entry& entry, std::uint32_t place) const { entry.mark = stamp_ << 20 | place; }
  // Forgets every key once more than `most` are held, so that a log of very
  // many keys does not keep a copy of them all on every thread.
  void Trim(std::size_t most);

 private:
  static constexpr std::uint32_t kLong = 0xFFFF;
  static constexpr std::uint32_t kUsed = 1u << 24;
  static std::uint64_t HashOf(std::uint64_t first, std::uint64_t last, std::uint32_t shape) {
    return ((first ^ shape) * 0x9E3779B97F4A7C15ull) ^ (last * 0xC2B2AE3D27D4EB4Full);
  }
  struct Long {
    const char* text = nullptr;  // the store's copy
    std::size_t size = 0;
  };

  // A key's bytes as an Entry holds them, each byte read once or twice and
  // none past the key.
  static void Words(std::string_view key, std::uint64_t* first, std::uint64_t* last) {
    const char* p = key.data();
    const std::size_t n = key.size();
    if (n >= 8) {
      std::memcpy(first, p, 8);
      std::memcpy(last, p + n - 8, 8);
      return;
    }
    *last = 0;
    if (n >= 4) {
      std::uint32_t a;
      std::uint32_t b;
      std::memcpy(&a, p, 4);
      std::memcpy(&b, p + n - 4, 4);
      *first = a | static_cast<std::uint64_t>(b) << 32;
      return;
    }
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    *first = n == 0 ? 0 : u[0] | std::uint64_t{u[n / 2]} << 8 | std::uint64_t{u[n - 1]} << 16;
  }
  // Makes the entry of a key new to the cache in the free slot `slot`.
  Entry& Add(KeyStore& store, std::string_view key, Table table, std::size_t slot, std::uint64_t first,
             std::uint64_t last, std::uint32_t shape);
  void Grow();

  // Open addressing, at most three quarters full once a key is added; never
  // empty, so that a search needs no test for it.
  std::vector<Entry> slots_ = std::vector<Entry>(2);
  std::vector<Long> long_ = std::vector<Long>(2);  // beside each slot, for a long key
  std::size_t used_ = 0;
  std::size_t mask_ = 1;
  int shift_ = 63;           // 64 less the bits of a slot's number
  std::uint32_t stamp_ = 0;  // 12 bits, never 0 in a block
};

}  // namespace vantomir
