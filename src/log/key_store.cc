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

void KeyCache::StartBlock() {
  stamp_ = (stamp_ + 1) & 0xFFF;
  if (stamp_ != 0) return;
  // Once every 4095 blocks the stamps begin again, and the old ones go.
  for (Entry& entry : slots_) entry.mark = 0;
  stamp_ = 1;
}

KeyCache::Entry& KeyCache::Add(KeyStore& store, std::string_view key, Table table, std::size_t slot,
                               std::uint64_t first, std::uint64_t last, std::uint32_t shape) {
  if ((used_ + 1) * 4 > slots_.size() * 3) {
    Grow();
    slot = HashOf(first, last, shape) >> shift_;
    while (slots_[slot].shape != 0) slot = (slot + 1) & (slots_.size() - 1);
  }
  Entry& entry = slots_[slot];
  TrafficKey kept;
  entry.id = store.Intern(TrafficKey{key, HashKey(key)}, table, &kept);
  entry.first = first;
  entry.last = last;
  entry.shape = shape;
  entry.mark = 0;
  if ((shape & 0xFFFF) == kLong) long_[slot] = Long{kept.text.data(), key.size()};
  ++used_;
  return entry;
}

void KeyCache::Grow() {
  // Made whole before anything changes: memory that runs out leaves the
  // cache as it was.
  std::vector<Entry> slots(std::max<std::size_t>(1024, slots_.size() * 2));
  std::vector<Long> longs(slots.size());
  const int shift = 64 - std::countr_zero(slots.size());
  const std::size_t mask = slots.size() - 1;
  for (std::size_t k = 0; k < slots_.size(); ++k) {
    if (slots_[k].shape == 0) continue;
    std::size_t i = HashOf(slots_[k].first, slots_[k].last, slots_[k].shape) >> shift;
    while (slots[i].shape != 0) i = (i + 1) & mask;
    slots[i] = slots_[k];
    longs[i] = long_[k];
  }
  slots_.swap(slots);
  long_.swap(longs);
  mask_ = mask;
  shift_ = shift;
}

void KeyCache::Trim(std::size_t most) {
  if (used_ <= most) return;
  slots_.assign(2, Entry{});
  long_.assign(2, Long{});
  used_ = 0;
  mask_ = 1;
  shift_ = 63;
}

}  // namespace vantomir
