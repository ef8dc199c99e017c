#include "log/traffic_handlers.h"

#include <optional>
#include <string>
#include <vector>

#include "base/arithmetic.h"

namespace vantomir {

namespace {

void Skip(LogTally& tally) {
  if (tally.skippedLines++ == 0) tally.firstSkippedLine = tally.lineNumber;
}

void ShowMark(Console& screen, char mark) {
  screen.SetColours(kBrightWhite, MarkBackground(mark));
  screen.Mark(mark);
}

// The row of the line's key in `table`, 0 while it has none; looked up
// once, later lines of the key bring it along.
template <typename TableType>
std::size_t Existing(const TableType& table, const TrafficKey& key, std::size_t row) {
  return row != 0 ? row : table.index.Find(key.text, key.hash, table.Keys());
}

// The row of the line's key, added when it has none, made the current row.
template <typename TableType>
std::size_t RowOf(TableType& table, const TrafficKey& key, std::size_t& row) {
  row = Existing(table, key, row);
  if (row == 0) return row = FindOrAdd(table, key.text, key.hash);
  table.currentRow = row;
  return row;
}

// Whether `amount` added to the cell in `row` (a new row's cells are 0, and
// every amount fits single precision alone) stays within single precision.
template <typename Column>
bool Fits(const Column& column, std::size_t row, double amount) {
  return row == 0 || FitsSingle(static_cast<double>(column[row]) + amount);
}

}  // namespace

int MarkBackground(char letter) { return letter == 'u' ? kCyan : letter == 'a' ? kGreen : kRed; }

// A line whose amount would take a cell beyond single precision is skipped
// like a malformed one, before it adds a row or a count anywhere.
void TallyTrafficLine(LineSink& sink, Selector kind, const TrafficCounts& f, const TrafficKey& key, std::size_t& row) {
  DayTables& day = sink.tally.tables;
  switch (kind) {
    case Selector::kEcho: {
      if (f.malformed) return Skip(sink.tally);
      if (f.received == 0 && f.sent == 0) {
        InboundTable& in = day.inbound;
        // Before this read's first packet or archive, the duplicates are the
        // node's that was current where an earlier read of the log ended.
        const std::optional<std::string>& carried = sink.tally.carriedInboundKey;
        const bool toCarried = f.hasDupes && in.currentRow == 0 && carried;
        const double before = toCarried ? 0.0 : static_cast<double>(in.dupes[in.currentRow]);
        if (f.hasDupes && !FitsSingle(before + f.amount)) return Skip(sink.tally);
        RowOf(day.echo, key, row);
        if (toCarried) FindOrAdd(in, *carried);
        if (f.hasDupes) AddToSingle(in.dupes[in.currentRow], f.amount);
        return;
      }
      const std::size_t at = Existing(day.echo, key, row);
      if (!Fits(day.echo.received, at, f.received) || !Fits(day.echo.sent, at, f.sent)) return Skip(sink.tally);
      RowOf(day.echo, key, row);
      AddToSingle(day.echo.received[row], f.received);
      AddToSingle(day.echo.sent[row], f.sent);
      return;
    }
    case Selector::kNetmailIn:
    case Selector::kNetmailOut: {
      if (f.malformed) return Skip(sink.tally);
      std::vector<float>& column = kind == Selector::kNetmailIn ? day.echo.received : day.echo.sent;
      if (!Fits(column, Existing(day.echo, key, row), f.amount)) return Skip(sink.tally);
      RowOf(day.echo, key, row);
      if (f.amount != 0) AddToSingle(column[row], f.amount);
      return;
    }
    case Selector::kPacketIn:
    case Selector::kArchiveIn: {
      const bool packet = kind == Selector::kPacketIn;
      ShowMark(sink.screen, packet ? 'u' : 'a');
      if (f.malformed) return Skip(sink.tally);
      std::vector<float>& column = packet ? day.inbound.packetBytes : day.inbound.archiveBytes;
      if (!Fits(column, Existing(day.inbound, key, row), f.amount)) return Skip(sink.tally);
      RowOf(day.inbound, key, row);
      AddToSingle(column[row], f.amount);
      return;
    }
    default: {
      ShowMark(sink.screen, 'p');
      if (f.malformed) return Skip(sink.tally);
      if (!Fits(day.outbound.packetBytes, Existing(day.outbound, key, row), f.amount)) return Skip(sink.tally);
      RowOf(day.outbound, key, row);
      AddToSingle(day.outbound.packetBytes[row], f.amount);
      return;
    }
  }
}

void HandleTrafficLine(LineSink& sink, Selector kind, std::string_view line) {
  const TrafficFields fields = ReadTrafficLine(kind, line);
  std::size_t row = 0;
  TallyTrafficLine(sink, kind, fields.counts, fields.key, row);
}

void HandleEchoLine(LineSink& sink, std::string_view line) { HandleTrafficLine(sink, Selector::kEcho, line); }
void HandleNetmailInLine(LineSink& sink, std::string_view line) { HandleTrafficLine(sink, Selector::kNetmailIn, line); }
void HandleNetmailOutLine(LineSink& sink, std::string_view line) {
  HandleTrafficLine(sink, Selector::kNetmailOut, line);
}
void HandlePacketInLine(LineSink& sink, std::string_view line) { HandleTrafficLine(sink, Selector::kPacketIn, line); }
void HandleArchiveInLine(LineSink& sink, std::string_view line) { HandleTrafficLine(sink, Selector::kArchiveIn, line); }
void HandlePacketOutLine(LineSink& sink, std::string_view line) { HandleTrafficLine(sink, Selector::kPacketOut, line); }

}  // namespace vantomir
