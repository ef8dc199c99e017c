// The history files from the start of a run to its commit: recovery and the
// read at the start, the merge of the day, and the commit of the new
// versions, all or nothing across the three files.
//
// The commit: every new version (NAME.tmp beside its file) and the new
// journal (VANTOMIR.JNL.tmp) are written in full and flushed, and the
// directory too, so that their names are on the disk; then the journal is
// renamed into place — the commit point — and the directory flushed, so
// that the commit is on the disk before any history file changes; then the
// new versions are renamed over the old files and the directory is flushed
// again. The journal records the hash of the three files as the commit
// leaves them.
//
// Recovery, at the start of every run: leftover versions beside the history
// files belong to a commit exactly when, put in place of their files, they
// make the three files the journal records; they are then renamed into place
// (the replacement rolled forward), and removed otherwise. A leftover
// VANTOMIR.JNL.tmp never passed the commit point and is removed. So after a
// run that ends in any way, and the start of the next one, the three files
// are either all as before that run or all as after it.
//
// The day series joins the commit: the day's block is appended to
// VANTOMIR.DAY and flushed with the new versions, the journal records the
// length that leaves, and recovery cuts off anything beyond it. Only a
// journal that applies to the files says where the series ends; without
// one, its blocks do (CommittedEnd in day_series.h), and nothing is cut when
// they say nothing, so that neither a stranger's journal nor a damaged block
// ever cuts a sound one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "history/day_series.h"
#include "history/history_header.h"
#include "history/journal.h"
#include "history/record_files.h"
#include "platform/file_system.h"

namespace vantomir {

struct History {
  HistoryFiles files;
  PerTable<bool> present;
  // The journal, kept only while the three files are what it records.
  std::optional<Journal> journal;
  // VANTOMIR.JNL is there but is no journal (damaged, cut, of another kind)
  // or records other history files: the log is added in full.
  bool journalIgnored = false;
  // What the last commit left of VANTOMIR.DAY: its length (the file is
  // shorter only when damage cut it) and the check of its last block.
  SeriesCommit series;
  std::size_t seriesLostDays = 0;  // the days of the series lost to damage
  SeriesDamage seriesDamage;
  // Each committed day's totals, in file order, when asked for (OpenHistory).
  std::optional<std::vector<DayTotals>> seriesTotals;
  // The three files are missing or empty, and VANTOMIR.DAY holds the days
  // of an earlier history: no reader counts them, and the next commit sets
  // them aside.
  bool seriesOfEarlierHistory = false;
};

// Recovers and reads the history; run under the directory lock, before any
// other file of the history is touched.
History OpenHistory(FileSystem& fs, bool seriesTotals = false);

// A history file as its last commit left it: the file that holds it (the
// file itself, or its new version beside it when the replacement was
// committed but not yet put in place) and its length.
struct CommittedFile {
  std::string name;
  std::uint64_t length = 0;
};

// The history as its last commit left it, found without changing any file
// and without holding the files: they are hashed a piece at a time against
// the journal, as OpenHistory's recovery would, but nothing is renamed, cut
// or removed.
struct CommittedHistory {
  PerTable<std::optional<CommittedFile>> files;  // none: missing
  std::optional<Journal> journal;                // as in History
  bool journalIgnored = false;
  SeriesCommit series;
  std::size_t seriesLostDays = 0;
  SeriesDamage seriesDamage;
  // The number of the series' last day, NaN when there is none or it is not
  // known (see CheckSeries).
  float seriesLastDay = 0;
};
CommittedHistory ReadCommittedHistory(FileSystem& fs);

// The first reporting day that the header of a committed ESTATS.DAT of at
// least one byte gives, as EstablishFirstReportingDay has it; the header's
// bytes (the file's first 35, or all of a shorter one).
FirstReportingDay CommittedFirstReportingDay(FileSystem& fs, const CommittedFile& estats);
std::string CommittedHeader(FileSystem& fs, const CommittedFile& estats);

// Merges the day into `history` and commits the new versions with a journal
// of `merged`, the bytes of the log the day came from, and the day's block
// of the day series, numbered `dayNumber` (none for a log without a BEGIN
// line, which holds no day); returns the history as committed. `committed` turns true at the commit point, so that a
// failure after it is known to have added the day. The failures go in the order of a file at a time: every check, then
// every merge, then the commit.
History ConsolidateHistory(FileSystem& fs, History history, const DayFiles& day, const FirstReportingDay& first,
                           const MergedLog& merged, std::optional<float> dayNumber, bool* committed);

}  // namespace vantomir
