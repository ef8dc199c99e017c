#include "platform/background_task.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "platform/failure.h"

namespace vantomir {
namespace {

TEST(BackgroundTask, FinishWaitsForTheWorkAndPassesItsFailureOnOnce) {
  BackgroundTask task;
  std::atomic<bool> done{false};
  task.Start([&] {
    done = true;
    throw Failure{57};
  });
  try {
    task.Finish();
    ADD_FAILURE() << "no failure passed on";
  } catch (const Failure& f) {
    EXPECT_EQ(f.code, 57);
  }
  EXPECT_TRUE(done);
  EXPECT_NO_THROW(task.Finish());
}

TEST(BackgroundTask, WorkRunHereStillKeepsItsFailureForFinish) {
  BackgroundTask task;
  std::thread::id ranOn;
  EXPECT_NO_THROW(task.Start(
      [&] {
        ranOn = std::this_thread::get_id();
        throw Failure{58};
      },
      false));
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  try {
    task.Finish();
    ADD_FAILURE() << "no failure passed on";
  } catch (const Failure& f) {
    EXPECT_EQ(f.code, 58);
  }
}

TEST(BackgroundTask, IsWaitedForWhenNeverFinished) {
  std::atomic<int> runs{0};
  {
    BackgroundTask task;
    task.Start([&] { ++runs; });
  }
  EXPECT_EQ(runs, 1);
  BackgroundTask idle;
  EXPECT_NO_THROW(idle.Finish());
}

}  // namespace
}  // namespace vantomir
