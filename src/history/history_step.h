// ConsolidateHistory: the day's current-day files merged into the three
// history files, and the new versions committed.
//
// Crash-safe: a history file is never changed in place. The whole merge is
// worked out in memory first (a failure there changes nothing); then each new
// version is written in full beside its file and flushed, all of them before
// the first rename; only then are they renamed over the old files and the
// directory flushed. A kill or power cut at any moment leaves each history
// file exactly as before the run or exactly as merged.
#pragma once

#include "history/record_files.h"
#include "platform/file_system.h"

namespace vantomir {

// The history files as the merge left them, for the reload. The failures go
// in the order of a file at a time: every read, then every check, then every
// merge, then the commit.
HistoryFiles ConsolidateHistory(FileSystem& fs, const DayFiles& day, float firstDayNumber);

}  // namespace vantomir
