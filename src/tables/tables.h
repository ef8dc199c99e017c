// The three statistics tables of a run: column-parallel rows, row 0 always
// present and never holding a key, rows 1 to count in use in the order their
// keys were first met.
//
// The tables have no fixed capacity: FindOrAdd always appends a new key, and
// keys are found through a hash index so that a log with very many distinct
// tags is read at full speed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace vantomir {

// The three tables by name, in the order of their files.
enum class Table : std::uint8_t { kEcho, kInbound, kOutbound };
inline constexpr std::array<Table, 3> kTables = {Table::kEcho, Table::kInbound, Table::kOutbound};

// One value for each table, indexed by its name.
template <typename T>
struct PerTable {
  std::array<T, 3> items{};
  constexpr T& operator[](Table t) { return items[static_cast<std::size_t>(t)]; }
  constexpr const T& operator[](Table t) const { return items[static_cast<std::size_t>(t)]; }
  auto begin() { return items.begin(); }
  auto end() { return items.end(); }
  auto begin() const { return items.begin(); }
  auto end() const { return items.end(); }
};

// The row count is a single-precision value: after the history is reloaded it
// may hold a fraction (see LoadHistory). Rows in use are 1 to RowsInUse().
struct TableShape {
  float count = 0;
  std::size_t RowsInUse() const;
};

// Finds a key's row through open addressing over the table's own key column,
// so that a lookup costs one hash and usually one comparison.
class KeyIndex {
 public:
  // The row (1 to keys.size() - 1) whose key equals `key`, or 0; `hash` is
  // HashKey(key).
  std::size_t Find(std::string_view key, std::uint64_t hash, const std::vector<std::string>& keys) const;
  // Records that the key of this hash, not yet present, is in `row`.
  void Add(std::uint64_t hash, std::size_t row);

 private:
  struct Slot {
    std::uint64_t hash = 0;
    std::size_t row = 0;  // 0: empty
  };
  void Grow();

  std::vector<Slot> slots_;
  std::size_t used_ = 0;
};

// Inline: it is worked out for every traffic line read one by one, and for
// every key new to a reading thread's cache.
inline std::uint64_t HashKey(std::string_view key) {
  // Eight bytes at a time, multiplied and folded; keys are short texts. The
  // last word overlaps the one before it instead of being assembled byte by
  // byte, which would stall the load that follows.
  constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ull;
  const char* p = key.data();
  const std::size_t n = key.size();
  std::uint64_t h = (n + 1) * kMul;
  auto mix = [&](std::uint64_t w) {
    h = (h ^ w) * kMul;
    h ^= h >> 29;
  };
  std::uint64_t w;
  if (n >= 8) {
    std::size_t i = 0;
    for (; i + 8 < n; i += 8) {
      std::memcpy(&w, p + i, 8);
      mix(w);
    }
    std::memcpy(&w, p + n - 8, 8);
    mix(w);
  } else if (n >= 4) {
    std::uint32_t a, b;
    std::memcpy(&a, p, 4);
    std::memcpy(&b, p + n - 4, 4);
    mix((static_cast<std::uint64_t>(a) << 32) | b);
  } else if (n > 0) {
    mix(static_cast<unsigned char>(p[0]) | (static_cast<std::uint64_t>(static_cast<unsigned char>(p[n / 2])) << 8) |
        (static_cast<std::uint64_t>(static_cast<unsigned char>(p[n - 1])) << 16));
  }
  h *= kMul;
  return h ^ (h >> 32);
}

// Each table names its columns once, key first: every operation on whole
// rows (resize, append, permute) goes through Columns().
struct EchoTable : TableShape {
  std::vector<std::string> tag{1};
  std::vector<float> received{0.0f};
  std::vector<float> sent{0.0f};
  std::vector<std::int16_t> firstDay{0};
  std::size_t currentRow = 0;  // echoRow
  KeyIndex index;

  auto Columns() { return std::tie(tag, received, sent, firstDay); }
  std::vector<std::string>& Keys() { return tag; }
  const std::vector<std::string>& Keys() const { return tag; }
  std::size_t Size() const { return tag.size() - 1; }
};

struct InboundTable : TableShape {
  std::vector<std::string> node{1};
  std::vector<float> packetBytes{0.0f};
  std::vector<float> archiveBytes{0.0f};
  std::vector<float> dupes{0.0f};
  std::vector<std::int16_t> firstDay{0};
  std::size_t currentRow = 0;  // inboundRow
  KeyIndex index;

  auto Columns() { return std::tie(node, packetBytes, archiveBytes, dupes, firstDay); }
  std::vector<std::string>& Keys() { return node; }
  const std::vector<std::string>& Keys() const { return node; }
  std::size_t Size() const { return node.size() - 1; }
};

struct OutboundTable : TableShape {
  std::vector<std::string> node{1};
  std::vector<float> packetBytes{0.0f};
  std::vector<std::int16_t> firstDay{0};
  std::size_t currentRow = 0;  // outboundRow
  KeyIndex index;

  auto Columns() { return std::tie(node, packetBytes, firstDay); }
  std::vector<std::string>& Keys() { return node; }
  const std::vector<std::string>& Keys() const { return node; }
  std::size_t Size() const { return node.size() - 1; }
};

// The day's three tables; after the history is reloaded, the history's.
struct DayTables {
  EchoTable echo;
  InboundTable inbound;
  OutboundTable outbound;
};

// A day's traffic summed over its rows, as a chart of the history shows it.
struct DayTotals {
  float dayNumber = 0;
  double echoIn = 0;  // echo messages received, netmail included
  double echoOut = 0;
  double packetBytesIn = 0;
  double archiveBytesIn = 0;
  double bytesOut = 0;
  double dupes = 0;
  bool missing = false;  // lost to damage: its figures are not known
};

// Rows 1 to `rows` and row 0, every column alike.
template <typename TableType>
void ResizeRows(TableType& table, std::size_t rows) {
  std::apply([&](auto&... column) { (column.resize(rows + 1), ...); }, table.Columns());
}

// Finds the row of `key` or appends one with all amounts 0; the row is left
// in the table's current row and returned.
std::size_t FindOrAdd(EchoTable& table, std::string_view key);
std::size_t FindOrAdd(InboundTable& table, std::string_view key);
std::size_t FindOrAdd(OutboundTable& table, std::string_view key);
// The same with the key's hash worked out beforehand.
std::size_t FindOrAdd(EchoTable& table, std::string_view key, std::uint64_t hash);
std::size_t FindOrAdd(InboundTable& table, std::string_view key, std::uint64_t hash);
std::size_t FindOrAdd(OutboundTable& table, std::string_view key, std::uint64_t hash);

}  // namespace vantomir
