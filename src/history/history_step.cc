#include "history/history_step.h"

#include <exception>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "base/failure.h"
#include "history/merge.h"
#include "platform/replacement.h"

namespace vantomir {

namespace {

// Room after a history file's bytes for a typical day's new rows, so that the
// merge seldom moves them; the day is not known yet when they are read.
constexpr std::size_t kRoomForNewRows = 256 << 10;

const std::string kJournalTemp = std::string(kJournalName) + ".tmp";

std::string TempName(Table t) { return std::string(kLayouts[t]->historyName) + ".tmp"; }

std::size_t DayRows(const DayFiles& day, Table t) { return RecordCount(day[t].size(), kLayouts[t]->dayLength); }

bool ReadIfPresent(FileSystem& fs, const std::string& name, std::string* bytes, std::size_t room = 0) {
  return ReadFileIfPresent(fs, name, bytes, std::numeric_limits<std::size_t>::max(), room);
}

// Past the commit point: the commit made durable, then every new version put
// in place. A rename that fails is tried once more after the others; a
// version still not in place, or all of them when the commit may not be on
// the disk, is left for the recovery of the next run, and the first failure
// goes on.
void FinishCommit(FileSystem& fs, PerTable<std::optional<Replacement>>& pending) {
  for (std::optional<Replacement>& p : pending) {
    if (p) p->Keep();
  }
  fs.SyncDirectory();
  std::exception_ptr failure;
  for (int attempt = 0; attempt < 2; ++attempt) {
    for (std::optional<Replacement>& p : pending) {
      if (!p || p->committed()) continue;
      try {
        p->Commit();
      } catch (const Failure&) {
        if (!failure) failure = std::current_exception();
      }
    }
  }
  try {
    fs.SyncDirectory();
  } catch (const Failure&) {
    if (!failure) failure = std::current_exception();
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace

History OpenHistory(FileSystem& fs) {
  RemoveIfPresent(fs, kJournalTemp);
  std::string journalBytes;
  std::optional<Journal> journal;
  if (ReadIfPresent(fs, kJournalName, &journalBytes)) journal = DecodeJournal(journalBytes);

  History history;
  HistoryFiles pending;
  PerTable<bool> hasPending;
  bool anyPending = false;
  for (Table t : kTables) {
    history.present[t] = ReadIfPresent(fs, kLayouts[t]->historyName, &history.files[t], kRoomForNewRows);
    hasPending[t] = ReadIfPresent(fs, TempName(t), &pending[t], kRoomForNewRows);
    anyPending = anyPending || hasPending[t];
  }
  if (anyPending) {
    HistoryFiles combined;
    PerTable<bool> present;
    for (Table t : kTables) {
      present[t] = hasPending[t] || history.present[t];
      combined[t] = hasPending[t] ? pending[t] : history.files[t];
    }
    if (journal && HistoryHash(combined, present) == journal->historyHash) {
      // Committed but not yet all in place: the replacement is finished.
      for (Table t : kTables) {
        if (hasPending[t]) fs.Rename(TempName(t), kLayouts[t]->historyName);
      }
      fs.SyncDirectory();
      history.files = std::move(combined);
      history.present = present;
    } else {
      for (Table t : kTables) {
        if (hasPending[t]) fs.Remove(TempName(t));
      }
    }
  }
  if (journal && HistoryHash(history.files, history.present) == journal->historyHash) history.journal = journal;
  return history;
}

History ConsolidateHistory(FileSystem& fs, History history, const DayFiles& day, const FirstReportingDay& first,
                           const MergedLog& merged, bool* committed) {
  HistoryFiles& files = history.files;
  for (Table t : kTables) CheckHistoryNumbers(*kLayouts[t], files[t]);

  // A history file is rewritten when its day has rows, and created empty
  // when missing; ESTATS.DAT also when its header is new.
  PerTable<bool> rewrite;
  for (Table t : kTables) rewrite[t] = DayRows(day, t) >= 1 || !history.present[t];
  if (!first.newHeader.empty() && files[Table::kEcho].empty()) {
    files[Table::kEcho] = first.newHeader;
    rewrite[Table::kEcho] = true;
  }
  for (Table t : kTables) {
    if (DayRows(day, t) >= 1) files[t] = MergeHistoryFile(*kLayouts[t], std::move(files[t]), day[t], first.dayNumber);
    history.present[t] = true;
  }
  const Journal journal{merged, HistoryHash(files, history.present)};

  // All are written before the first flush, so that the flushes go to the
  // disk together; a version not renamed when a step fails is removed.
  PerTable<std::optional<Replacement>> pending;
  for (Table t : kTables) {
    if (rewrite[t]) pending[t].emplace(fs, kLayouts[t]->historyName, files[t]);
  }
  Replacement journalFile(fs, kJournalName, EncodeJournal(journal));
  for (std::optional<Replacement>& p : pending) {
    if (p) p->Sync();
  }
  journalFile.Sync();
  journalFile.Commit();
  *committed = true;
  FinishCommit(fs, pending);
  history.journal = journal;
  return history;
}

}  // namespace vantomir
