// The history as its last commit left it, decided once: which version of
// each history file holds it (the file itself, or its new version beside it
// when the replacement was committed but not yet put in place), whether the
// journal applies, and how much of VANTOMIR.DAY the commit left. Every run
// decides it here and nowhere else: a merge then puts in place what a run
// that did not end left (history_step.h), a read-only view takes it as it is.
//
// The decision reads each version of each file once, hashing it, and hands
// the committed files' bytes, in file order, to the reader that wants them
// (a HistoryVisitor): the merge holds them, a view works out its figures as
// they come, so that nothing is read twice for it. Only where a new version
// stands beside a file (a run that did not end) are the versions hashed
// first, to decide, and the committed ones read again for the reader. The series is walked
// (and so checked) before the files, when the reader wants its days: with
// the length the journal records, or the whole file without one, and again
// in the rare case that the decision finds another length (a journal that
// does not apply, a last block whose merge never committed).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "history/day_series.h"
#include "history/journal.h"
#include "platform/file_system.h"
#include "tables/tables.h"

namespace vantomir {

// A history file as its last commit left it: the file that holds it and its
// length.
struct CommittedFile {
  std::string name;
  std::uint64_t length = 0;
};

// What a reader of the history does with what the decision reads.
class HistoryVisitor {
 public:
  virtual ~HistoryVisitor() = default;
  // Each day of the committed series, as the walk that checks it gives it.
  virtual void Day(const SeriesDayView&) {}
  // After the walk: the reader, for its outline and the days again.
  virtual void SeriesDone(SeriesReader&) {}
  // A committed file, its length first and then its bytes in file order; a
  // missing file gives none of these.
  virtual void FileStart(Table, std::uint64_t /*length*/) {}
  virtual void FileBytes(Table, std::string_view /*piece*/) {}
  virtual void FileEnd(Table) {}
  // What came so far was not the committed history: it all comes again.
  virtual void Restart() {}
};

// Two visitors of one read, each handed all of it, the first first.
class VisitorPair : public HistoryVisitor {
 public:
  VisitorPair(HistoryVisitor& first, HistoryVisitor& second) : first_(first), second_(second) {}
  void Day(const SeriesDayView& day) override {
    first_.Day(day);
    second_.Day(day);
  }
  void SeriesDone(SeriesReader& series) override {
    first_.SeriesDone(series);
    second_.SeriesDone(series);
  }
  void FileStart(Table t, std::uint64_t length) override {
    first_.FileStart(t, length);
    second_.FileStart(t, length);
  }
  void FileBytes(Table t, std::string_view piece) override {
    first_.FileBytes(t, piece);
    second_.FileBytes(t, piece);
  }
  void FileEnd(Table t) override {
    first_.FileEnd(t);
    second_.FileEnd(t);
  }
  void Restart() override {
    first_.Restart();
    second_.Restart();
  }

 private:
  HistoryVisitor& first_;
  HistoryVisitor& second_;
};

struct CommittedHistory {
  PerTable<std::optional<CommittedFile>> files;  // none: missing
  // The journal, kept only while the three files are what it records.
  std::optional<Journal> journal;
  // VANTOMIR.JNL is there but is no journal (damaged, cut, of another kind)
  // or records other history files: the log is added in full.
  bool journalIgnored = false;
  // What the last commit left of VANTOMIR.DAY, and the file's length now
  // (none: missing).
  SeriesCommit series;
  std::optional<std::uint64_t> seriesLength;
  // The committed series' index of merged logs: the journal's, or, without
  // one that applies, its blocks' as a walk finds them.
  std::vector<LedgerEntry> ledger;
  // Without a journal that applies: where the block starts whose merge left
  // the history files as they are, when one does (a backup restored).
  std::optional<std::uint64_t> filesBlock;
  // VANTOMIR.JNL there but not applying, and the files those that a block's
  // merge left, which records its log: the journal that block stands for.
  // The series beyond it is of what was merged after the files' run.
  std::optional<Journal> restored;
  // VANTOMIR.DAY, open, while no walk took it: the one open of it a view
  // makes, for the readers that follow.
  File seriesFile;
  // The three files are missing or empty, and VANTOMIR.DAY holds the days
  // of an earlier history: no reader counts them, and the next commit sets
  // them aside.
  bool seriesOfEarlierHistory = false;
  // How much of the file that history holds: less than the file only by a
  // first merge of this one that never committed, which a merge cuts off.
  std::uint64_t earlierSeries = 0;
  // The committed ESTATS.DAT's header: its first 35 bytes, or all of it.
  std::string header;
  // The walk that checked the series, when one was asked for: its outline,
  // and its days to read again.
  std::shared_ptr<SeriesReader> walk;
  // What a run that did not end left: for each file, a new version beside
  // it (`pending`), and whether that version is the committed one.
  PerTable<bool> pending{};
  PerTable<bool> pendingCommitted{};

  const SeriesOutline* Outline() const { return walk ? &walk->Outline() : nullptr; }
};

// Decides, reading the journal, each version of each file once and, with
// `walk`, the committed series; hands `visitor` what it reads, as above.
// Changes no file.
CommittedHistory FindCommittedHistory(FileSystem& fs, HistoryVisitor& visitor, bool walk);

// Where a Replacement writes the new version of `name`: beside the file a
// link leads to, or beside the file itself.
std::string TempOf(FileSystem& fs, const std::string& name);

}  // namespace vantomir
