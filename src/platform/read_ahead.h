// Blocks made ahead of their use on a few threads and handed out in order.
//
// Block i is made into slot i % slots by a function of the caller's, on one
// of the read-ahead's threads or, when no thread has taken it, on the
// caller's own; the caller takes block 0, 1, 2, ... one after the other. At
// most `slots` blocks are held at once, the one handed out last and those
// made ahead of it, so a slow caller holds the threads back instead of
// letting memory grow. The first block that says no block follows it, or
// whose making throws, is the last handed out, its failure thrown by the call
// that reaches it; blocks made past it are dropped. So the blocks come out
// the same with any number of threads, none included.
//
// A step that must see the blocks in order (a hash of them all) runs on one
// block at a time in block order, before the caller gets the block: on a
// thread of its own beside those that read, where there are two of them or
// more, else on the caller's.
//
// A single block never starts a thread: they start when the caller asks for
// the second.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace vantomir {

// Starts a thread that runs `body`, or throws as std::thread does when the
// system has no thread (or no memory) to give; tests pass one that fails.
using ThreadStarter = std::function<std::thread(std::function<void()> body)>;

class ReadAhead {
 public:
  // Makes block `index` into slot `slot`; true when another block follows.
  // `worker` is 0 on the caller's thread and 1 to threads on the
  // read-ahead's own, so that each can keep state of its own; several
  // blocks are made at once, on different workers.
  using Make = std::function<bool(std::uint64_t index, std::size_t slot, int worker)>;
  // The step in order; not run on a block whose making threw.
  using Step = std::function<void(std::uint64_t index, std::size_t slot)>;

  // Threads that cannot be started are done without. `slots` is at least 2.
  ReadAhead(int threads, std::size_t slots, Make make, Step inOrder = nullptr, ThreadStarter starter = nullptr);
  // Waits for the blocks being made, then for every thread to end.
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // The slot of the next block, which stays the caller's until the next
  // call; nothing after the last.
  std::optional<std::size_t> Next();

  // The threads that started, once the second block was asked for.
  int Threads() const { return static_cast<int>(threads_.size()); }

 private:
  struct Slot {
    std::uint64_t index = 0;
    bool made = false;
    bool stepped = false;
    bool last = false;
    std::exception_ptr failure;
  };
  static constexpr std::uint64_t kNone = ~std::uint64_t{0};
  static constexpr std::uint64_t kWakeBatch = 4;

  bool Claimable() const { return claimed_ < freed_ + slots_.size() && claimed_ <= end_; }
  // Makes block `index`, claimed under `lock`, with the lock let go meanwhile.
  void MakeBlock(std::unique_lock<std::mutex>& lock, std::uint64_t index, int worker);
  void StartThreads();
  void Work(int worker);
  // The thread of the step in order.
  void StepInOrder();

  const Make make_;
  const Step step_;
  const ThreadStarter starter_;
  const int wanted_;
  std::vector<Slot> slots_;
  std::vector<std::thread> threads_;
  std::thread stepper_;

  std::mutex mutex_;
  std::condition_variable made_;   // the caller waits for its block
  std::condition_variable room_;   // the threads wait for a block to make
  std::condition_variable ready_;  // the step's thread waits for its block
  std::uint64_t claimed_ = 0;      // blocks made or being made
  std::uint64_t freed_ = 0;        // blocks whose slot is free again
  std::uint64_t next_ = 0;         // the block to hand out next
  std::uint64_t end_ = kNone;      // the last block, once known
  std::uint64_t stepped_ = 0;      // blocks past the step in order
  int idle_ = 0;                   // threads waiting for a block to make
  bool waiting_ = false;           // the caller waits for its block
  bool stepWaits_ = false;         // the step's thread waits for its block
  bool holding_ = false;           // the caller holds block next_ - 1
  bool started_ = false;
  bool stop_ = false;
};

}  // namespace vantomir
