#include "history/history_step.h"

#include <algorithm>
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
  File file = File::OpenReadIfPresent(fs, kSeriesName);
  if (!file.is_open()) return std::nullopt;
  const std::uint64_t length = fs.SizeHint(file.handle()).value_or(0);
  file.Close();
  return length;
}

// The series as the last commit left it: its length and what a check of it
// finds.
struct SeriesState {
  SeriesCommit commit;
  SeriesRead read;
};

// The series as the last commit left it, with `cut` cut back to that: with
// a journal that applies, its length and end are the journal's; without
// one, what the blocks say of the files as they are (CommittedEnd of
// `filesHash()`), or the whole file when they say nothing.
template <typename FilesHash>
SeriesState RecoverSeries(FileSystem& fs, const std::optional<Journal>& journal, FilesHash filesHash, bool cut,
                          bool totals, float firstDay) {
  SeriesState state;
  state.commit.firstDay = firstDay;
  const std::optional<std::uint64_t> length = SeriesLength(fs);
  if (!length) return state;
  if (journal) {
    state.commit.bytes = journal->seriesBytes;
    state.commit.end = journal->seriesEnd;
  } else {
    const std::optional<SeriesEnd> end = CommittedEnd(fs, filesHash());
    if (!end) return state;
    state.commit.bytes = end->committed.value_or(end->length);
  }
  if (*length > state.commit.bytes && cut) fs.Truncate(kSeriesName, state.commit.bytes);
  state.read = CheckSeries(fs, state.commit, totals);
  return state;
}

// The history's first reporting day, from the header of ESTATS.DAT (its
// first `header` bytes); none when the file is empty or the date is none.
float FirstDayOf(std::string_view header) {
  if (header.empty()) return -std::numeric_limits<float>::infinity();
  try {
    return EstablishFirstReportingDay(header, "").dayNumber;
  } catch (const Failure&) {
    return -std::numeric_limits<float>::infinity();
  }
}

// No history yet, or a new one: the three files missing or empty.
template <typename Length>
bool NoHistory(Length length) {
  for (Table t : kTables) {
    if (length(t) > 0) return false;
  }
  return true;
}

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

}  // namespace

namespace {

// The history files as the last commit left them, recovered: a committed
// replacement is put in place and leftovers removed.
History RecoverHistory(FileSystem& fs, bool seriesTotals) {
  RemoveIfPresent(fs, TempOf(fs, kJournalName));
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
    for (Table t : kTables) {
      if (!hasPending[t]) continue;
      // Committed but not yet all in place: the replacement is finished.
      if (committed) {
        fs.Rename(temp[t], fs.LinkTarget(kLayouts[t]->historyName));
      } else {
        fs.Remove(temp[t]);
      }
    }
    if (committed) {
      fs.SyncDirectory();
      history.files = std::move(combined);
      history.present = present;
    }
  }
  if (journal && HistoryHash(history.files, history.present) == journal->historyHash) history.journal = journal;
  history.journalIgnored = journalThere && !history.journal;
  if (seriesTotals) history.seriesTotals.emplace();
  if (NoHistory([&](Table t) { return history.files[t].size(); })) {
    // Whatever the series holds is of the history that was: none of it is read.
    history.seriesOfEarlierHistory = SeriesLength(fs).value_or(0) > 0;
    return history;
  }
  SeriesState series = RecoverSeries(
      fs, history.journal, [&] { return HistoryHash(history.files, history.present); }, true, seriesTotals,
      FirstDayOf(history.files[Table::kEcho]));
  history.series = series.commit;
  history.seriesLostDays = series.read.lostDays;
  history.seriesDamage = std::move(series.read.damage);
  if (seriesTotals) history.seriesTotals = std::move(series.read.totals);
  return history;
}

// A version of a history file, open, as it stands; none when it is missing.
struct Version {
  std::string name;
  File file;
  std::uint64_t length = 0;
};

std::optional<Version> OpenVersion(FileSystem& fs, const std::string& name) {
  Version version{name, File::OpenReadIfPresent(fs, name), 0};
  if (!version.file.is_open()) return std::nullopt;
  version.length = FileLength(fs, version.file.handle());
  return version;
}

// The HistoryHash of one version of each file (none: missing), read a piece
// at a time.
Hash128 VersionsHash(FileSystem& fs, const PerTable<const Version*>& versions) {
  HistoryHasher hash;
  std::string piece(1 << 20, '\0');
  for (const Version* v : versions) {
    if (v == nullptr) {
      hash.Missing();
      continue;
    }
    hash.Present(v->length);
    for (std::uint64_t at = 0; at < v->length;) {
      const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), v->length - at));
      ReadExactlyAt(fs, v->file.handle(), v->name, at, piece.data(), n);
      hash.Update(std::string_view(piece.data(), n));
      at += n;
    }
  }
  return hash.Digest();
}

}  // namespace

