// What the lines of one block of the log add up to, worked out on the thread
// that read the block and added to the run's tally, block after block in
// file order, on the thread that tallies.
//
// Added so, a block must leave the tally exactly as its lines would one by
// one. Its counts (echo messages, netmail, duplicates) are summed as whole
// numbers, which single precision holds exactly up to 2^24: while every cell
// stays within that, the order of the additions cannot show, and the sums go
// in at once. Byte amounts outgrow it at once; they are kept with their keys
// and added in line order. Rows are made in the order the block first names
// their keys, progress letters and event lines come out in line order. A
// block with an amount that does not fit this (a fraction, a count beyond
// 2^24, a negative count, a byte amount large enough to overflow a cell) is
// not exact and is tallied line by line instead.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "log/line_tally.h"
#include "log/traffic_lines.h"

namespace vantomir {

class BlockTally {
 public:
  static constexpr std::uint32_t kNoKey = ~std::uint32_t{0};

  // Starts an empty block.
  void Clear();

  // A key the block names for the first time, with its number in the
  // KeyStore; returns its place in the block, in the order met.
  std::uint32_t AddKey(std::uint32_t id, Table table, const TrafficKey& key);

  // The block's lines in order, `line` counted from 1 in the block. `key` is
  // the place of the line's key, unused when the line is malformed.
  void AddTraffic(Selector kind, const TrafficCounts& counts, std::uint32_t key, std::uint32_t line);
  // `text` must stay valid until the block is added.
  void AddEvent(Selector kind, std::string_view text);

  bool exact() const { return exact_; }

  // Adds the block to the tally; the line before the block's first is
  // `lineBase`. `rows` holds the row of each key number found so far and
  // is filled in. False, with nothing changed, when a sum would not come
  // out as line by line.
  bool AddTo(LineSink& sink, std::vector<std::uint32_t>& rows, std::uint64_t lineBase);

 private:
  struct Key {
    TrafficKey key;
    std::uint32_t id;
    Table table;
    // Echo keys: messages received and sent; inbound keys: duplicates.
    std::int64_t first = 0;
    std::int64_t second = 0;
  };
  enum class Column : std::uint8_t { kPacketBytesIn, kArchiveBytesIn, kPacketBytesOut };
  struct Bytes {
    double amount;
    std::uint32_t key;
    Column column;
  };
  struct Event {
    std::string_view text;
    std::size_t marksBefore;  // the progress letters of the block before it
    Selector kind;
  };

  void Skip(std::uint32_t line);
  // A count that adds up exactly with others in any order.
  void Count(double amount, std::int64_t& sum);

  std::vector<Key> keys_;
  std::vector<Bytes> bytes_;
  std::vector<Event> events_;
  std::string marks_;
  std::vector<std::uint32_t> blockRows_;  // AddTo's row of each key
  std::int64_t carriedDupes_ = 0;         // before the block's first inbound row
  std::uint32_t lastEcho_ = kNoKey;
  std::uint32_t lastInbound_ = kNoKey;
  std::uint32_t lastOutbound_ = kNoKey;
  std::uint64_t skipped_ = 0;
  std::uint32_t firstSkipped_ = 0;
  bool exact_ = true;
};

}  // namespace vantomir
