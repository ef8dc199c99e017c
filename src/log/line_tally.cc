#include "log/line_tally.h"

#include "log/event_handlers.h"
#include "log/traffic_handlers.h"
#include "log/traffic_lines.h"

namespace vantomir {

void DispatchEventLine(LineSink& sink, Selector kind, std::string_view line) {
  switch (kind) {
    case Selector::kForward:
      return HandleForwardLine(sink, line);
    case Selector::kRemap:
      return HandleRemapLine(sink, line);
    case Selector::kAreafix:
      return HandleAreafixLine(sink, line);
    case Selector::kBegin:
      return HandleBeginLine(sink, line);
    case Selector::kEnd:
      return HandleEndLine(sink, line);
    case Selector::kError:
      return HandleErrorLine(sink, line);
    default:
      return;
  }
}

void DispatchLine(LineSink& sink, std::string_view line) {
  const Selector kind = Classify(line);
  if (!IsTraffic(kind)) return DispatchEventLine(sink, kind, line);
  HandleTrafficLine(sink, kind, line);
}

}  // namespace vantomir
