#include "platform/new_thread.h"

#include <utility>

#if defined(__linux__)
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <memory>
#endif

namespace vantomir {

#if defined(__linux__)

namespace {

// The core a new thread starts on: the k-th allowed one after the caller's,
// k going round the others; -1 where there is no other.
int CoreForNewThread(const cpu_set_t& allowed) {
  const int count = CPU_COUNT(&allowed);
  const int here = sched_getcpu();
  if (count < 2 || here < 0) return -1;
  static std::atomic<unsigned> turn{0};
  int k = 1 + static_cast<int>(turn.fetch_add(1, std::memory_order_relaxed) % static_cast<unsigned>(count - 1));
  for (int core = (here + 1) % CPU_SETSIZE;; core = (core + 1) % CPU_SETSIZE) {
    if (core != here && CPU_ISSET(core, &allowed) && --k == 0) return core;
  }
}

}  // namespace

std::thread NewThread(std::function<void()> body) {
  cpu_set_t allowed;
  const int core = sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CoreForNewThread(allowed) : -1;
  if (core < 0) return std::thread(std::move(body));
  auto placed = std::make_shared<std::atomic<bool>>(false);
  std::thread thread([body = std::move(body), placed, allowed] {
    // Freed only once its creator has placed it, so the placement never
    // comes after.
    while (!placed->load(std::memory_order_acquire)) std::this_thread::yield();
    sched_setaffinity(0, sizeof allowed, &allowed);
    body();
  });
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(core, &one);
  pthread_setaffinity_np(thread.native_handle(), sizeof one, &one);
  placed->store(true, std::memory_order_release);
  return thread;
}

#else

std::thread NewThread(std::function<void()> body) { return std::thread(std::move(body)); }

#endif

}  // namespace vantomir
