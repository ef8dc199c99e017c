#include "report/table_sort.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "log/arithmetic.h"

namespace vantomir {

namespace {

// The rows an exchange pass reaches: 1 to (count - 1 rounded) + 1, bounded
// by the rows the table holds.
std::size_t SortedRows(const TableShape& shape, std::size_t held) {
  double last = RoundHalfEven(static_cast<double>(shape.count) - 1.0);
  if (last < 1) return 0;
  return std::min(held, static_cast<std::size_t>(last) + 1);
}

// The new order of rows 1 to n, by key; std::string compares bytes as
// unsigned values and puts a prefix first.
std::vector<std::size_t> Order(const std::vector<std::string>& keys, std::size_t n) {
  // The first eight bytes as one big-endian number decide most comparisons
  // without touching the keys; equal prefixes fall back to the whole keys.
  struct Entry {
    std::uint64_t prefix;
    std::size_t row;
  };
  std::vector<Entry> entries(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::string& key = keys[i + 1];
    std::uint64_t prefix = 0;
    for (std::size_t b = 0; b < 8; ++b) {
      prefix = (prefix << 8) | (b < key.size() ? static_cast<unsigned char>(key[b]) : 0u);
    }
    entries[i] = Entry{prefix, i + 1};
  }
  std::stable_sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    return keys[a.row] < keys[b.row];
  });
  std::vector<std::size_t> order(n);
  for (std::size_t i = 0; i < n; ++i) order[i] = entries[i].row;
  return order;
}

template <typename Column>
void Permute(Column& column, const std::vector<std::size_t>& order) {
  Column moved(column.size());
  moved[0] = std::move(column[0]);
  for (std::size_t i = 0; i < order.size(); ++i) moved[i + 1] = std::move(column[order[i]]);
  for (std::size_t i = order.size() + 1; i < column.size(); ++i) moved[i] = std::move(column[i]);
  column.swap(moved);
}

}  // namespace

void SortEchoTable(EchoTable& t) {
  std::size_t n = SortedRows(t, t.Size());
  if (n < 2) return;
  auto order = Order(t.tag, n);
  Permute(t.tag, order);
  Permute(t.received, order);
  Permute(t.sent, order);
  Permute(t.firstDay, order);
}

void SortInboundTable(InboundTable& t) {
  std::size_t n = SortedRows(t, t.Size());
  if (n < 2) return;
  auto order = Order(t.node, n);
  Permute(t.node, order);
  Permute(t.packetBytes, order);
  Permute(t.archiveBytes, order);
  Permute(t.dupes, order);
  Permute(t.firstDay, order);
}

void SortOutboundTable(OutboundTable& t) {
  std::size_t n = SortedRows(t, t.Size());
  if (n < 2) return;
  auto order = Order(t.node, n);
  Permute(t.node, order);
  Permute(t.packetBytes, order);
  Permute(t.firstDay, order);
}

}  // namespace vantomir
