#include "log/block_tally.h"

#include <cmath>

#include "base/arithmetic.h"
#include "log/traffic_handlers.h"

namespace vantomir {

namespace {

// Whether `sum` more added to `cell` keeps every step of the way whole and
// within the limit of exact sums.
bool StaysExact(float cell, std::int64_t sum, double limit) {
  const double c = cell;
  return std::fabs(c) + static_cast<double>(sum) <= limit && static_cast<double>(static_cast<std::int32_t>(c)) == c;
}

// The cell of a row, 0 for a row still to be made.
float Cell(const std::vector<float>& column, std::size_t row) { return row != 0 ? column[row] : 0.0f; }

template <typename TableType>
std::size_t Existing(const TableType& table, const TrafficKey& key) {
  return table.index.Find(key.text, key.hash, table.Keys());
}

// Adds the amounts to their cells in order, as AddToSingle, with no cell
// able to leave single precision.
template <typename Amounts>
void Replay(const Amounts& bytes, const std::vector<std::uint32_t>& rows, std::vector<float>& column) {
  float* const cells = column.data();
  for (const auto& b : bytes) {
    float& cell = cells[rows[b.key]];
    cell = static_cast<float>(static_cast<double>(cell) + b.amount);
  }
}

}  // namespace

void BlockTally::Clear() {
  keys_.clear();
  for (std::vector<Bytes>& column : bytes_) column.clear();
  events_.clear();
  marks_.clear();
  carriedDupes_ = 0;
  lastEcho_ = lastInbound_ = lastOutbound_ = kNoKey;
  skipped_ = 0;
  firstSkipped_ = 0;
  exact_ = true;
}

std::uint32_t BlockTally::AddKey(std::uint32_t id, Table table, const TrafficKey& key) {
  keys_.push_back(Key{key, id, table});
  return static_cast<std::uint32_t>(keys_.size() - 1);
}

void BlockTally::AddEvent(Selector kind, std::string_view text) { events_.push_back(Event{text, marks_.size(), kind}); }

bool BlockTally::AddTo(LineSink& sink, std::vector<std::uint32_t>& rows, std::uint64_t lineBase) {
  DayTables& day = sink.tally.tables;
  // The rows the keys have already; checked before anything changes.
  blockRows_.resize(keys_.size());
  const std::size_t carriedRow = day.inbound.currentRow;
  if (carriedDupes_ != 0 && !StaysExact(day.inbound.dupes[carriedRow], carriedDupes_, kExactLimit)) return false;
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    const Key& k = keys_[i];
    std::size_t row = k.id < rows.size() ? rows[k.id] : 0;
    switch (k.table) {
      case Table::kEcho:
        if (row == 0) row = Existing(day.echo, k.key);
        if (!StaysExact(Cell(day.echo.received, row), k.first, kExactLimit) ||
            !StaysExact(Cell(day.echo.sent, row), k.second, kExactLimit)) {
          return false;
        }
        break;
      case Table::kInbound: {
        if (row == 0) row = Existing(day.inbound, k.key);
        const std::int64_t before = row != 0 && row == carriedRow ? carriedDupes_ : 0;
        if (!StaysExact(Cell(day.inbound.dupes, row), before + k.first, kExactLimit)) return false;
        break;
      }
      case Table::kOutbound:
        if (row == 0) row = Existing(day.outbound, k.key);
        break;
    }
    blockRows_[i] = static_cast<std::uint32_t>(row);
  }

  const std::size_t echoRow = day.echo.currentRow;
  const std::size_t outboundRow = day.outbound.currentRow;
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    const Key& k = keys_[i];
    std::uint32_t& row = blockRows_[i];
    switch (k.table) {
      case Table::kEcho:
        if (row == 0) row = static_cast<std::uint32_t>(FindOrAdd(day.echo, k.key.text, k.key.hash));
        if (k.first != 0) AddToSingle(day.echo.received[row], static_cast<double>(k.first));
        if (k.second != 0) AddToSingle(day.echo.sent[row], static_cast<double>(k.second));
        break;
      case Table::kInbound:
        if (row == 0) row = static_cast<std::uint32_t>(FindOrAdd(day.inbound, k.key.text, k.key.hash));
        break;
      case Table::kOutbound:
        if (row == 0) row = static_cast<std::uint32_t>(FindOrAdd(day.outbound, k.key.text, k.key.hash));
        break;
    }
    if (k.id >= rows.size()) rows.resize(2 * static_cast<std::size_t>(k.id) + 64, 0);
    rows[k.id] = row;
  }
  // The carried duplicates come before every line of an inbound row of the
  // block; in whole numbers the order of the rest does not show.
  if (carriedDupes_ != 0) AddToSingle(day.inbound.dupes[carriedRow], static_cast<double>(carriedDupes_));
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    if (keys_[i].table == Table::kInbound && keys_[i].first != 0) {
      AddToSingle(day.inbound.dupes[blockRows_[i]], static_cast<double>(keys_[i].first));
    }
  }
  Replay(bytes_[kPacketBytesIn], blockRows_, day.inbound.packetBytes);
  Replay(bytes_[kArchiveBytesIn], blockRows_, day.inbound.archiveBytes);
  Replay(bytes_[kPacketBytesOut], blockRows_, day.outbound.packetBytes);
  day.echo.currentRow = lastEcho_ != kNoKey ? blockRows_[lastEcho_] : echoRow;
  day.inbound.currentRow = lastInbound_ != kNoKey ? blockRows_[lastInbound_] : carriedRow;
  day.outbound.currentRow = lastOutbound_ != kNoKey ? blockRows_[lastOutbound_] : outboundRow;

  LogTally& tally = sink.tally;
  if (skipped_ != 0) {
    if (tally.skippedLines == 0) tally.firstSkippedLine = lineBase + firstSkipped_;
    tally.skippedLines += skipped_;
  }
  // Letters and event lines in line order, so that a side file that fails
  // leaves the screen as line by line.
  std::size_t shown = 0;
  for (const Event& event : events_) {
    sink.screen.Marks(std::string_view(marks_).substr(shown, event.marksBefore - shown), MarkBackground);
    shown = event.marksBefore;
    DispatchEventLine(sink, event.kind, event.text);
  }
  sink.screen.Marks(std::string_view(marks_).substr(shown), MarkBackground);
  return true;
}

}  // namespace vantomir
