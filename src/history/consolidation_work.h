// The part of the history step that runs beside the log and the day's
// report: the kept files read while the log is, then the merge worked out and
// the new kept files written and flushed, on a thread of its own, which waits
// for the run's word before it renames anything. The kept files thus change
// only where a run without the thread would change them, after the whole
// "TODAY'S" part of the report is written.
#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>

#include "platform/background_task.h"

namespace vantomir {

class ConsolidationWork {
 public:
  ConsolidationWork() = default;
  ConsolidationWork(const ConsolidationWork&) = delete;
  ConsolidationWork& operator=(const ConsolidationWork&) = delete;
  ~ConsolidationWork() { Abandon(); }

  // Runs `work` on its thread. The work calls MergeDone once the merged
  // images are in place, and WaitForWord before a rename; what it throws
  // before MergeDone is the merge's failure.
  void Start(std::function<void()> work);

  // For the work: waits for the day's images; false when the run gives up
  // first.
  bool WaitForDay();
  // For the work: the merge is done; `failure` is its failure, or null. Only
  // the first call counts.
  void MergeDone(std::exception_ptr failure);
  // For the work: waits for the run's word; true to commit, false to give up.
  bool WaitForWord();

  bool started() const { return started_; }
  // For the run: the day's images are in place.
  void DayReady();
  // For the run: waits for the merge and throws its failure.
  void AwaitMerge();
  // For the run: the word to rename the new files over the kept ones.
  void Commit();
  // For the run, after Commit: waits for the work's end and throws its
  // failure.
  void Finish();
  // For the run on its way out of a failure: the word to give up; waits for
  // the work's end and drops its failure.
  void Abandon() noexcept;

 private:
  enum class Word { kNone, kCommit, kAbandon };
  void Say(Word word);

  std::mutex mutex_;
  std::condition_variable changed_;
  bool dayReady_ = false;
  bool merged_ = false;
  std::exception_ptr mergeFailure_;
  Word word_ = Word::kNone;
  bool started_ = false;
  BackgroundTask task_;  // last, so that its thread ends before the rest goes
};

}  // namespace vantomir
