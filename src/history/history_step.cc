#include "history/history_step.h"

#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "history/merge.h"
#include "platform/replacement.h"

namespace vantomir {

namespace {

std::size_t DayRows(const DayFiles& day, Table t) { return RecordCount(day[t].size(), kLayouts[t]->dayLength); }

// Writes the new versions that `rewrite` names beside their files, flushes
// them all, renames them over the old files and flushes the directory. A
// version not yet renamed when a step fails is removed.
void CommitHistoryFiles(FileSystem& fs, const HistoryFiles& files, const PerTable<bool>& rewrite) {
  PerTable<std::optional<Replacement>> pending;
  // All are written before the first flush, so that the flushes go to the
  // disk together.
  for (Table t : kTables) {
    if (rewrite[t]) pending[t].emplace(fs, kLayouts[t]->historyName, files[t]);
  }
  for (std::optional<Replacement>& p : pending) {
    if (p) p->Sync();
  }
  for (std::optional<Replacement>& p : pending) {
    if (p) p->Commit();
  }
  fs.SyncDirectory();
}

}  // namespace

HistoryFiles ConsolidateHistory(FileSystem& fs, const DayFiles& day, float firstDayNumber) {
  // A leftover of a killed run goes first.
  for (Table t : kTables) RemoveIfPresent(fs, std::string(kLayouts[t]->historyName) + ".tmp");

  HistoryFiles files;
  PerTable<bool> present;
  for (Table t : kTables) {
    // With room for every day row to be appended in place (and a partial
    // record made whole), so that the merge never moves the file's bytes.
    const std::size_t room = (DayRows(day, t) + 2) * kLayouts[t]->historyLength;
    present[t] =
        ReadFileIfPresent(fs, kLayouts[t]->historyName, &files[t], std::numeric_limits<std::size_t>::max(), room);
  }
  for (Table t : kTables) CheckHistoryNumbers(*kLayouts[t], files[t]);

  // A history file is rewritten when its day has rows, and created empty
  // when missing.
  PerTable<bool> rewrite;
  for (Table t : kTables) {
    rewrite[t] = DayRows(day, t) >= 1 || !present[t];
    if (DayRows(day, t) >= 1) files[t] = MergeHistoryFile(*kLayouts[t], std::move(files[t]), day[t], firstDayNumber);
  }
  if (rewrite[Table::kEcho] || rewrite[Table::kInbound] || rewrite[Table::kOutbound]) {
    CommitHistoryFiles(fs, files, rewrite);
  }
  return files;
}

}  // namespace vantomir
