#include "history/history_step.h"

#include <algorithm>
#include <exception>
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

std::size_t DayRows(const DayFiles& day, Table t) { return RecordCount(day[t].size(), kLayouts[t]->dayLength); }

// The committed files held as they are read, and the series' days' totals.
class Holder : public HistoryVisitor {
 public:
  Holder(History& history, HistoryVisitor* each) : history_(history), each_(each) {}

  void Day(const SeriesDayView& day) override {
    if (history_.seriesTotals) history_.seriesTotals->push_back(TotalsOf(day));
    if (each_ != nullptr) each_->Day(day);
  }
  void SeriesDone(SeriesReader& series) override {
    if (each_ != nullptr) each_->SeriesDone(series);
  }
  void FileStart(Table t, std::uint64_t length) override {
    history_.present[t] = true;
    history_.files[t].reserve(static_cast<std::size_t>(length) + kRoomForNewRows);
  }
  void FileBytes(Table t, std::string_view piece) override { history_.files[t].append(piece); }
  void Restart() override {
    if (history_.seriesTotals) history_.seriesTotals->clear();
    history_.files = HistoryFiles{};
    history_.present = PerTable<bool>{};
    if (each_ != nullptr) each_->Restart();
  }

 private:
  History& history_;
  HistoryVisitor* each_;
};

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
      : fs_(fs), file_(File::OpenAppend(fs, kSeriesName)), before_(file_.SizeHint().value_or(0)) {
    try {
      // A new series is shared as ESTATS.DAT is, by whoever may run.
      if (before_ == 0) file_.CopyOwnerAndMode(kEchoFiles.historyName);
      file_.Write(block);
    } catch (const Failure&) {
      // A constructor that throws gets no destructor call: the part written
      // is cut off here.
      Undo();
      throw;
    }
    file_.StartSync();
    after_ = before_ + block.size();
  }
  ~SeriesAppend() { Undo(); }
  SeriesAppend(const SeriesAppend&) = delete;
  SeriesAppend& operator=(const SeriesAppend&) = delete;

  void Sync() {
    file_.Sync();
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

// The series of an earlier history set aside, under the first free name.
void SetAsideSeries(FileSystem& fs) {
  for (unsigned n = 1;; ++n) {
    try {
      fs.RenameNoReplace(kSeriesName, SetAsideSeriesName(n));
      return;
    } catch (const Failure& failure) {
      if (failure.code != kFileAlreadyExists) throw;
    }
  }
}

// What a restored backup's run was followed by, set aside: the series from
// `from` on, copied whole under the first free name and flushed before the
// series is cut back. A copy a fault cut short is followed by a whole one.
void SetAsideLaterDays(FileSystem& fs, std::uint64_t from, std::uint64_t length) {
  File series = File::OpenRead(fs, kSeriesName);
  File aside;
  for (unsigned n = 1; !aside.is_open(); ++n) {
    try {
      aside = File::CreateExclusive(fs, SetAsideSeriesName(n));
    } catch (const Failure& failure) {
      if (failure.code != kFileAlreadyExists) throw;
    }
  }
  aside.CopyOwnerAndMode(kSeriesName);
  std::string piece(std::size_t{1} << 20, '\0');
  for (std::uint64_t at = from; at < length;) {
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), length - at));
    series.ReadExactlyAt(at, piece.data(), n);
    aside.Write(std::string_view(piece.data(), n));
    at += n;
  }
  series.Close();
  aside.Sync();
  aside.Close();
  fs.SyncDirectory();
}

}  // namespace

History OpenHistory(FileSystem& fs, bool walk, HistoryVisitor* each) {
  // A leftover journal never passed the commit point.
  RemoveIfPresent(fs, TempOf(fs, kJournalName));
  History history;
  if (walk) history.seriesTotals.emplace();
  Holder holder(history, each);
  CommittedHistory committed = FindCommittedHistory(fs, holder, walk);
  committed.seriesFile.Close();
  // A replacement that the commit made but did not put in place is
  // finished; any other version beside a file is removed.
  bool rolled = false;
  for (Table t : kTables) {
    if (!committed.pending[t]) continue;
    const std::string& name = kLayouts[t]->historyName;
    if (committed.pendingCommitted[t]) {
      fs.Rename(TempOf(fs, name), fs.LinkTarget(name));
      rolled = true;
    } else {
      fs.Remove(TempOf(fs, name));
    }
  }
  if (rolled) fs.SyncDirectory();
  // A backup of the history files restored: the block whose merge left them
  // stands for the journal, committed as one, and the days merged after it
  // go aside first.
  if (committed.restored) {
    if (committed.seriesLength && *committed.seriesLength > committed.series.bytes) {
      SetAsideLaterDays(fs, committed.series.bytes, *committed.seriesLength);
    }
    const Journal& restored = *committed.restored;
    Replacement journal(fs, kJournalName, EncodeJournal(restored), kEchoFiles.historyName);
    journal.Sync();
    journal.Commit();
    fs.SyncDirectory();
    committed.series =
        SeriesCommit{restored.seriesBytes, restored.seriesEnd, restored.seriesEndAt, committed.series.firstDay};
    committed.journal = restored;
    committed.journalIgnored = false;
    history.restored = true;
  }
  // What a killed run appended to the series is cut off.
  const std::uint64_t kept = committed.seriesOfEarlierHistory ? committed.earlierSeries : committed.series.bytes;
  if (committed.seriesLength && *committed.seriesLength > kept) fs.Truncate(kSeriesName, kept);
  history.journal = committed.journal;
  history.journalIgnored = committed.journalIgnored;
  history.ledger = std::move(committed.ledger);
  history.series = committed.series;
  history.seriesOfEarlierHistory = committed.seriesOfEarlierHistory;
  history.walk = committed.walk;
  return history;
}

