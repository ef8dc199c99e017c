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
// The day series joins the commit: the day's block (the blocks of every day
// a catch-up merged since its last commit) is appended to VANTOMIR.DAY and
// flushed with the new versions, the journal records the length that
// leaves, and recovery cuts off anything beyond it; a new history's first
// commit sets the earlier series aside first. Only a
// journal that applies to the files says where the series ends; without
// one, its blocks do (CommittedEnd in day_series.h), and nothing is cut when
// they say nothing, so that neither a stranger's journal nor a damaged block
// ever cuts a sound one.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "history/committed_history.h"
#include "history/day_series.h"
#include "history/history_header.h"
#include "history/journal.h"
#include "history/record_files.h"
#include "platform/file_system.h"

namespace vantomir {

// What merged days wait to commit: the files to rewrite, the days' blocks
// in order, whether the series of an earlier history goes aside first; and
// of the last day, its number and the history hash its merge found.
struct PendingCommit {
  bool any = false;
  PerTable<bool> rewrite{};
  std::string blocks;
  std::uint64_t blocksAt = 0;  // where the series ended when the first was merged
  bool setAside = false;
  std::optional<float> addedDay;
  Hash128 mergeBase;
};

// The history of a merge: the committed files held, and what the commit
// builds on.
struct History {
  HistoryFiles files;
  PerTable<bool> present;
  std::optional<Journal> journal;  // as in CommittedHistory
  bool journalIgnored = false;
  // The history files were those of an earlier run, whose block the journal
  // now stands for; what was merged after it is set aside.
  bool restored = false;
  SeriesCommit series;
  bool seriesOfEarlierHistory = false;
  // The series' index of merged logs, as the next journal records it.
  std::vector<LedgerEntry> ledger;
  // With the page: the walk of the series at the start, for its outline and
  // its days again, and each committed day's totals in file order.
  std::shared_ptr<SeriesReader> walk;
  std::optional<std::vector<DayTotals>> seriesTotals;
  // After a commit that added a day to the series: its number, and the
  // history hash its merge found, as its block records them.
  std::optional<float> addedDay;
  Hash128 mergeBase;
  // Days merged since the last commit; the files, the journal and the
  // ledger above already hold them.
  PendingCommit pending;
};

// The history as the last commit left it, put right (a committed
// replacement put in place, leftovers removed, the series cut back to what
// the commit left) and its files held; with `walk`, the series walked too,
// each day also to `each` when given. Run under the directory lock, before
// any other file of the history is touched.
History OpenHistory(FileSystem& fs, bool walk = false, HistoryVisitor* each = nullptr);

// The ledger of the block of `history`'s series that starts at `start`,
// committed or waiting for its commit.
std::optional<BlockLedger> LedgerBlock(FileSystem& fs, const History& history, std::uint64_t start);

// Merges the day into `history` in memory, for a commit to come: the files,
// the day's block (numbered `dayNumber`; none for a log without a BEGIN
// line, which holds no day) and the journal of `merged`, which the next
// log's read goes on from. Checks the files' numbers before any merge.
void MergeDay(History& history, const DayFiles& day, const EventCounts& events, const FirstReportingDay& first,
              const MergedLog& merged, std::optional<float> dayNumber);

// Commits every day merged since the last commit, as one: `committed` turns
// true at the commit point. Returns the history as committed.
History CommitHistory(FileSystem& fs, History history, bool* committed);

// Merges the day into `history` and commits the new versions with a journal
// of `merged`, the bytes of the log the day came from, and the day's block
// of the day series, numbered `dayNumber` (none for a log without a BEGIN
// line, which holds no day); returns the history as committed. `committed` turns true at the commit point, so that a
// failure after it is known to have added the day. The failures go in the order of a file at a time: every check, then
// every merge, then the commit.
History ConsolidateHistory(FileSystem& fs, History history, const DayFiles& day, const EventCounts& events,
                           const FirstReportingDay& first, const MergedLog& merged, std::optional<float> dayNumber,
                           bool* committed);

}  // namespace vantomir
