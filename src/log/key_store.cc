#include "log/key_store.h"

#include <algorithm>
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

// Whether the n bytes at a and b agree, n at most KeyCache::kHead, reading
// no byte of b past them.
bool SameShort(const char* a, const char* b, std::size_t n) {
  if (n >= 8) {
    for (std::size_t i = 0; i + 8 < n; i += 8) {
      if (Load8(a + i) != Load8(b + i)) return false;
    }
    return Load8(a + n - 8) == Load8(b + n - 8);
  }
  if (n >= 4) return Load4(a) == Load4(b) && Load4(a + n - 4) == Load4(b + n - 4);
  return n == 0 || (a[0] == b[0] && a[n / 2] == b[n / 2] && a[n - 1] == b[n - 1]);
}

}  // namespace

void KeyCache::StartBlock() {
  stamp_ = (stamp_ + 1) & 0xFFF;
  if (stamp_ != 0) return;
  // Once every 4095 blocks the stamps begin again, and the old ones go.
  for (Entry& entry : slots_) entry.mark = 0;
  stamp_ = 1;
}

KeyCache::Entry& KeyCache::Find(KeyStore& store, const TrafficKey& key, Table table) {
  if ((used_ + 1) * 4 > slots_.size() * 3) Grow();
  const std::size_t mask = slots_.size() - 1;
  const std::size_t n = key.text.size();
  const bool isLong = n > kHead;
  const auto size = static_cast<std::uint16_t>(isLong ? kLong : n);
  for (std::size_t i = HomeOf(key.hash, table, mask);; i = (i + 1) & mask) {
    Entry& entry = slots_[i];
    if (!entry.used) {
      TrafficKey kept;
      entry.id = store.Intern(key, table, &kept);
      entry.hash = key.hash;
      entry.size = size;
      entry.table = table;
      entry.used = true;
      entry.mark = 0;
      std::memcpy(entry.head, key.text.data(), std::min(n, kHead));
      if (isLong) long_[i] = Long{kept.text.data(), n};
      ++used_;
      return entry;
    }
    if (entry.hash == key.hash && entry.size == size && entry.table == table &&
        (isLong ? long_[i].size == n && std::memcmp(long_[i].text, key.text.data(), n) == 0
                : SameShort(entry.head, key.text.data(), n))) {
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
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t k = 0; k < old.size(); ++k) {
    if (!old[k].used) continue;
    std::size_t i = HomeOf(old[k].hash, old[k].table, mask);
    while (slots_[i].used) i = (i + 1) & mask;
    slots_[i] = old[k];
    long_[i] = oldLong[k];
  }
}

void KeyCache::Trim(std::size_t most) {
  if (used_ <= most) return;
  slots_.clear();
  long_.clear();
  used_ = 0;
}

}  // namespace vantomir