std::optional<BlockLedger> LedgerBlock(FileSystem& fs, const History& history, std::uint64_t start) {
  const PendingCommit& pending = history.pending;
  if (!pending.blocks.empty() && start >= pending.blocksAt) return BlockLogIn(pending.blocks, start - pending.blocksAt);
  return BlockLog(fs, start);
}

void MergeDay(History& history, const DayFiles& day, const EventCounts& events, const FirstReportingDay& first,
              const MergedLog& merged, std::optional<float> dayNumber) {
  HistoryFiles& files = history.files;
  for (Table t : kTables) CheckHistoryNumbers(*kLayouts[t], files[t]);
  // The journal is kept only while it records the files as they are.
  const Hash128 baseHash = history.journal ? history.journal->historyHash : HistoryHash(files, history.present);

  // A history file is rewritten when its day has rows, and created empty
  // when missing; ESTATS.DAT also when its header is new.
  PendingCommit& pending = history.pending;
  for (Table t : kTables) pending.rewrite[t] = pending.rewrite[t] || DayRows(day, t) >= 1 || !history.present[t];
  if (!first.newHeader.empty() && files[Table::kEcho].empty()) {
    files[Table::kEcho] = first.newHeader;
    pending.rewrite[Table::kEcho] = true;
  }
  for (Table t : kTables) {
    if (DayRows(day, t) >= 1) files[t] = MergeHistoryFile(*kLayouts[t], std::move(files[t]), day[t], first.dayNumber);
    history.present[t] = true;
  }
  const Hash128 historyHash = HistoryHash(files, history.present);

  // The earlier history's days go aside before the new one's first.
  if (history.seriesOfEarlierHistory) {
    pending.setAside = true;
    history.seriesOfEarlierHistory = false;
    history.series = SeriesCommit{};
    history.ledger.clear();
  }
  std::optional<Hash128> seriesEnd = history.journal ? history.journal->seriesEnd : std::nullopt;
  std::uint64_t seriesEndAt = history.journal ? history.journal->seriesEndAt : 0;
  if (dayNumber) {
    const std::string block = EncodeSeriesDay(SeriesDay{*dayNumber, day, historyHash, baseHash, merged, events});
    seriesEnd = SeriesCheckOf(block);
    if (pending.blocks.empty()) pending.blocksAt = history.series.bytes;
    seriesEndAt = history.series.bytes + pending.blocks.size();
    pending.blocks += block;
    history.ledger.push_back(LedgerEntry{seriesEndAt, merged.bytes, merged.hash});
  }
  pending.any = true;
  pending.addedDay = dayNumber;
  pending.mergeBase = baseHash;
  history.journal = Journal{merged,    historyHash, history.series.bytes + pending.blocks.size(),
                            seriesEnd, seriesEndAt, history.ledger};
}

History CommitHistory(FileSystem& fs, History history, bool* committed) {
  PendingCommit& pending = history.pending;
  // The earlier history's days go aside before the new one's first: a run
  // that fails from here on leaves them aside, of a history no longer there.
  if (pending.setAside) {
    SetAsideSeries(fs);
    pending.setAside = false;
  }
  // All are written before the first flush, so that the flushes go to the
  // disk together; a version not renamed when a step fails is removed.
  std::optional<SeriesAppend> series;
  if (!pending.blocks.empty()) {
    series.emplace(fs, pending.blocks);
    // The blocks go where the file ends, which a series cut short leaves
    // before the length the journal recorded.
    const std::uint64_t at = series->length() - pending.blocks.size();
    if (at != pending.blocksAt) {
      Journal& j = *history.journal;
      auto moved = [&](std::uint64_t offset) { return offset - pending.blocksAt + at; };
      for (LedgerEntry& entry : history.ledger) {
        if (entry.blockStart >= pending.blocksAt) entry.blockStart = moved(entry.blockStart);
      }
      j.ledger = history.ledger;
      j.seriesEndAt = moved(j.seriesEndAt);
      j.seriesBytes = series->length();
    }
  }
  PerTable<std::optional<Replacement>> versions;
  for (Table t : kTables) {
    if (pending.rewrite[t]) versions[t].emplace(fs, kLayouts[t]->historyName, history.files[t]);
  }
  const Journal& journal = *history.journal;
  // A new journal is shared as ESTATS.DAT is, by whoever may run.
  Replacement journalFile(fs, kJournalName, EncodeJournal(journal), kEchoFiles.historyName);
  if (series) series->Sync();
  for (std::optional<Replacement>& p : versions) {
    if (p) p->Sync();
  }
  journalFile.Sync();
  // The new names on the disk before the journal that stands for them: a
  // file system may otherwise keep the commit and lose the files it names.
  fs.SyncDirectory();
  journalFile.Commit();
  if (series) series->Keep();
  *committed = true;
  FinishCommit(fs, versions);
  history.addedDay = pending.addedDay;
  history.mergeBase = pending.mergeBase;
  history.series.bytes = journal.seriesBytes;
  history.series.end = journal.seriesEnd;
  history.series.endAt = journal.seriesEnd ? std::optional<std::uint64_t>(journal.seriesEndAt) : std::nullopt;
  pending = PendingCommit{};
  return history;
}

History ConsolidateHistory(FileSystem& fs, History history, const DayFiles& day, const EventCounts& events,
                           const FirstReportingDay& first, const MergedLog& merged, std::optional<float> dayNumber,
                           bool* committed) {
  MergeDay(history, day, events, first, merged, dayNumber);
  return CommitHistory(fs, std::move(history), committed);
}

}  // namespace vantomir
