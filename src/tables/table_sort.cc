#include "tables/table_sort.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "base/arithmetic.h"

namespace vantomir {

namespace {

// Below this, a comparison sort is quicker than eight passes of counts.
constexpr std::size_t kRadixRows = 512;

}  // namespace

std::size_t RowsToSort(const TableShape& shape, std::size_t held) {
  double last = RoundHalfEven(static_cast<double>(shape.count) - 1.0);
  if (last < 1) return 0;
  return std::min(held, static_cast<std::size_t>(last) + 1);
}

std::vector<std::size_t> KeyOrder(const std::vector<std::string_view>& keys) {
  // The first eight bytes as one big-endian number decide most comparisons
  // without touching the keys; equal prefixes fall back to the whole keys.
  struct Entry {
    std::uint64_t prefix;
    std::size_t row;
  };
  const std::size_t n = keys.size();
  std::vector<Entry> entries(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::string_view key = keys[i];
    std::uint64_t prefix = 0;
    for (std::size_t b = 0; b < 8; ++b) {
      prefix = (prefix << 8) | (b < key.size() ? static_cast<unsigned char>(key[b]) : 0u);
    }
    entries[i] = Entry{prefix, i + 1};
  }
  auto byKey = [&](const Entry& a, const Entry& b) { return keys[a.row - 1] < keys[b.row - 1]; };
  if (n < kRadixRows) {
    std::stable_sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
      if (a.prefix != b.prefix) return a.prefix < b.prefix;
      return byKey(a, b);
    });
  } else {
    // A stable radix sort of the prefixes, a byte a pass from the last; a
    // byte that all keys share needs no pass. The time grows with the rows
    // alone, which counts in a history of a million.
    std::vector<std::array<std::size_t, 256>> counts(8);
    for (auto& c : counts) c.fill(0);
    for (const Entry& e : entries) {
      for (std::size_t b = 0; b < 8; ++b) ++counts[b][(e.prefix >> (8 * b)) & 0xFF];
    }
    std::vector<Entry> moved(n);
    for (std::size_t b = 0; b < 8; ++b) {
      std::array<std::size_t, 256>& c = counts[b];
      if (std::find(c.begin(), c.end(), n) != c.end()) continue;
      std::size_t at = 0;
      for (std::size_t& count : c) at += std::exchange(count, at);
      for (const Entry& e : entries) moved[c[(e.prefix >> (8 * b)) & 0xFF]++] = e;
      entries.swap(moved);
    }
    for (std::size_t i = 0; i < n;) {
      std::size_t j = i + 1;
      while (j < n && entries[j].prefix == entries[i].prefix) ++j;
      if (j - i > 16) {
        std::stable_sort(entries.begin() + static_cast<std::ptrdiff_t>(i),
                         entries.begin() + static_cast<std::ptrdiff_t>(j), byKey);
      } else {
        // Few ties, as with node numbers that differ past the eighth byte:
        // an insertion sort, which asks for no buffer.
        for (std::size_t k = i + 1; k < j; ++k) {
          const Entry e = entries[k];
          std::size_t at = k;
          for (; at > i && byKey(e, entries[at - 1]); --at) entries[at] = entries[at - 1];
          entries[at] = e;
        }
      }
      i = j;
    }
  }
  std::vector<std::size_t> order(n);
  for (std::size_t i = 0; i < n; ++i) order[i] = entries[i].row;
  return order;
}

namespace {

// The new order of rows 1 to n of a key column.
std::vector<std::size_t> Order(const std::vector<std::string>& keys, std::size_t n) {
  return KeyOrder(std::vector<std::string_view>(keys.begin() + 1, keys.begin() + 1 + static_cast<std::ptrdiff_t>(n)));
}

template <typename Column>
void Permute(Column& column, const std::vector<std::size_t>& order) {
  Column moved(column.size());
  moved[0] = std::move(column[0]);
  for (std::size_t i = 0; i < order.size(); ++i) moved[i + 1] = std::move(column[order[i]]);
  for (std::size_t i = order.size() + 1; i < column.size(); ++i) moved[i] = std::move(column[i]);
  column.swap(moved);
}

// Rows 1 to RowsToSort in key order, every column moving with its key.
template <typename TableType>
void SortTable(TableType& t) {
  const std::size_t n = RowsToSort(t, t.Size());
  if (n < 2) return;
  const std::vector<std::size_t> order = Order(t.Keys(), n);
  std::apply([&](auto&... column) { (Permute(column, order), ...); }, t.Columns());
}

}  // namespace

void SortEchoTable(EchoTable& t) { SortTable(t); }
void SortInboundTable(InboundTable& t) { SortTable(t); }
void SortOutboundTable(OutboundTable& t) { SortTable(t); }

void SortDayTables(DayTables& tables) {
  SortEchoTable(tables.echo);
  SortInboundTable(tables.inbound);
  SortOutboundTable(tables.outbound);
}

}  // namespace vantomir
