#include "platform/read_ahead.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <new>
#include <random>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "base/failure.h"

namespace vantomir {
namespace {

// Starts real threads and counts those still running, so that a test sees
// every one of them end; the first `startable` start, the rest fail.
struct CountingStarter {
  std::atomic<int> running{0};
  std::atomic<int> started{0};
  int startable = 1 << 20;
  bool noMemory = false;

  ThreadStarter Starter() {
    return [this](std::function<void()> body) {
      if (started == startable) {
        if (noMemory) throw std::bad_alloc();
        throw std::system_error(EAGAIN, std::generic_category(), "thread");
      }
      ++started;
      ++running;
      return std::thread([this, body = std::move(body)] {
        body();
        --running;
      });
    };
  }
};

// Blocks whose contents name their index, made at uneven speeds so that the
// threads finish them out of order.
struct Blocks {
  explicit Blocks(std::size_t slots) : held(slots) {}

  bool Make(std::uint64_t index, std::size_t slot, int worker) {
    EXPECT_GE(worker, 0);
    const int inFlight = ++making;
    int seen = mostAtOnce.load();
    while (inFlight > seen && !mostAtOnce.compare_exchange_weak(seen, inFlight)) {
    }
    std::this_thread::sleep_for(std::chrono::microseconds(index * 7919 % 13 * 20));
    held[slot] = index;
    --making;
    return index + 1 < count;
  }

