#include "platform/background_task.h"

#include <system_error>
#include <utility>

#include "platform/new_thread.h"

namespace vantomir {

void BackgroundTask::Start(std::function<void()> work, bool ownThread) {
  work_ = std::move(work);
  auto run = [this] {
    try {
      work_();
    } catch (...) {
      failure_ = std::current_exception();
    }
  };
  if (!ownThread) {
    run();
    return;
  }
  try {
    thread_ = NewThread(run);
  } catch (const std::system_error&) {
    run();
  }
}

void BackgroundTask::Finish() {
  if (thread_.joinable()) thread_.join();
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

BackgroundTask::~BackgroundTask() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace vantomir
