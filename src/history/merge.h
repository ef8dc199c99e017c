// The merge of a day into a history file, worked out in memory.
//
// A history file is rewritten exactly when its current-day file holds at
// least one record; a missing one is created empty otherwise. The result is
// that of merging record by record in place: each current row is looked up
// from the first data record on, added to the first record with an equal key
// field, or appended after the last record with the firstDay stamp of the
// history's first reporting day, and appended rows are found by later rows.
// Keys are found through an index, so a merge costs time in proportion to
// the rows.
#pragma once

#include <cstddef>
#include <string>

#include "history/record_files.h"

namespace vantomir {

// The new bytes of a history file: `history` merged with the day records in
// `day`. `firstDayNumber` is rounded to an int16 stamp when a row is appended.
std::string MergeHistoryFile(const RecordLayout& layout, std::string history, const std::string& day,
                             float firstDayNumber);

// Fails with code 6 when a record of a history file (the HistoryHeader aside)
// holds a number that is not finite or a double too large for single precision.
void CheckHistoryNumbers(const RecordLayout& layout, const std::string& history);
// The same of one record, number `record` of its file, for a reader that
// takes the file a piece at a time.
void CheckHistoryRecord(const RecordLayout& layout, const char* r, std::size_t record);

}  // namespace vantomir
