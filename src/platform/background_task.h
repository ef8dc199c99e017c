// A piece of work run on a thread of its own, whose failure is kept for the
// one who waits for it. The thread never outlives the task.
#pragma once

#include <exception>
#include <functional>
#include <thread>

namespace vantomir {

class BackgroundTask {
 public:
  BackgroundTask() = default;
  BackgroundTask(const BackgroundTask&) = delete;
  BackgroundTask& operator=(const BackgroundTask&) = delete;
  ~BackgroundTask();

  // Runs `work` on a new thread; with `ownThread` false, or where no thread
  // can be had, here and now. Its failure waits for Finish either way.
  void Start(std::function<void()> work, bool ownThread = true);
  // Waits for the work and throws what it threw.
  void Finish();

 private:
  std::function<void()> work_;
  std::thread thread_;
  std::exception_ptr failure_;
};

}  // namespace vantomir
