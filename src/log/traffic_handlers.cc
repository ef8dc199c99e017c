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
  run.screen.Write(std::string_view(&mark, 1));
}

// The text from column p that ends before column end, or false when end is 0
// (the search for it found nothing) or lies before p.
bool Piece(std::string_view line, Column p, Column end, std::string_view* piece) {
  if (end - p < 0) return false;
  *piece = Mid(line, p, end - p);
  return true;
}

// Netmail counts stand in columns 45 to 48 for both directions.
void HandleNetmailLine(RunState& run, std::string_view line, bool received) {
  double r = LeadingNumber(Mid(line, 45, 4));
  if (!FitsSingle(r)) return Skip(run);
  float count = static_cast<float>(r);
  std::size_t row = FindOrAdd(run.echo, kNetmailTag);
  if (count != 0) AddToSingle(received ? run.echo.received[row] : run.echo.sent[row], count);
}

}  // namespace

void HandleEchoLine(RunState& run, std::string_view line) {
  std::string_view tag;
  if (!Piece(line, 13, Search(line, 13, " ") + 1, &tag)) return Skip(run);
  double r = LeadingNumber(Mid(line, 45, 4));
  double s = LeadingNumber(Mid(line, 57, 4));
  if (!FitsSingle(r) || !FitsSingle(s)) return Skip(run);
  float received = static_cast<float>(r);
  float sent = static_cast<float>(s);
  if (received == 0 && sent == 0) {
    // A duplicates line: the count goes to the node of the last packet or
    // archive (row 0 before the first one, which nothing reports).
    Column d = Search(line, "Dupes=");
    double dupes = d != 0 ? LeadingNumber(Mid(line, d + 6, 4)) : 0;
    if (!FitsSingle(dupes)) return Skip(run);
    FindOrAdd(run.echo, tag);
    if (d != 0) AddToSingle(run.inbound.dupes[run.inbound.currentRow], dupes);
    return;
  }
  std::size_t row = FindOrAdd(run.echo, tag);
  AddToSingle(run.echo.received[row], received);
  AddToSingle(run.echo.sent[row], sent);
}

void HandleNetmailInLine(RunState& run, std::string_view line) { HandleNetmailLine(run, line, true); }

void HandleNetmailOutLine(RunState& run, std::string_view line) { HandleNetmailLine(run, line, false); }

void HandlePacketInLine(RunState& run, std::string_view line) {
  ShowMark(run, 'u', kCyan);
  Column o = Search(line, "O=");
  Column k = Search(line, o + 2, ":") + 1;  // skips a zone and its colon
  Column sp = Search(line, k, " ");
  Column at = Search(line, k, "@");
  Column e = (at != 0 && at < sp) ? at : sp;
  std::string_view node;
  if (e == 0 || !Piece(line, k, e, &node)) return Skip(run);
  if (node.size() >= 2 && node.substr(node.size() - 2) == ".0") node.remove_suffix(2);
  Column p = Search(line, e, "S=") + 2;
  std::string_view bytes;
  Column q = Search(line, p, "b");
  if (q == 0 || !Piece(line, p, q, &bytes)) return Skip(run);
  double amount = LeadingNumber(bytes);
  if (!FitsSingle(amount)) return Skip(run);
  std::size_t row = FindOrAdd(run.inbound, node);
  AddToSingle(run.inbound.packetBytes[row], amount);
}

void HandleArchiveInLine(RunState& run, std::string_view line) {
  ShowMark(run, 'a', kGreen);
  Column k = Search(line, "from") + 5;
  Column e = Search(line, k, ";");
  std::string_view node;
  if (e == 0 || !Piece(line, k, e, &node)) return Skip(run);
  Column p = e + 2;
  Column q = Search(line, p, "b");
  std::string_view bytes;
  if (q == 0 || !Piece(line, p, q, &bytes)) return Skip(run);
  double amount = LeadingNumber(bytes);
  if (!FitsSingle(amount)) return Skip(run);
  std::size_t row = FindOrAdd(run.inbound, node);
  AddToSingle(run.inbound.archiveBytes[row], amount);
}

void HandlePacketOutLine(RunState& run, std::string_view line) {
  ShowMark(run, 'p', kRed);
  Column b = Search(line, 16, " ");
  std::string_view node;
  if (b == 0 || !Piece(line, 16, b + 1, &node)) return Skip(run);
  Column l = Search(line, "(");
  if (l == 0) return Skip(run);
  Column q = Search(line, l, "b");
  std::string_view bytes;
  if (q == 0 || !Piece(line, l + 1, l + 1 + (q - l), &bytes)) return Skip(run);
  double amount = LeadingNumber(bytes);
  if (!FitsSingle(amount)) return Skip(run);
  std::size_t row = FindOrAdd(run.outbound, node);
  AddToSingle(run.outbound.packetBytes[row], amount);
}

}  // namespace vantomir
