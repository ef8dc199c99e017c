// The three statistics tables of a run: column-parallel rows, row 0 always
// present and never holding a key, rows 1 to count in use in the order their
// keys were first met.
//
// The tables have no fixed capacity: FindOrAdd always appends a new key, and
// keys are found through a hash index so that a log with very many distinct
// tags is read at full speed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vantomir {

// The row count is a single-precision value: after the history is reloaded it
// may hold a fraction (see LoadHistory). Rows in use are 1 to RowsInUse().
struct TableShape {
  float count = 0;
  std::size_t RowsInUse() const;
};

class KeyIndex {
 public:
  // The row whose key equals `key`, or 0.
  std::size_t Find(std::string_view key) const;
  void Add(std::string_view key, std::size_t row);
  void Clear() { rows_.clear(); }

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, std::size_t, Hash, std::equal_to<>> rows_;
};

struct EchoTable : TableShape {
  std::vector<std::string> tag{1};
  std::vector<float> received{0.0f};
  std::vector<float> sent{0.0f};
  std::vector<std::int16_t> firstDay{0};
  std::size_t currentRow = 0;  // echoRow
  KeyIndex index;

  std::size_t Size() const { return tag.size() - 1; }
  void Resize(std::size_t rows);
};

struct InboundTable : TableShape {
  std::vector<std::string> node{1};
  std::vector<float> packetBytes{0.0f};
  std::vector<float> archiveBytes{0.0f};
  std::vector<float> dupes{0.0f};
  std::vector<std::int16_t> firstDay{0};
  std::size_t currentRow = 0;  // inboundRow
  KeyIndex index;

  std::size_t Size() const { return node.size() - 1; }
  void Resize(std::size_t rows);
};

struct OutboundTable : TableShape {
  std::vector<std::string> node{1};
  std::vector<float> packetBytes{0.0f};
  std::vector<std::int16_t> firstDay{0};
  std::size_t currentRow = 0;  // outboundRow
  KeyIndex index;

  std::size_t Size() const { return node.size() - 1; }
  void Resize(std::size_t rows);
};

// Finds the row of `key` or appends one with all amounts 0; the row is left
// in the table's current row and returned.
std::size_t FindOrAdd(EchoTable& table, std::string_view key);
std::size_t FindOrAdd(InboundTable& table, std::string_view key);
std::size_t FindOrAdd(OutboundTable& table, std::string_view key);

}  // namespace vantomir
