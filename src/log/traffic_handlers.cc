#include "log/traffic_handlers.h"

#include "log/arithmetic.h"
#include "log/leading_number.h"
#include "log/text_ops.h"

namespace vantomir {

namespace {

void Skip(RunState& run) {
  if (run.skippedLines++ == 0) run.firstSkippedLine = run.lineNumber;
}

void ShowMark(RunState& run, char mark, int background) {
  run.screen.SetColours(kBrightWhite, background);
  run.screen.Mark(mark);
}

// The text from column p that ends before column end, or false when end is 0
// (the search for it found nothing) or lies before p.
bool Piece(std::string_view line, Column p, Column end, std::string_view* piece) {
  if (end - p < 0) return false;
  *piece = Mid(line, p, end - p);
  return true;
}

TrafficFields Malformed() {
  TrafficFields fields;
  fields.counts.malformed = true;
  return fields;
}

TrafficFields Keyed(const TrafficCounts& counts, std::string_view key) {
  return TrafficFields{counts, TrafficKey{key, HashKey(key)}};
}

TrafficFields ReadEchoLine(std::string_view line) {
  TrafficCounts f;
  std::string_view tag;
  if (!Piece(line, 13, Search(line, 13, " ") + 1, &tag)) return Malformed();
  double r = LeadingNumber(Mid(line, 45, 4));
  double s = LeadingNumber(Mid(line, 57, 4));
  if (!FitsSingle(r) || !FitsSingle(s)) return Malformed();
  f.received = static_cast<float>(r);
  f.sent = static_cast<float>(s);
  if (f.received == 0 && f.sent == 0) {
    // A duplicates line: the count goes to the node of the last packet or
    // archive (row 0 before the first one, which nothing reports).
    Column d = Search(line, "Dupes=");
    double dupes = d != 0 ? LeadingNumber(Mid(line, d + 6, 4)) : 0;
    if (!FitsSingle(dupes)) return Malformed();
    f.hasDupes = d != 0;
    f.amount = dupes;
  }
  return Keyed(f, tag);
}

// Netmail counts stand in columns 45 to 48 for both directions.
TrafficFields ReadNetmailLine(std::string_view line) {
  double r = LeadingNumber(Mid(line, 45, 4));
  if (!FitsSingle(r)) return Malformed();
  TrafficCounts f;
  f.amount = static_cast<float>(r);
  return Keyed(f, kNetmailTag);
}

TrafficFields WithBytes(std::string_view node, std::string_view bytes) {
  TrafficCounts f;
  f.amount = LeadingNumber(bytes);
  if (!FitsSingle(f.amount)) return Malformed();
  return Keyed(f, node);
}

TrafficFields ReadPacketInLine(std::string_view line) {
  Column o = Search(line, "O=");
  Column k = Search(line, o + 2, ":") + 1;  // skips a zone and its colon
  Column sp = Search(line, k, " ");
  Column at = Search(line, k, "@");
  Column e = (at != 0 && at < sp) ? at : sp;
  std::string_view node;
  if (e == 0 || !Piece(line, k, e, &node)) return Malformed();
  if (node.size() >= 2 && node.substr(node.size() - 2) == ".0") node.remove_suffix(2);
  Column p = Search(line, e, "S=") + 2;
  std::string_view bytes;
  Column q = Search(line, p, "b");
  if (q == 0 || !Piece(line, p, q, &bytes)) return Malformed();
  return WithBytes(node, bytes);
}

TrafficFields ReadArchiveInLine(std::string_view line) {
  Column k = Search(line, "from") + 5;
  Column e = Search(line, k, ";");
  std::string_view node;
  if (e == 0 || !Piece(line, k, e, &node)) return Malformed();
  Column p = e + 2;
  Column q = Search(line, p, "b");
  std::string_view bytes;
  if (q == 0 || !Piece(line, p, q, &bytes)) return Malformed();
  return WithBytes(node, bytes);
}

TrafficFields ReadPacketOutLine(std::string_view line) {
  Column b = Search(line, 16, " ");
  std::string_view node;
  if (b == 0 || !Piece(line, 16, b + 1, &node)) return Malformed();
  Column l = Search(line, "(");
  if (l == 0) return Malformed();
  Column q = Search(line, l, "b");
  std::string_view bytes;
  if (q == 0 || !Piece(line, l + 1, l + 1 + (q - l), &bytes)) return Malformed();
  return WithBytes(node, bytes);
}

}  // namespace

TrafficFields ReadTrafficLine(Selector kind, std::string_view line) {
  switch (kind) {
    case Selector::kEcho:
      return ReadEchoLine(line);
    case Selector::kPacketIn:
      return ReadPacketInLine(line);
    case Selector::kArchiveIn:
      return ReadArchiveInLine(line);
    case Selector::kPacketOut:
      return ReadPacketOutLine(line);
    default:
      return ReadNetmailLine(line);
  }
}

namespace {

// The row of the line's key in `table`, looked up once.
template <typename Table>
std::size_t RowOf(Table& table, const TrafficKey& key, std::size_t& row) {
  if (row == 0) return row = FindOrAdd(table, key.text, key.hash);
  table.currentRow = row;
  return row;
}

}  // namespace

void TallyTrafficLine(RunState& run, Selector kind, const TrafficCounts& f, const TrafficKey& key, std::size_t& row) {
  switch (kind) {
    case Selector::kEcho: {
      if (f.malformed) return Skip(run);
      RowOf(run.echo, key, row);
      if (f.received == 0 && f.sent == 0) {
        if (f.hasDupes) AddToSingle(run.inbound.dupes[run.inbound.currentRow], f.amount);
        return;
      }
      AddToSingle(run.echo.received[row], f.received);
      AddToSingle(run.echo.sent[row], f.sent);
      return;
    }
    case Selector::kNetmailIn:
    case Selector::kNetmailOut: {
      if (f.malformed) return Skip(run);
      RowOf(run.echo, key, row);
      if (f.amount != 0) {
        AddToSingle(kind == Selector::kNetmailIn ? run.echo.received[row] : run.echo.sent[row], f.amount);
      }
      return;
    }
    case Selector::kPacketIn:
    case Selector::kArchiveIn: {
      const bool packet = kind == Selector::kPacketIn;
      ShowMark(run, packet ? 'u' : 'a', packet ? kCyan : kGreen);
      if (f.malformed) return Skip(run);
      RowOf(run.inbound, key, row);
      AddToSingle(packet ? run.inbound.packetBytes[row] : run.inbound.archiveBytes[row], f.amount);
      return;
    }
    default: {
      ShowMark(run, 'p', kRed);
      if (f.malformed) return Skip(run);
      RowOf(run.outbound, key, row);
      AddToSingle(run.outbound.packetBytes[row], f.amount);
      return;
    }
  }
}

void HandleTrafficLine(RunState& run, Selector kind, std::string_view line) {
  const TrafficFields fields = ReadTrafficLine(kind, line);
  std::size_t row = 0;
  TallyTrafficLine(run, kind, fields.counts, fields.key, row);
}

void HandleEchoLine(RunState& run, std::string_view line) { HandleTrafficLine(run, Selector::kEcho, line); }
void HandleNetmailInLine(RunState& run, std::string_view line) { HandleTrafficLine(run, Selector::kNetmailIn, line); }
void HandleNetmailOutLine(RunState& run, std::string_view line) { HandleTrafficLine(run, Selector::kNetmailOut, line); }
void HandlePacketInLine(RunState& run, std::string_view line) { HandleTrafficLine(run, Selector::kPacketIn, line); }
void HandleArchiveInLine(RunState& run, std::string_view line) { HandleTrafficLine(run, Selector::kArchiveIn, line); }
void HandlePacketOutLine(RunState& run, std::string_view line) { HandleTrafficLine(run, Selector::kPacketOut, line); }

}  // namespace vantomir
