#include "log/traffic_handlers.h"

#include "base/arithmetic.h"

namespace vantomir {

namespace {

void Skip(LogTally& tally) {
  if (tally.skippedLines++ == 0) tally.firstSkippedLine = tally.lineNumber;
}

void ShowMark(Console& screen, char mark, int background) {
  screen.SetColours(kBrightWhite, background);
  screen.Write(std::string_view(&mark, 1));
}

// The row of the line's key in `table`, looked up once.
template <typename TableType>
std::size_t RowOf(TableType& table, const TrafficKey& key, std::size_t& row) {
  if (row == 0) return row = FindOrAdd(table, key.text, key.hash);
  table.currentRow = row;
  return row;
}

}  // namespace

void TallyTrafficLine(LineSink& sink, Selector kind, const TrafficCounts& f, const TrafficKey& key, std::size_t& row) {
  DayTables& day = sink.tally.tables;
  switch (kind) {
    case Selector::kEcho: {
      if (f.malformed) return Skip(sink.tally);
      RowOf(day.echo, key, row);
      if (f.received == 0 && f.sent == 0) {
        if (f.hasDupes) AddToSingle(day.inbound.dupes[day.inbound.currentRow], f.amount);
        return;
      }
      AddToSingle(day.echo.received[row], f.received);
      AddToSingle(day.echo.sent[row], f.sent);
      return;
    }
    case Selector::kNetmailIn:
    case Selector::kNetmailOut: {
      if (f.malformed) return Skip(sink.tally);
      RowOf(day.echo, key, row);
      if (f.amount != 0) {
        AddToSingle(kind == Selector::kNetmailIn ? day.echo.received[row] : day.echo.sent[row], f.amount);
      }
      return;
    }
    case Selector::kPacketIn:
    case Selector::kArchiveIn: {
      const bool packet = kind == Selector::kPacketIn;
      ShowMark(sink.screen, packet ? 'u' : 'a', packet ? kCyan : kGreen);
      if (f.malformed) return Skip(sink.tally);
      RowOf(day.inbound, key, row);
      AddToSingle(packet ? day.inbound.packetBytes[row] : day.inbound.archiveBytes[row], f.amount);
      return;
    }
    default: {
      ShowMark(sink.screen, 'p', kRed);
      if (f.malformed) return Skip(sink.tally);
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
