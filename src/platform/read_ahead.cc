#include "platform/read_ahead.h"

#include <algorithm>
#include <new>
#include <system_error>
#include <utility>

namespace vantomir {

ReadAhead::ReadAhead(int threads, std::size_t slots, Make make, Step inOrder, ThreadStarter starter)
    : make_(std::move(make)),
      step_(std::move(inOrder)),
      starter_(std::move(starter)),
      wanted_(threads > 0 ? threads : 0),
      slots_(std::max<std::size_t>(slots, 2)) {}

ReadAhead::~ReadAhead() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  room_.notify_all();
  ready_.notify_all();
  for (std::thread& thread : threads_) thread.join();
  if (stepper_.joinable()) stepper_.join();
}

void ReadAhead::MakeBlock(std::unique_lock<std::mutex>& lock, std::uint64_t index, int worker) {
  Slot& slot = slots_[index % slots_.size()];
  slot.index = index;
  slot.made = false;
  slot.stepped = false;
  lock.unlock();
  bool more = false;
  std::exception_ptr failure;
  try {
    more = make_(index, index % slots_.size(), worker);
  } catch (...) {
    failure = std::current_exception();
  }
  lock.lock();
  slot.failure = std::move(failure);
  slot.last = !more;
  slot.made = true;
  if (slot.last && index < end_) end_ = index;
  if (waiting_ && index == next_) made_.notify_one();
  if (stepWaits_ && index == stepped_) ready_.notify_one();
}

void ReadAhead::StartThreads() {
  started_ = true;
  // The system refuses a thread under a limit on processes or memory; the
  // blocks are then made by the threads there are, or by the caller.
  try {
    threads_.reserve(static_cast<std::size_t>(wanted_));
    for (int i = 0; i < wanted_; ++i) {
      const int worker = i + 1;
      std::function<void()> body = [this, worker] { Work(worker); };
      threads_.push_back(starter_ ? starter_(std::move(body)) : std::thread(std::move(body)));
    }
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
  if (!step_ || threads_.size() < 2) return;
  try {
    std::function<void()> body = [this] { StepInOrder(); };
    stepper_ = starter_ ? starter_(std::move(body)) : std::thread(std::move(body));
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
}

void ReadAhead::StepInOrder() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    Slot& slot = slots_[stepped_ % slots_.size()];
    while (!stop_ && !(stepped_ <= end_ && slot.index == stepped_ && slot.made)) {
      stepWaits_ = true;
      ready_.wait(lock);
      stepWaits_ = false;
    }
    if (stop_) return;
    const std::uint64_t index = stepped_;
    if (!slot.failure) {
      lock.unlock();
      step_(index, index % slots_.size());
      lock.lock();
    }
    slot.stepped = true;
    ++stepped_;
    if (waiting_ && index == next_) made_.notify_one();
  }
}

void ReadAhead::Work(int worker) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    while (!stop_ && !Claimable()) {
      ++idle_;
      room_.wait(lock);
      --idle_;
    }
    if (stop_) return;
    MakeBlock(lock, claimed_++, worker);
  }
}

std::optional<std::size_t> ReadAhead::Next() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (holding_) {
    holding_ = false;
    ++freed_;
    // Idle threads are woken a few blocks' room at a time: a wake costs this
    // thread a call into the system, and it is the one that all wait for.
    // They are woken at once when even the next block is still to be made.
    const std::uint64_t room = freed_ + slots_.size() - claimed_;
    if (idle_ > 0 &&
        (room >= std::min<std::uint64_t>(static_cast<std::uint64_t>(idle_), kWakeBatch) || claimed_ == next_)) {
      room_.notify_all();
    }
  }
  if (next_ > end_) return std::nullopt;
  if (next_ == 1 && !started_) StartThreads();
  Slot& slot = slots_[next_ % slots_.size()];
  for (;;) {
    if (slot.index == next_ && slot.made) {
      if (!step_ || slot.failure || slot.stepped) break;
      if (!stepper_.joinable()) {
        // No thread of its own: the step is taken here.
        lock.unlock();
        step_(next_, next_ % slots_.size());
        lock.lock();
        slot.stepped = true;
        stepped_ = next_ + 1;
        break;
      }
    }
    if (claimed_ == next_) {
      // Its own next block: made here at once rather than waited for.
      MakeBlock(lock, claimed_++, 0);
      continue;
    }
    if (idle_ == 0 && Claimable()) {
      // Every thread is busy and room is left: one more block made here.
      MakeBlock(lock, claimed_++, 0);
      continue;
    }
    waiting_ = true;
    made_.wait(lock);
    waiting_ = false;
  }
  const std::uint64_t index = next_++;
  holding_ = true;
  if (slot.failure) {
    end_ = index;
    std::rethrow_exception(slot.failure);
  }
  return static_cast<std::size_t>(index % slots_.size());
}

}  // namespace vantomir
