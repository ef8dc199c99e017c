#include "tables/tables.h"

#include <cstring>
#include <tuple>

#include "base/arithmetic.h"

namespace vantomir {

std::size_t TableShape::RowsInUse() const {
  double rows = RoundHalfEven(count);
  return rows > 0 ? static_cast<std::size_t>(rows) : 0;
}

std::size_t KeyIndex::Find(std::string_view key, std::uint64_t hash, const std::vector<std::string>& keys) const {
  if (slots_.empty()) return 0;
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.row == 0) return 0;
    if (slot.hash == hash && keys[slot.row] == key) return slot.row;
  }
}

void KeyIndex::Add(std::uint64_t hash, std::size_t row) {
  if ((used_ + 1) * 2 > slots_.size()) Grow();
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = hash & mask;
  while (slots_[i].row != 0) i = (i + 1) & mask;
  slots_[i] = Slot{hash, row};
  ++used_;
}

void KeyIndex::Grow() {
  std::vector<Slot> old;
  old.swap(slots_);
  slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{});
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.row == 0) continue;
    std::size_t i = slot.hash & mask;
    while (slots_[i].row != 0) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

namespace {

// Shared by the three tables: a new key gets a row with every value 0.
template <typename TableType>
std::size_t FindOrAppend(TableType& table, std::string_view key, std::uint64_t hash) {
  std::vector<std::string>& keys = table.Keys();
  std::size_t row = table.index.Find(key, hash, keys);
  if (row == 0) {
    std::apply(
        [&](auto& keyColumn, auto&... values) {
          keyColumn.emplace_back(key);
          (values.emplace_back(), ...);
        },
        table.Columns());
    row = keys.size() - 1;
    table.index.Add(hash, row);
    table.count = static_cast<float>(row);
  }
  table.currentRow = row;
  return row;
}

}  // namespace

std::size_t FindOrAdd(EchoTable& t, std::string_view key) { return FindOrAppend(t, key, HashKey(key)); }
std::size_t FindOrAdd(InboundTable& t, std::string_view key) { return FindOrAppend(t, key, HashKey(key)); }
std::size_t FindOrAdd(OutboundTable& t, std::string_view key) { return FindOrAppend(t, key, HashKey(key)); }
std::size_t FindOrAdd(EchoTable& t, std::string_view key, std::uint64_t hash) { return FindOrAppend(t, key, hash); }
std::size_t FindOrAdd(InboundTable& t, std::string_view key, std::uint64_t hash) { return FindOrAppend(t, key, hash); }
std::size_t FindOrAdd(OutboundTable& t, std::string_view key, std::uint64_t hash) { return FindOrAppend(t, key, hash); }

}  // namespace vantomir