History OpenHistory(FileSystem& fs, bool seriesTotals) { return RecoverHistory(fs, seriesTotals); }

CommittedHistory ReadCommittedHistory(FileSystem& fs) {
  std::string journalBytes;
  std::optional<Journal> journal;
  const bool journalThere = ReadIfPresent(fs, kJournalName, &journalBytes);
  if (journalThere) journal = DecodeJournal(journalBytes);

  PerTable<std::optional<Version>> current;
  PerTable<std::optional<Version>> pending;
  bool anyPending = false;
  for (Table t : kTables) {
    const std::string temp = TempOf(fs, kLayouts[t]->historyName);
    current[t] = OpenVersion(fs, kLayouts[t]->historyName);
    pending[t] = OpenVersion(fs, temp);
    anyPending = anyPending || pending[t].has_value();
  }
  PerTable<const Version*> committed;
  for (Table t : kTables) committed[t] = current[t] ? &*current[t] : nullptr;
  std::optional<Hash128> committedHash;
  // The new versions count when, in place of their files, they make the
  // files the journal records.
  if (anyPending && journal) {
    PerTable<const Version*> combined = committed;
    for (Table t : kTables) {
      if (pending[t]) combined[t] = &*pending[t];
    }
    const Hash128 hash = VersionsHash(fs, combined);
    if (hash == journal->historyHash) {
      committed = combined;
      committedHash = hash;
    }
  }
  auto filesHash = [&] {
    if (!committedHash) committedHash = VersionsHash(fs, committed);
    return *committedHash;
  };

  CommittedHistory history;
  if (journal && filesHash() == journal->historyHash) history.journal = journal;
  history.journalIgnored = journalThere && !history.journal;
  for (Table t : kTables) {
    if (committed[t] != nullptr) history.files[t] = CommittedFile{committed[t]->name, committed[t]->length};
  }
  history.seriesLastDay = std::numeric_limits<float>::quiet_NaN();
  if (NoHistory([&](Table t) { return committed[t] ? committed[t]->length : 0; })) return history;
  const std::optional<CommittedFile>& estats = history.files[Table::kEcho];
  const float firstDay =
      estats && estats->length > 0 ? FirstDayOf(CommittedHeader(fs, *estats)) : -std::numeric_limits<float>::infinity();
  SeriesState series = RecoverSeries(fs, history.journal, filesHash, false, false, firstDay);
  history.series = series.commit;
  history.seriesLostDays = series.read.lostDays;
  history.seriesLastDay = series.read.lastDayNumber;
  history.seriesDamage = std::move(series.read.damage);
  return history;
}

std::string CommittedHeader(FileSystem& fs, const CommittedFile& estats) {
  std::string header(static_cast<std::size_t>(std::min<std::uint64_t>(estats.length, kEchoFiles.historyLength)), '\0');
  File file = File::OpenRead(fs, estats.name);
  ReadExactlyAt(fs, file.handle(), estats.name, 0, header.data(), header.size());
  file.Close();
  return header;
}

FirstReportingDay CommittedFirstReportingDay(FileSystem& fs, const CommittedFile& estats) {
  return EstablishFirstReportingDay(CommittedHeader(fs, estats), "");
}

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

  // The earlier history's days go aside before the new one's first: a run
  // that fails from here on leaves them aside, of a history no longer there.
  if (history.seriesOfEarlierHistory) {
    SetAsideSeries(fs);
    history.seriesOfEarlierHistory = false;
    history.series = SeriesCommit{};
  }
  // All are written before the first flush, so that the flushes go to the
  // disk together; a version not renamed when a step fails is removed.
  std::optional<SeriesAppend> series;
  std::optional<Hash128> seriesEnd = history.journal ? history.journal->seriesEnd : std::nullopt;
  if (dayNumber) {
    const std::string block = EncodeSeriesDay(SeriesDay{*dayNumber, day, historyHash, baseHash, false, merged.source});
    seriesEnd = SeriesCheckOf(block);
    series.emplace(fs, block);
  }
  PerTable<std::optional<Replacement>> pending;
  for (Table t : kTables) {
    if (rewrite[t]) pending[t].emplace(fs, kLayouts[t]->historyName, files[t]);
  }
  const Journal journal{merged, historyHash, series ? series->length() : history.series.bytes, seriesEnd};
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
  history.series.bytes = journal.seriesBytes;
  history.series.end = journal.seriesEnd;
  return history;
}

}  // namespace vantomir
