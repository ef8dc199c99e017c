#include "log/key_store.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace vantomir {

namespace {

std::size_t Home(const TrafficKey& key, Table table, std::size_t mask) {
  return (key.hash + static_cast<std::uint64_t>(table) * 0x9E3779B97F4A7C15ull) & mask;
}

// The slot that holds `key` of `table`, or the free slot where it would go.
template <typename Entries>
std::size_t Probe(const std::vector<std::uint32_t>& slots, const Entries& entries, const TrafficKey& key, Table table) {
  const std::size_t mask = slots.size() - 1;
  for (std::size_t i = Home(key, table, mask);; i = (i + 1) & mask) {
    if (slots[i] == 0) return i;
    const auto& entry = entries[slots[i] - 1];
    if (entry.table == table && entry.key().hash == key.hash && entry.key().text == key.text) return i;
  }
}

// Makes room for one more entry, keeping the slots at most half full.
template <typename Entries>
void Grow(std::vector<std::uint32_t>& slots, const Entries& entries) {
  if ((entries.size() + 1) * 2 <= slots.size()) return;
  slots.assign(slots.empty() ? 64 : slots.size() * 2, 0);
  const std::size_t mask = slots.size() - 1;
  for (std::size_t k = 0; k < entries.size(); ++k) {
    std::size_t i = Home(entries[k].key(), entries[k].table, mask);
    while (slots[i] != 0) i = (i + 1) & mask;
    slots[i] = static_cast<std::uint32_t>(k + 1);
  }
}

}  // namespace

std::uint32_t KeyStore::Intern(const TrafficKey& key, Table table, TrafficKey* kept) {
  // The high bits pick the shard; the low ones place the key within it.
  const auto shard = static_cast<std::uint32_t>(key.hash >> 58) % kShards;
  Shard& s = shards_[shard];
  std::lock_guard<std::mutex> lock(s.mutex);
  Grow(s.slots, s.entries);
  const std::size_t slot = Probe(s.slots, s.entries, key, table);
  if (s.slots[slot] == 0) {
    s.entries.push_back(Entry{std::string(key.text), key.hash, table});
    s.slots[slot] = static_cast<std::uint32_t>(s.entries.size());
  }
  const std::uint32_t index = s.slots[slot] - 1;
  *kept = s.entries[index].key();
  return index * kShards + shard;
}

TrafficKey KeyStore::Get(std::uint32_t id, Table* table) {
  Shard& s = shards_[id % kShards];
  std::lock_guard<std::mutex> lock(s.mutex);
  const Entry& entry = s.entries[id / kShards];
  *table = entry.table;
  return entry.key();
}

namespace {

std::uint64_t Load8(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}
std::uint32_t Load4(const char* p) {
  std::uint32_t w;
  std::memcpy(&w, p, 4);
  return w;
}

// A key's bytes as KeyCache::Entry holds them, each byte read once or
// twice and none past the key.
void Words(std::string_view key, std::uint64_t* first, std::uint64_t* last) {
  const char* p = key.data();
  const std::size_t n = key.size();
  if (n >= 8) {
    *first = Load8(p);
    *last = Load8(p + n - 8);
  } else if (n >= 4) {
    *first = Load4(p) | static_cast<std::uint64_t>(Load4(p + n - 4)) << 32;
    *last = 0;
  } else {
    *first = n == 0 ? 0
                    : static_cast<unsigned char>(p[0]) |
                          static_cast<std::uint64_t>(static_cast<unsigned char>(p[n / 2])) << 8 |
                          static_cast<std::uint64_t>(static_cast<unsigned char>(p[n - 1])) << 16;
    *last = 0;
  }
}

}  // namespace

void KeyCache::StartBlock() {
  stamp_ = (stamp_ + 1) & 0xFFF;
  if (stamp_ != 0) return;
  // Once every 4095 blocks the stamps begin again, and the old ones go.
  for (Entry& entry : slots_) entry.mark = 0;
  stamp_ = 1;
}

KeyCache::Entry& KeyCache::Find(KeyStore& store, std::string_view key, Table table) {
  if ((used_ + 1) * 4 > slots_.size() * 3) Grow();
  const std::size_t mask = slots_.size() - 1;
  const std::size_t n = key.size();
  const bool isLong = n > kHead;
  const std::uint32_t shape =
      static_cast<std::uint32_t>(isLong ? kLong : n) | static_cast<std::uint32_t>(table) << 16 | kUsed;
  std::uint64_t first;
  std::uint64_t last;
  Words(key, &first, &last);
  for (std::size_t i = HashOf(first, last, shape) >> shift_;; i = (i + 1) & mask) {
    Entry& entry = slots_[i];
    if (entry.shape == 0) {
      TrafficKey kept;
      entry.id = store.Intern(TrafficKey{key, HashKey(key)}, table, &kept);
      entry.first = first;
      entry.last = last;
      entry.shape = shape;
      entry.mark = 0;
      if (isLong) long_[i] = Long{kept.text.data(), n};
      ++used_;
      return entry;
    }
    if (entry.first == first && entry.last == last && entry.shape == shape &&
        (!isLong || (long_[i].size == n && std::memcmp(long_[i].text, key.data(), n) == 0))) {
      return entry;
    }
  }
}

void KeyCache::Grow() {
  std::vector<Entry> old;
  std::vector<Long> oldLong;
  old.swap(slots_);
  oldLong.swap(long_);
  slots_.resize(old.empty() ? 1024 : old.size() * 2);
  long_.resize(slots_.size());
  shift_ = 64 - std::countr_zero(slots_.size());
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t k = 0; k < old.size(); ++k) {
    if (old[k].shape == 0) continue;
    std::size_t i = HashOf(old[k].first, old[k].last, old[k].shape) >> shift_;
    while (slots_[i].shape != 0) i = (i + 1) & mask;
    slots_[i] = old[k];
    long_[i] = oldLong[k];
  }
}

void KeyCache::Trim(std::size_t most) {
  if (used_ <= most) return;
  slots_.clear();
  long_.clear();
  used_ = 0;
  shift_ = 64;
}

}  // namespace vantomir
