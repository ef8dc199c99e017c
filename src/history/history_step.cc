#include "history/history_step.h"

#include <exception>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "base/failure.h"
#include "history/day_series.h"
#include "history/merge.h"
#include "platform/file.h"
#include "platform/replacement.h"

namespace vantomir {

namespace {

// Room after a history file's bytes for a typical day's new rows, so that the
// merge seldom moves them; the day is not known yet when they are read.
constexpr std::size_t kRoomForNewRows = 256 << 10;

// Where a Replacement writes the new version of `name`: beside the file a
// link leads to, or beside the file itself.
std::string TempOf(FileSystem& fs, const std::string& name) { return fs.LinkTarget(name) + ".tmp"; }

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

// The day's block appended to the series and flushed with the history
// files; cut off again unless the commit point is reached.
class SeriesAppend {
 public:
  SeriesAppend(FileSystem& fs, std::string_view block)
      : fs_(fs), file_(File::OpenAppend(fs, kSeriesName)), before_(fs.SizeHint(file_.handle()).value_or(0)) {
    try {
      // A new series is shared as ESTATS.DAT is, by whoever may run.
      if (before_ == 0) fs_.CopyOwnerAndMode(file_.handle(), kEchoFiles.historyName);
      fs_.Write(file_.handle(), block.data(), block.size());
    } catch (const Failure&) {
      // A constructor that throws gets no destructor call: the part written
      // is cut off here.
      Undo();
      throw;
    }
    fs_.StartSync(file_.handle());
    after_ = before_ + block.size();
  }
  ~SeriesAppend() { Undo(); }
  SeriesAppend(const SeriesAppend&) = delete;
  SeriesAppend& operator=(const SeriesAppend&) = delete;

  void Sync() {
    fs_.Sync(file_.handle());
    file_.Close();
  }
  void Keep() { kept_ = true; }
  std::uint64_t length() const { return after_; }

 private:
  void Undo() noexcept {
    try {
      file_.CloseQuietly();
      if (!kept_) fs_.Truncate(kSeriesName, before_);
    } catch (const Failure&) {
      // Recovery cuts it off at the next start.
    }
    kept_ = true;
  }