  std::uint64_t count = 0;
  std::vector<std::uint64_t> held;
  std::atomic<int> making{0};
  std::atomic<int> mostAtOnce{0};
};

// Every block in order, each still holding itself while the caller holds
// it, with no thread running once the read-ahead is gone.
TEST(ReadAhead, HandsOutEveryBlockInOrderWithAnyNumberOfThreads) {
  for (int threads = 0; threads <= 16; ++threads) {
    for (std::uint64_t count : {1, 2, 3, 40}) {
      SCOPED_TRACE(std::to_string(threads) + " threads, " + std::to_string(count) + " blocks");
      CountingStarter starter;
      const std::size_t slots = static_cast<std::size_t>(threads) + 2;
      Blocks blocks(slots);
      blocks.count = count;
      {
        ReadAhead ahead(
            threads, slots, [&](std::uint64_t i, std::size_t slot, int w) { return blocks.Make(i, slot, w); }, nullptr,
            starter.Starter());
        std::uint64_t next = 0;
        while (const std::optional<std::size_t> slot = ahead.Next()) {
          EXPECT_EQ(blocks.held[*slot], next);
          std::this_thread::sleep_for(std::chrono::microseconds(next % 3 * 50));
          EXPECT_EQ(blocks.held[*slot], next) << "made over while held";
          ++next;
        }
        EXPECT_EQ(next, count);
        EXPECT_FALSE(ahead.Next());
        // One block never starts a thread.
        EXPECT_EQ(starter.started, count == 1 ? 0 : threads);
      }
      EXPECT_EQ(starter.running, 0);
      // No more blocks at once than there are slots.
      EXPECT_LE(blocks.mostAtOnce, static_cast<int>(slots));
    }
  }
}

// A block whose making throws is handed on in its place, after the blocks
// before it, with its reason, and ends the blocks; the ones made past it
// are dropped.
TEST(ReadAhead, AFailureAtBlockKComesAfterTheBlocksBeforeIt) {
  for (int threads : {0, 1, 2, 5, 16}) {
    for (std::uint64_t k : {0, 1, 7, 30}) {
      SCOPED_TRACE(std::to_string(threads) + " threads, failing block " + std::to_string(k));
      CountingStarter starter;
      std::vector<std::uint64_t> held(static_cast<std::size_t>(threads) + 3);
      std::vector<std::uint64_t> seen;
      {
        ReadAhead ahead(
            threads, held.size(),
            [&](std::uint64_t i, std::size_t slot, int) {
              if (i == k) throw Failure(kDeviceIoError, "KELDO.LOG: Input/output error");
              held[slot] = i;
              return true;
            },
            nullptr, starter.Starter());
        try {
          while (const std::optional<std::size_t> slot = ahead.Next()) seen.push_back(held[*slot]);
          ADD_FAILURE() << "no failure";
        } catch (const Failure& failure) {
          EXPECT_EQ(failure.code, kDeviceIoError);
          EXPECT_EQ(failure.reason, "KELDO.LOG: Input/output error");
        }
        EXPECT_FALSE(ahead.Next());
      }
      std::vector<std::uint64_t> expected;
      for (std::uint64_t i = 0; i < k; ++i) expected.push_back(i);
      EXPECT_EQ(seen, expected);
      EXPECT_EQ(starter.running, 0);
    }
  }
}

// A caller that stops early, while threads wait for room or make blocks
// without end, leaves no thread behind; no block is made after.
TEST(ReadAhead, ACallerThatStopsEarlyLeavesNoThreadBehind) {
  for (int threads : {0, 1, 4, 16}) {
    for (int taken : {0, 1, 2, 50}) {
      SCOPED_TRACE(std::to_string(threads) + " threads, " + std::to_string(taken) + " blocks taken");
      CountingStarter starter;
      std::atomic<bool> gone{false};
      std::atomic<int> madeAfter{0};
      {
        ReadAhead ahead(
            threads, static_cast<std::size_t>(threads) + 2,
            [&](std::uint64_t, std::size_t, int) {
              if (gone) ++madeAfter;
              std::this_thread::sleep_for(std::chrono::microseconds(30));
              return true;
            },
            nullptr, starter.Starter());
        for (int i = 0; i < taken; ++i) ASSERT_TRUE(ahead.Next());
      }
      gone = true;
      EXPECT_EQ(starter.running, 0);
      EXPECT_EQ(madeAfter, 0);
    }
  }
}

// Threads the system refuses, for want of processes or memory, are done
// without: the blocks come out the same, made by those there are or by the
// caller alone, and nothing waits for a thread that never started.
TEST(ReadAhead, ThreadsThatCannotStartAreDoneWithout) {
  ::alarm(120);
  for (int startable = 0; startable <= 3; ++startable) {
    for (bool memory : {false, true}) {
      SCOPED_TRACE(std::to_string(startable) + " threads start, then " + (memory ? "no memory" : "no thread"));
      CountingStarter starter;
      starter.startable = startable;
      starter.noMemory = memory;
      Blocks blocks(5);
      blocks.count = 60;
      {
        ReadAhead ahead(
            3, 5, [&](std::uint64_t i, std::size_t slot, int w) { return blocks.Make(i, slot, w); }, nullptr,
            starter.Starter());
        std::uint64_t next = 0;
        while (const std::optional<std::size_t> slot = ahead.Next()) EXPECT_EQ(blocks.held[*slot], next++);
        EXPECT_EQ(next, 60u);
        EXPECT_EQ(ahead.Threads(), std::min(startable, 3));
      }
      EXPECT_EQ(starter.running, 0);
    }
  }
  ::alarm(0);
}

// The step in order sees every block once, in order, one at a time and
// before the caller does; a block whose making threw is not stepped, and
// its failure still comes out in its place.
TEST(ReadAhead, TheStepInOrderSeesEveryBlockBeforeTheCaller) {
  for (int threads : {0, 1, 2, 3, 8, 16}) {
    for (std::uint64_t failing : {std::uint64_t{1000}, std::uint64_t{0}, std::uint64_t{9}}) {
      SCOPED_TRACE(std::to_string(threads) + " threads, failing block " + std::to_string(failing));
      CountingStarter starter;
      const std::size_t slots = static_cast<std::size_t>(threads) + 2;
      Blocks blocks(slots);
      blocks.count = 40;
      std::vector<std::uint64_t> stepped(slots, 1u << 30);
      std::vector<std::uint64_t> order;
      std::atomic<int> inStep{0};
      std::vector<std::uint64_t> seen;
      {
        ReadAhead ahead(
            threads, slots,
            [&](std::uint64_t i, std::size_t slot, int w) {
              if (i == failing) throw Failure(kDeviceIoError);
              return blocks.Make(i, slot, w);
            },
            [&](std::uint64_t i, std::size_t slot) {
              EXPECT_EQ(inStep++, 0);
              EXPECT_EQ(blocks.held[slot], i);
              std::this_thread::sleep_for(std::chrono::microseconds(i % 4 * 40));
              order.push_back(i);
              stepped[slot] = i;
              --inStep;
            },
            starter.Starter());
        try {
          while (const std::optional<std::size_t> slot = ahead.Next()) {
            EXPECT_EQ(stepped[*slot], blocks.held[*slot]);
            seen.push_back(blocks.held[*slot]);
          }
        } catch (const Failure& failure) {
          EXPECT_EQ(failure.code, kDeviceIoError);
        }
      }
      std::vector<std::uint64_t> expected;
      for (std::uint64_t i = 0; i < std::min<std::uint64_t>(failing, 40); ++i) expected.push_back(i);
      EXPECT_EQ(seen, expected);
      EXPECT_EQ(order, expected);
      EXPECT_EQ(starter.running, 0);
    }
  }
}

// Each worker number is on one thread at a time, so that state kept by
// worker needs no lock.
TEST(ReadAhead, AWorkerNumberRunsOnOneThreadAtATime) {
  constexpr int kThreads = 6;
  std::vector<std::atomic<int>> busy(kThreads + 1);
  std::vector<std::thread::id> owner(kThreads + 1);
  std::atomic<int> clashes{0};
  ReadAhead ahead(kThreads, kThreads + 2, [&](std::uint64_t i, std::size_t, int worker) {
    if (busy[static_cast<std::size_t>(worker)]++ != 0) ++clashes;
    std::thread::id& id = owner[static_cast<std::size_t>(worker)];
    if (worker != 0 && id != std::thread::id() && id != std::this_thread::get_id()) ++clashes;
    id = std::this_thread::get_id();
    std::this_thread::sleep_for(std::chrono::microseconds(i % 5 * 10));
    --busy[static_cast<std::size_t>(worker)];
    return i < 500;
  });
  int blocks = 0;
  while (ahead.Next()) ++blocks;
  EXPECT_EQ(blocks, 501);
  EXPECT_EQ(clashes, 0);
}

}  // namespace
}  // namespace vantomir
