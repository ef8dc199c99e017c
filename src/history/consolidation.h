// ConsolidateHistory: the day's current-day files merged into the three
// cumulative files. The current-day files are taken from run.dayImages,
// which holds the very bytes WriteCurrentDayFiles wrote.
//
// Crash-safe: a kept file is never changed in place. The whole merge is
// worked out in memory first (a failure there changes nothing); then each
// new version is written in full to a new file beside it and flushed, and
// only when all of them are written, and the run has written the "TODAY'S"
// part of the report and reached the history step, are they renamed over
// the old ones and the directory flushed. A kill or power cut at any moment
// leaves each kept file exactly as before the run or exactly as merged; a
// failure before the history step leaves them as before.
//
// A kept file is rewritten exactly when its current-day file holds at least
// one record; a missing one is created empty otherwise. The result is that of
// merging record by record in place: each current row is looked up from the
// first data record on, added to the first record with an equal key field, or
// appended after the last record with the firstDay stamp of the history's
// first reporting day, and appended rows are found by later rows. Keys are
// found through an index, so a merge costs time in proportion to the rows.
#pragma once

#include <string>

#include "control/run_state.h"
#include "history/record_files.h"

namespace vantomir {

// The new image of a kept file: `kept` merged with the day records in `day`.
// `firstDayNumber` is rounded to an int16 stamp when a row is appended.
std::string MergeKeptFile(const RecordLayout& layout, std::string kept, const std::string& day, float firstDayNumber);

// Fails with code 6 when a record of a kept file (the HistoryHeader aside)
// holds a number that is not finite or a double too large for single precision.
void CheckKeptNumbers(const RecordLayout& layout, const std::string& kept);

// Reads and checks the kept files, waits for the day, then works out the
// merge into run.keptImages and tells run.consolidation; then writes and
// flushes the new versions and, on the run's word, renames them. A large
// kept file is checked and merged on a thread of its own, the next one read
// meanwhile. Runs on run.consolidation's thread, from StartConsolidation.
void ConsolidateHistory(RunState& run);

// Starts ConsolidateHistory beside the rest of the run: as soon as the first
// reporting day is known, so that the kept files are read while the log is.
void StartConsolidation(RunState& run);

// Hands the current-day images in run.dayImages to the consolidation (started
// here when the log held no "BEGIN" line). The run waits for the merge and
// gives the word to commit in RunHistoryStep, or gives up on its way out of a
// failure.
void HandOverDay(RunState& run);

}  // namespace vantomir
