// ConsolidateHistory: the day's current-day files merged into the three
// cumulative files. The current-day files are taken from run.dayImages,
// which holds the very bytes WriteCurrentDayFiles wrote.
//
// Crash-safe: a kept file is never changed in place. The whole merge is
// worked out in memory first (a failure there changes nothing); then each
// new version is written in full to a new file beside it and flushed, and
// only when all of them are written are they renamed over the old ones and
// the directory flushed. A kill or power cut at any moment leaves each kept
// file exactly as before the run or exactly as merged.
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
#include "platform/background_task.h"

namespace vantomir {

// The new image of a kept file: `kept` merged with the day records in `day`.
// `firstDayNumber` is rounded to an int16 stamp when a row is appended.
std::string MergeKeptFile(const RecordLayout& layout, std::string kept, const std::string& day, float firstDayNumber);

// Fails with code 6 when a record of a kept file (the HistoryHeader aside)
// holds a number that is not finite or a double too large for single precision.
void CheckKeptNumbers(const RecordLayout& layout, const std::string& kept);

// Works out the merge into run.keptImages, each large kept file checked and
// merged on a thread of its own while the next is read; the writing of the
// new versions, their flushes and renames are started as `commit`, which
// reads those images and which a caller finishes before it changes them or
// touches a file.
void ConsolidateHistory(RunState& run, BackgroundTask& commit);

}  // namespace vantomir
