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
// their keys; the progress letters, and the event lines, each come out in
// line order. A block with an amount that does not fit this (a fraction, a
// negative count or one beyond 2^24, bytes that are not a whole number below
// 2^32) is not exact and is tallied line by line instead.
//
// The thread that tallies reads what another wrote, so the block keeps
// little: a key's number and sums, a byte amount in four bytes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "log/key_store.h"
#include "log/line_tally.h"
#include "log/traffic_lines.h"

namespace vantomir {

class BlockTally {
 public:
  static constexpr std::uint32_t kNoKey = ~std::uint32_t{0};

  // Starts an empty block.
  void Clear();

  // A key the block names for the first time, with its number in the
  // KeyStore; returns its place among the block's keys of its table, in the
  // order met.
  std::uint32_t AddKey(std::uint32_t id, Table table);

  // The block's lines in order, `line` counted from 1 in the block. `key` is
  // the place of the line's key, unused when the line is malformed. Inline:
  // it runs for every traffic line.
  void AddTraffic(Selector kind, const TrafficCounts& counts, std::uint32_t key, std::uint32_t line);
  void AddEvent(Selector kind, std::string_view text);

  bool exact() const { return exact_; }

  // Adds the block to the tally; the line before the block's first is
  // `lineBase`, the keys are those of `keys`. `rows` holds the row of each
  // key number found so far and is filled in. With `withoutFirstEvent`, the
  // block's first event line is left out. False, with nothing changed, when
  // a sum would not come out as line by line.
  bool AddTo(LineSink& sink, KeyStore& keys, std::vector<std::uint32_t>& rows, std::uint64_t lineBase,
             bool withoutFirstEvent = false);

 private:
  // The keys of each table apart, in the order met: only the order of a
  // table's rows counts, and the tallying thread goes through each list
  // without telling the tables apart.
  struct Key {
    std::uint32_t id;
    // Echo keys: messages received and sent; inbound keys: duplicates.
    // Beyond kExactLimit a block is not exact; they stay below 2^32, since
    // counts that are not small stop at kSumLimit and a block has too few
    // lines for small ones to reach it.
    std::uint32_t first = 0;
    std::uint32_t second = 0;
  };
  // A byte amount and the place of its key, one list for each column: the
  // columns' cells are apart, so only the order within a column counts.
  struct Bytes {
    std::uint32_t key;
    std::uint32_t amount;
  };
  enum Column : std::uint8_t { kPacketBytesIn, kArchiveBytesIn, kPacketBytesOut, kColumns };
  // The texts of the event lines are kept together, where the thread that
  // tallies reads them in one stream.
  struct Event {
    std::size_t at;
    std::size_t size;
    std::size_t marksBefore;  // the progress letters of the block before it
    Selector kind;
  };

  void Skip(std::uint32_t line) {
    if (skipped_++ == 0) firstSkipped_ = line;
  }
  // A count that adds up exactly with others in any order: a whole number
  // from 0 to kExactLimit.
  void Count(double amount, std::uint32_t& sum) {
    // Without a branch: the counts of a log's lines are alike only in kind.
    const bool inRange = (amount >= 0) & (amount <= kExactLimit);
    const double kept = inRange ? amount : 0.0;
    const auto whole = static_cast<std::uint32_t>(kept);
    exact_ &= inRange & (static_cast<double>(whole) == kept);
    sum = std::min(sum + whole, kSumLimit);
  }
  void AddBytes(Column column, double amount, std::uint32_t key) {
    const bool inRange = (amount >= 0) & (amount < 4294967296.0);
    const double kept = inRange ? amount : 0.0;
    const auto whole = static_cast<std::uint32_t>(kept);
    exact_ &= inRange & (static_cast<double>(whole) == kept);
    bytes_[column].push_back(Bytes{key, whole});
  }

  // Single precision holds every whole number up to here, and no sum of
  // them that stays within it rounds. Whole byte amounts below 2^32 leave
  // any finite cell finite, so no line of an exact block is skipped for its
  // sum, and the rows stay in the order the lines name them.
  static constexpr double kExactLimit = 16777216.0;
  static constexpr std::uint32_t kSumLimit = 1u << 25;

  PerTable<std::vector<Key>> keys_;
  std::vector<Bytes> bytes_[kColumns];
  std::vector<Event> events_;
  std::string eventText_;
  std::string marks_;
  PerTable<std::vector<std::uint32_t>> blockRows_;  // AddTo's row of each key
  std::uint32_t carriedDupes_ = 0;                  // before the block's first inbound row
  bool carriedDupesLine_ = false;                   // a duplicates line came before it
  std::uint32_t lastEcho_ = kNoKey;
  std::uint32_t lastInbound_ = kNoKey;
  std::uint32_t lastOutbound_ = kNoKey;
  std::uint64_t skipped_ = 0;
  std::uint32_t firstSkipped_ = 0;
  bool exact_ = true;
};

// The same steps as TallyTrafficLine, in sums: with exact amounts no line is
// skipped for a sum that would not fit, so every sound line makes its row.
inline void BlockTally::AddTraffic(Selector kind, const TrafficCounts& f, std::uint32_t key, std::uint32_t line) {
  switch (kind) {
    case Selector::kEcho:
      if (f.malformed) return Skip(line);
      lastEcho_ = key;
      if (f.received == 0 && f.sent == 0) {
        if (f.hasDupes) {
          carriedDupesLine_ = carriedDupesLine_ || lastInbound_ == kNoKey;
          Count(f.amount, lastInbound_ == kNoKey ? carriedDupes_ : keys_[Table::kInbound][lastInbound_].first);
        }
        return;
      }
      if (f.smallCounts) {
        // Whole and small: exact, and no block's lines sum them past 2^32.
        keys_[Table::kEcho][key].first += static_cast<std::uint32_t>(f.received);
        keys_[Table::kEcho][key].second += static_cast<std::uint32_t>(f.sent);
        return;
      }
      Count(f.received, keys_[Table::kEcho][key].first);
      Count(f.sent, keys_[Table::kEcho][key].second);
      return;
    case Selector::kNetmailIn:
    case Selector::kNetmailOut:
      if (f.malformed) return Skip(line);
      lastEcho_ = key;
      Count(f.amount, kind == Selector::kNetmailIn ? keys_[Table::kEcho][key].first : keys_[Table::kEcho][key].second);
      return;
    case Selector::kPacketIn:
    case Selector::kArchiveIn: {
      const bool packet = kind == Selector::kPacketIn;
      marks_.push_back(packet ? 'u' : 'a');
      if (f.malformed) return Skip(line);
      AddBytes(packet ? kPacketBytesIn : kArchiveBytesIn, f.amount, key);
      lastInbound_ = key;
      return;
    }
    default:
      marks_.push_back('p');
      if (f.malformed) return Skip(line);
      AddBytes(kPacketBytesOut, f.amount, key);
      lastOutbound_ = key;
      return;
  }
}

}  // namespace vantomir
