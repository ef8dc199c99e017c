#include "history/consolidation_work.h"

#include <utility>

namespace vantomir {

void ConsolidationWork::Start(std::function<void()> work) {
  started_ = true;
  task_.Start([this, work = std::move(work)] {
    try {
      work();
    } catch (...) {
      // A failure before the merge is done is the merge's; after it, the
      // call changes nothing and the failure waits for Finish.
      MergeDone(std::current_exception());
      throw;
    }
    MergeDone(nullptr);
  });
}

void ConsolidationWork::DayReady() {
  std::lock_guard<std::mutex> lock(mutex_);
  dayReady_ = true;
  changed_.notify_all();
}

bool ConsolidationWork::WaitForDay() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return dayReady_ || word_ == Word::kAbandon; });
  return word_ != Word::kAbandon;
}

void ConsolidationWork::MergeDone(std::exception_ptr failure) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (merged_) return;
  merged_ = true;
  mergeFailure_ = std::move(failure);
  changed_.notify_all();
}

bool ConsolidationWork::WaitForWord() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return word_ != Word::kNone; });
  return word_ == Word::kCommit;
}

void ConsolidationWork::AwaitMerge() {
  if (!started_) return;
  std::exception_ptr failure;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return merged_; });
    failure = mergeFailure_;
  }
  if (failure) {
    Abandon();
    std::rethrow_exception(failure);
  }
}

void ConsolidationWork::Say(Word word) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (word_ == Word::kNone) word_ = word;
  changed_.notify_all();
}

void ConsolidationWork::Commit() { Say(Word::kCommit); }

void ConsolidationWork::Finish() {
  if (!started_) return;
  // A work that failed before its word never waits for it.
  task_.Finish();
}

void ConsolidationWork::Abandon() noexcept {
  if (!started_) return;
  Say(Word::kAbandon);
  try {
    task_.Finish();
  } catch (...) {
  }
}

}  // namespace vantomir