  FileSystem& fs_;
  File file_;
  std::uint64_t before_ = 0;
  std::uint64_t after_ = 0;
  bool kept_ = false;
};

// The length of the series; nullopt when it is missing.
std::optional<std::uint64_t> SeriesLength(FileSystem& fs) {
  File file;
  try {
    file = File::OpenRead(fs, kSeriesName);
  } catch (const Failure& f) {
    if (f.code == kFileNotFound) return std::nullopt;
    throw;
  }
  const std::uint64_t length = fs.SizeHint(file.handle()).value_or(0);
  file.Close();
  return length;
}

// The series as the last commit left it, with `cut` cut back to that, and
// the days that damage lost in it: with a journal that applies, its length
// is the journal's; without one, what the blocks say of the files as they
// are (CommittedEnd), or the whole file when they say nothing.
void RecoverSeries(FileSystem& fs, History& history, bool cut, bool totals) {
  if (totals) history.seriesTotals.emplace();
  std::uint64_t committed;
  SeriesRead read;
  if (const std::optional<Journal>& journal = history.journal) {
    const std::optional<std::uint64_t> length = SeriesLength(fs);
    if (!length) return;
    committed = journal->seriesBytes;
    if (*length > committed && cut) fs.Truncate(kSeriesName, committed);
    read = CheckSeries(fs, committed, totals);
  } else {
    std::string series;
    if (!ReadIfPresent(fs, kSeriesName, &series)) return;
    committed = CommittedEnd(series, HistoryHash(history.files, history.present)).value_or(series.size());
    if (series.size() > committed && cut) fs.Truncate(kSeriesName, committed);
    read = CheckSeries(std::string_view(series).substr(0, static_cast<std::size_t>(committed)), 0, totals);
  }
  history.seriesBytes = committed;
  history.seriesLostDays = read.lostDays;
  if (totals) history.seriesTotals = std::move(read.totals);
}

}  // namespace

namespace {

// The history files as they stand and as the last commit left them: with
// `recover`, a committed replacement is put in place and leftovers removed;
// without, the files are only read.
History ReadHistory(FileSystem& fs, bool recover, bool seriesTotals) {
  if (recover) RemoveIfPresent(fs, TempOf(fs, kJournalName));
  std::string journalBytes;
  std::optional<Journal> journal;
  // A journal that the system fails to read fails the run: taken for none,
  // a log it records would be added twice.
  const bool journalThere = ReadIfPresent(fs, kJournalName, &journalBytes);
  if (journalThere) journal = DecodeJournal(journalBytes);

  History history;
  HistoryFiles pending;
  PerTable<bool> hasPending;
  PerTable<std::string> temp;
  bool anyPending = false;
  for (Table t : kTables) {
    temp[t] = TempOf(fs, kLayouts[t]->historyName);
    history.present[t] = ReadIfPresent(fs, kLayouts[t]->historyName, &history.files[t], kRoomForNewRows);
    hasPending[t] = ReadIfPresent(fs, temp[t], &pending[t], kRoomForNewRows);
    anyPending = anyPending || hasPending[t];
  }
  if (anyPending) {
    HistoryFiles combined;
    PerTable<bool> present;
    for (Table t : kTables) {
      present[t] = hasPending[t] || history.present[t];
      combined[t] = hasPending[t] ? pending[t] : history.files[t];
    }
    const bool committed = journal && HistoryHash(combined, present) == journal->historyHash;
    if (recover) {
      for (Table t : kTables) {
        if (!hasPending[t]) continue;
        // Committed but not yet all in place: the replacement is finished.
        if (committed) {
          fs.Rename(temp[t], fs.LinkTarget(kLayouts[t]->historyName));
        } else {
          fs.Remove(temp[t]);
        }
      }
      if (committed) fs.SyncDirectory();
    }
    if (committed) {
      history.files = std::move(combined);
      history.present = present;
    }
  }
  if (journal && HistoryHash(history.files, history.present) == journal->historyHash) history.journal = journal;
  RecoverSeries(fs, history, recover, seriesTotals);
  history.journalIgnored = journalThere && !history.journal;
  return history;
}

}  // namespace

History OpenHistory(FileSystem& fs, bool seriesTotals) { return ReadHistory(fs, true, seriesTotals); }

History ReadCommittedHistory(FileSystem& fs) { return ReadHistory(fs, false, false); }

History ConsolidateHistory(FileSystem& fs, History history, const DayFiles& day, const FirstReportingDay& first,
                           const MergedLog& merged, std::optional<float> dayNumber, bool* committed) {
  HistoryFiles& files = history.files;
  for (Table t : kTables) CheckHistoryNumbers(*kLayouts[t], files[t]);
  // The journal is kept only while it records the files as they are.
  const Hash128 baseHash = history.journal ? history.journal->historyHash : HistoryHash(files, history.present);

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
  const Hash128 historyHash = HistoryHash(files, history.present);

  // All are written before the first flush, so that the flushes go to the
  // disk together; a version not renamed when a step fails is removed.
  std::optional<SeriesAppend> series;
  if (dayNumber) series.emplace(fs, EncodeSeriesDay(SeriesDay{*dayNumber, day, historyHash, baseHash}));
  PerTable<std::optional<Replacement>> pending;
  for (Table t : kTables) {
    if (rewrite[t]) pending[t].emplace(fs, kLayouts[t]->historyName, files[t]);
  }
  const Journal journal{merged, historyHash, series ? series->length() : history.seriesBytes};
  // A new journal is shared as ESTATS.DAT is, by whoever may run.
  Replacement journalFile(fs, kJournalName, EncodeJournal(journal), kEchoFiles.historyName);
  if (series) series->Sync();
  for (std::optional<Replacement>& p : pending) {
    if (p) p->Sync();
  }
  journalFile.Sync();
  // The new names on the disk before the journal that stands for them: a
  // file system may otherwise keep the commit and lose the files it names.
  fs.SyncDirectory();
  journalFile.Commit();
  if (series) series->Keep();
  *committed = true;
  FinishCommit(fs, pending);
  history.journal = journal;
  history.seriesBytes = journal.seriesBytes;
  return history;
}

}  // namespace vantomir
