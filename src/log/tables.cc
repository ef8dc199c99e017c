#include "log/tables.h"

#include "log/arithmetic.h"

namespace vantomir {

std::size_t TableShape::RowsInUse() const {
  double rows = RoundHalfEven(count);
  return rows > 0 ? static_cast<std::size_t>(rows) : 0;
}

std::size_t KeyIndex::Find(std::string_view key) const {
  auto it = rows_.find(key);
  return it == rows_.end() ? 0 : it->second;
}

void KeyIndex::Add(std::string_view key, std::size_t row) { rows_.emplace(std::string(key), row); }

void EchoTable::Resize(std::size_t rows) {
  tag.resize(rows + 1);
  received.resize(rows + 1);
  sent.resize(rows + 1);
  firstDay.resize(rows + 1);
}

void InboundTable::Resize(std::size_t rows) {
  node.resize(rows + 1);
  packetBytes.resize(rows + 1);
  archiveBytes.resize(rows + 1);
  dupes.resize(rows + 1);
  firstDay.resize(rows + 1);
}

void OutboundTable::Resize(std::size_t rows) {
  node.resize(rows + 1);
  packetBytes.resize(rows + 1);
  firstDay.resize(rows + 1);
}

namespace {

// Shared by the three tables: the key column and whatever appends a row.
template <typename Table, typename Keys, typename Append>
std::size_t FindOrAppend(Table& table, Keys& keys, std::string_view key, Append append) {
  std::size_t row = table.index.Find(key);
  if (row == 0) {
    keys.emplace_back(key);
    append();
    row = keys.size() - 1;
    table.index.Add(key, row);
    table.count = static_cast<float>(row);
  }
  table.currentRow = row;
  return row;
}

}  // namespace

std::size_t FindOrAdd(EchoTable& t, std::string_view key) {
  return FindOrAppend(t, t.tag, key, [&] {
    t.received.push_back(0);
    t.sent.push_back(0);
    t.firstDay.push_back(0);
  });
}

std::size_t FindOrAdd(InboundTable& t, std::string_view key) {
  return FindOrAppend(t, t.node, key, [&] {
    t.packetBytes.push_back(0);
    t.archiveBytes.push_back(0);
    t.dupes.push_back(0);
    t.firstDay.push_back(0);
  });
}

std::size_t FindOrAdd(OutboundTable& t, std::string_view key) {
  return FindOrAppend(t, t.node, key, [&] {
    t.packetBytes.push_back(0);
    t.firstDay.push_back(0);
  });
}

}  // namespace vantomir
