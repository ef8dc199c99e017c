#include "log/block_tally.h"

#include <cmath>

#include "base/arithmetic.h"
#include "log/traffic_handlers.h"

namespace vantomir {

namespace {

// Single precision holds every whole number up to here, and no sum of them
// that stays within it rounds.
constexpr double kExactLimit = 16777216.0;
// A byte amount below this leaves any finite cell finite, so no line of a
// block is skipped for it and the rows stay in the order the lines name them.
constexpr double kByteLimit = 0x1p60;

// Whether `sum` more added to `cell` keeps every step of the way whole and
// within kExactLimit.
bool StaysExact(float cell, std::int64_t sum) {
  const double c = cell;
  return c == std::floor(c) && std::fabs(c) + static_cast<double>(sum) <= kExactLimit;
}

// The cell of a row, 0 for a row still to be made.
float Cell(const std::vector<float>& column, std::size_t row) { return row != 0 ? column[row] : 0.0f; }

template <typename TableType>
std::size_t Existing(const TableType& table, const TrafficKey& key) {
  return table.index.Find(key.text, key.hash, table.Keys());
}

}  // namespace

void BlockTally::Clear() {
  keys_.clear();
  bytes_.clear();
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

void BlockTally::Skip(std::uint32_t line) {
  if (skipped_++ == 0) firstSkipped_ = line;
}

void BlockTally::Count(double amount, std::int64_t& sum) {
  if (!(amount >= 0 && amount <= kExactLimit && amount == std::floor(amount))) {
    exact_ = false;
    return;
  }
  sum += static_cast<std::int64_t>(amount);
}

// The same steps as TallyTrafficLine, in sums: with exact amounts no line is
// skipped for a sum that would not fit, so every sound line makes its row.
void BlockTally::AddTraffic(Selector kind, const TrafficCounts& f, std::uint32_t key, std::uint32_t line) {
  switch (kind) {
    case Selector::kEcho:
      if (f.malformed) return Skip(line);
      lastEcho_ = key;
      if (f.received == 0 && f.sent == 0) {
        if (f.hasDupes) Count(f.amount, lastInbound_ == kNoKey ? carriedDupes_ : keys_[lastInbound_].first);
        return;
      }
      Count(f.received, keys_[key].first);
      Count(f.sent, keys_[key].second);
      return;
    case Selector::kNetmailIn:
    case Selector::kNetmailOut:
      if (f.malformed) return Skip(line);
      lastEcho_ = key;
      Count(f.amount, kind == Selector::kNetmailIn ? keys_[key].first : keys_[key].second);
      return;
    case Selector::kPacketIn:
    case Selector::kArchiveIn: {
      const bool packet = kind == Selector::kPacketIn;
      marks_.push_back(packet ? 'u' : 'a');
      if (f.malformed) return Skip(line);
      if (!(std::fabs(f.amount) < kByteLimit)) exact_ = false;
      bytes_.push_back(Bytes{f.amount, key, packet ? Column::kPacketBytesIn : Column::kArchiveBytesIn});
      lastInbound_ = key;
      return;
    }
    default:
      marks_.push_back('p');
      if (f.malformed) return Skip(line);
      if (!(std::fabs(f.amount) < kByteLimit)) exact_ = false;
      bytes_.push_back(Bytes{f.amount, key, Column::kPacketBytesOut});
      lastOutbound_ = key;
      return;
  }
}

void BlockTally::AddEvent(Selector kind, std::string_view text) { events_.push_back(Event{text, marks_.size(), kind}); }

bool BlockTally::AddTo(LineSink& sink, std::vector<std::uint32_t>& rows, std::uint64_t lineBase) {
  DayTables& day = sink.tally.tables;
  // The rows the keys have already; checked before anything changes.
  blockRows_.resize(keys_.size());
  const std::size_t carriedRow = day.inbound.currentRow;
  if (carriedDupes_ != 0 && !StaysExact(day.inbound.dupes[carriedRow], carriedDupes_)) return false;
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    const Key& k = keys_[i];
    std::size_t row = k.id < rows.size() ? rows[k.id] : 0;
    switch (k.table) {
      case Table::kEcho:
        if (row == 0) row = Existing(day.echo, k.key);
        if (!StaysExact(Cell(day.echo.received, row), k.first) || !StaysExact(Cell(day.echo.sent, row), k.second)) {
          return false;
        }
        break;
      case Table::kInbound: {
        if (row == 0) row = Existing(day.inbound, k.key);
        const std::int64_t before = row != 0 && row == carriedRow ? carriedDupes_ : 0;
        if (!StaysExact(Cell(day.inbound.dupes, row), before + k.first)) return false;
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
  for (const Bytes& b : bytes_) {
    const std::uint32_t row = blockRows_[b.key];
    switch (b.column) {
      case Column::kPacketBytesIn:
        AddToSingle(day.inbound.packetBytes[row], b.amount);
        break;
      case Column::kArchiveBytesIn:
        AddToSingle(day.inbound.archiveBytes[row], b.amount);
        break;
      case Column::kPacketBytesOut:
        AddToSingle(day.outbound.packetBytes[row], b.amount);
        break;
    }
  }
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
