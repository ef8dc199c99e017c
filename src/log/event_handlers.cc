#include "log/event_handlers.h"

#include "base/text_ops.h"
#include "tables/reading_state.h"

namespace vantomir {

namespace {

// The tail of a line after its first n characters; empty when the line is
// shorter, where a plain cut would fail.
std::string_view Tail(std::string_view line, std::size_t n) {
  return line.size() > n ? line.substr(n) : std::string_view();
}

}  // namespace

void HandleBeginLine(LineSink& sink, std::string_view line) {
  sink.tally.lastBeginLine.assign(Left(line, kBeginTextBytes));
  if (Contains(line, "BEGIN")) sink.tally.beginInEffect.emplace(Left(line, kKeptBeginBytes));
}

void HandleEndLine(LineSink& sink, std::string_view line) { sink.tally.lastEndLine.assign(Left(line, kEndTextBytes)); }

void HandleErrorLine(LineSink& sink, std::string_view line) {
  if (Contains(line, "! Maximum messages to link")) return;
  CountEvent(sink.tally.events, EventKind::kError);
  OutFile& out = sink.side[SideFile::kError];
  // The begin header is columns 7 to 26 of the latest BEGIN text; a text of
  // fewer than 7 characters gives an empty header line.
  if (sink.tally.lastBeginLine.empty()) {
    ++sink.tally.errorsBeforeHeader;
  } else {
    out.WriteLine(Tail(sink.tally.lastBeginLine, 6));
  }
  out.WriteLine(line);
}

void HandleForwardLine(LineSink& sink, std::string_view line) {
  CountEvent(sink.tally.events, EventKind::kForward);
  std::string_view t = Tail(line, 15);
  Column i = Search(t, "b");
  // Up to and including the character after the first "b"; the first
  // character alone when there is no "b".
  sink.side[SideFile::kForward].WriteLine(Left(t, i + 1));
}

void HandleRemapLine(LineSink& sink, std::string_view line) {
  CountEvent(sink.tally.events, EventKind::kRemap);
  std::string_view t = Tail(line, 13);
  Column i = Search(t, "subj:");
  OutFile& out = sink.side[SideFile::kRemap];
  // The blank before "subj:" and the subject are dropped; without "subj:"
  // the whole tail is kept.
  if (i == 0)
    out.Write(t);
  else if (i >= 2)
    out.Write(Left(t, i - 2));
  out.WriteLine("]");
}

void HandleAreafixLine(LineSink& sink, std::string_view line) {
  CountEvent(sink.tally.events, EventKind::kAreafix);
  sink.side[SideFile::kAreafix].WriteLine(line);
}

}  // namespace vantomir
