// A log read on from where an earlier merge stopped: the bytes around the
// place it stopped, and the state an earlier reading left, worked out from
// the merged bytes themselves where the journal did not keep it.
#pragma once

#include <cstdint>

#include "platform/file.h"
#include "tables/reading_state.h"

namespace vantomir {

// Where the merged part ended.
struct CutPlace {
  // Its last byte is neither a CR nor an LF: it ended inside a line, whose
  // rest is the new part's first line.
  bool insideLine = false;
  // That rest holds at least one byte of text before its line end.
  bool restHasText = false;
};

// Looks at the bytes either side of byte `merged` (more than 0) of the log.
CutPlace LookAtCut(const File& log, std::uint64_t merged);

// The state that one reading of the log's first `bytes` bytes leaves: its
// lines split and picked as the main loop does, the first to contain
// "BEGIN" ending the scan.
ReadingState DeriveReadingState(const File& log, std::uint64_t bytes);

}  // namespace vantomir
