#include "log/read_log.h"

#include "base/text_ops.h"
#include "log/selectors.h"

namespace vantomir {

LogPass::LogPass(const File& log, const LogStart& start, int threads)
    : reader_(log, threads, LogReader::kBlock, start), startBase_(start.lineBase) {}

bool LogPass::FindBegin(std::string* line, std::uint64_t* number) { return reader_.FindBegin(line, number); }

Opening LogPass::Open(const GoingOn& on, std::string* line, std::uint64_t* number) {
  const std::uint64_t restNumber = startBase_ + 1;
  bool restSeen = !on.dropCutRest;
  const bool mayGoOn = on.beginLine != nullptr;
  auto goOn = [&] {
    line->assign(*on.beginLine);
    *number = startBase_;
    return Opening::kSessionGoesOn;
  };
  // Line by line only while the session may go on or the rest is ahead;
  // then the scan for "BEGIN" as a first read does it.
  std::string text;
  std::uint64_t at = 0;
  while (mayGoOn || !restSeen) {
    if (!reader_.NextLine(&text, &at)) return Opening::kNoBegin;
    const bool begins = Contains(text, "BEGIN");
    if (!restSeen) {
      restSeen = true;
      if (at == restNumber) {
        // A rest that holds "BEGIN" is the processor's next line, written
        // straight after the cut: the session starts there.
        if (begins) {
          line->swap(text);
          *number = at;
          return Opening::kBeginFound;
        }
        restSkipped_ = !text.empty();
        if (mayGoOn && (restSkipped_ || Classify(text) != Selector::kNone)) return goOn();
        continue;
      }
      if (mayGoOn && on.restHasText) {
        reader_.KeepForTally();
        return goOn();
      }
    }
    if (begins) {
      line->swap(text);
      *number = at;
      return Opening::kBeginFound;
    }
    if (mayGoOn && Classify(text) != Selector::kNone) {
      reader_.KeepForTally();
      return goOn();
    }
  }
  return FindBegin(line, number) ? Opening::kBeginFound : Opening::kNoBegin;
}

void LogPass::TallyRest(LineSink& sink) { reader_.TallyRest(sink); }

}  // namespace vantomir
