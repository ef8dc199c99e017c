#include "log/block_tally.h"

#include <cmath>

#include "base/arithmetic.h"
#include "log/traffic_handlers.h"

namespace vantomir {

namespace {

// Whether `sum` more added to `cell` keeps every step of the way whole and
// within kExactLimit (nothing added always does); without a branch, as it
// is asked for every key.
bool StaysExact(float cell, std::uint32_t sum) {
  constexpr double kExactLimit = 16777216.0;
  const double c = cell;
  const bool small = std::fabs(c) + static_cast<double>(sum) <= kExactLimit;
  const double kept = small ? c : 0.0;
  return (sum == 0) | (small & (static_cast<double>(static_cast<std::int32_t>(kept)) == kept));
}

// The cell of a row, 0 for a row still to be made.
float Cell(const std::vector<float>& column, std::size_t row) { return row != 0 ? column[row] : 0.0f; }

// The rows the keys have already, 0 for those still to be made.
template <typename TableType, typename Keys>
void FindRows(const TableType& table, const Keys& list, KeyStore& keys, const std::vector<std::uint32_t>& rows,
              std::vector<std::uint32_t>& found) {
  found.resize(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::uint32_t id = list[i].id;
    std::uint32_t row = id < rows.size() ? rows[id] : 0;
    if (row == 0) {
      Table kind;
      const TrafficKey key = keys.Get(id, &kind);
      row = static_cast<std::uint32_t>(table.index.Find(key.text, key.hash, table.Keys()));
    }
    found[i] = row;
  }
}

// Makes the rows still to be made, in the order the block met their keys,
// and notes every key's row.
template <typename TableType, typename Keys>
void MakeRows(TableType& table, const Keys& list, KeyStore& keys, std::vector<std::uint32_t>& rows,
              std::vector<std::uint32_t>& found) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::uint32_t id = list[i].id;
    if (found[i] == 0) {
      Table kind;
      const TrafficKey key = keys.Get(id, &kind);
      found[i] = static_cast<std::uint32_t>(FindOrAdd(table, key.text, key.hash));
    }
    if (id >= rows.size()) rows.resize(2 * static_cast<std::size_t>(id) + 64, 0);
    rows[id] = found[i];
  }
}

// Adds a whole number that StaysExact allowed.
void AddWhole(float& cell, std::uint32_t sum) { cell = static_cast<float>(static_cast<double>(cell) + sum); }

// Adds the amounts to their cells in order, as AddToSingle, with no cell
// able to leave single precision.
template <typename Amounts>
void Replay(const Amounts& bytes, const std::vector<std::uint32_t>& rows, std::vector<float>& column) {
  float* const cells = column.data();
  for (const auto& b : bytes) {
    float& cell = cells[rows[b.key]];
    cell = static_cast<float>(static_cast<double>(cell) + static_cast<double>(b.amount));
  }
}

}  // namespace

void BlockTally::Clear() {
  for (std::vector<Key>& list : keys_) list.clear();
  for (std::vector<Bytes>& column : bytes_) column.clear();
  events_.clear();
  eventText_.clear();
  marks_.clear();
  carriedDupes_ = 0;
  carriedDupesLine_ = false;
  lastEcho_ = lastInbound_ = lastOutbound_ = kNoKey;
  skipped_ = 0;
  firstSkipped_ = 0;
  exact_ = true;
}

std::uint32_t BlockTally::AddKey(std::uint32_t id, Table table) {
  keys_[table].push_back(Key{id});
  return static_cast<std::uint32_t>(keys_[table].size() - 1);
}

void BlockTally::AddEvent(Selector kind, std::string_view text) {
  events_.push_back(Event{eventText_.size(), text.size(), marks_.size(), kind});
  eventText_.append(text);
}

