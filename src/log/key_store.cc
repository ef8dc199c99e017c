#include "log/key_store.h"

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

std::uint32_t KeyCache::IdOf(KeyStore& store, const TrafficKey& key, Table table) {
  Grow(slots_, entries_);
  const std::size_t slot = Probe(slots_, entries_, key, table);
  if (slots_[slot] == 0) {
    TrafficKey kept;
    const std::uint32_t id = store.Intern(key, table, &kept);
    entries_.push_back(Entry{kept, table, id});
    slots_[slot] = static_cast<std::uint32_t>(entries_.size());
  }
  return entries_[slots_[slot] - 1].id;
}

}  // namespace vantomir