bool BlockTally::AddTo(LineSink& sink, KeyStore& keys, std::vector<std::uint32_t>& rows, std::uint64_t lineBase,
                       bool withoutFirstEvent) {
  DayTables& day = sink.tally.tables;
  // Duplicates that a read going on counts for the node of an earlier read
  // make that node's row where they are met: line by line.
  if (carriedDupesLine_ && day.inbound.currentRow == 0 && sink.tally.carriedInboundKey) return false;
  std::vector<std::uint32_t>& echoRows = blockRows_[Table::kEcho];
  std::vector<std::uint32_t>& inboundRows = blockRows_[Table::kInbound];
  std::vector<std::uint32_t>& outboundRows = blockRows_[Table::kOutbound];
  const std::vector<Key>& echoKeys = keys_[Table::kEcho];
  const std::vector<Key>& inboundKeys = keys_[Table::kInbound];
  FindRows(day.echo, echoKeys, keys, rows, echoRows);
  FindRows(day.inbound, inboundKeys, keys, rows, inboundRows);
  FindRows(day.outbound, keys_[Table::kOutbound], keys, rows, outboundRows);

  // Every sum checked before anything changes.
  const std::size_t carriedRow = day.inbound.currentRow;
  bool exact = StaysExact(day.inbound.dupes[carriedRow], carriedDupes_);
  for (std::size_t i = 0; i < echoKeys.size(); ++i) {
    exact &= StaysExact(Cell(day.echo.received, echoRows[i]), echoKeys[i].first);
    exact &= StaysExact(Cell(day.echo.sent, echoRows[i]), echoKeys[i].second);
  }
  for (std::size_t i = 0; i < inboundKeys.size(); ++i) {
    const std::uint32_t row = inboundRows[i];
    // The carried duplicates come before every line of an inbound row of
    // the block, and may go to the same row.
    const std::uint32_t before = row != 0 && row == carriedRow ? carriedDupes_ : 0;
    exact &= StaysExact(Cell(day.inbound.dupes, row), before + inboundKeys[i].first);
  }
  if (!exact) return false;

  const std::size_t echoRow = day.echo.currentRow;
  const std::size_t outboundRow = day.outbound.currentRow;
  MakeRows(day.echo, echoKeys, keys, rows, echoRows);
  MakeRows(day.inbound, inboundKeys, keys, rows, inboundRows);
  MakeRows(day.outbound, keys_[Table::kOutbound], keys, rows, outboundRows);
  for (std::size_t i = 0; i < echoKeys.size(); ++i) {
    AddWhole(day.echo.received[echoRows[i]], echoKeys[i].first);
    AddWhole(day.echo.sent[echoRows[i]], echoKeys[i].second);
  }
  // In whole numbers the order of the duplicates' sums does not show.
  AddWhole(day.inbound.dupes[carriedRow], carriedDupes_);
  for (std::size_t i = 0; i < inboundKeys.size(); ++i)
    AddWhole(day.inbound.dupes[inboundRows[i]], inboundKeys[i].first);
  Replay(bytes_[kPacketBytesIn], inboundRows, day.inbound.packetBytes);
  Replay(bytes_[kArchiveBytesIn], inboundRows, day.inbound.archiveBytes);
  Replay(bytes_[kPacketBytesOut], outboundRows, day.outbound.packetBytes);
  day.echo.currentRow = lastEcho_ != kNoKey ? echoRows[lastEcho_] : echoRow;
  day.inbound.currentRow = lastInbound_ != kNoKey ? inboundRows[lastInbound_] : carriedRow;
  day.outbound.currentRow = lastOutbound_ != kNoKey ? outboundRows[lastOutbound_] : outboundRow;

  LogTally& tally = sink.tally;
  if (skipped_ != 0) {
    if (tally.skippedLines == 0) tally.firstSkippedLine = lineBase + firstSkipped_;
    tally.skippedLines += skipped_;
  }
  // The progress letters go to the screen at once; only a side file that
  // fails could show where the event lines fell among them, and then the
  // letters before its line are shown first, as line by line.
  std::size_t event = withoutFirstEvent && !events_.empty() ? 1 : 0;
  try {
    for (; event < events_.size(); ++event) {
      const Event& e = events_[event];
      DispatchEventLine(sink, e.kind, std::string_view(eventText_).substr(e.at, e.size));
    }
  } catch (...) {
    sink.screen.Marks(std::string_view(marks_).substr(0, events_[event].marksBefore), MarkBackground);
    throw;
  }
  sink.screen.Marks(marks_, MarkBackground);
  return true;
}

}  // namespace vantomir
