#include "platform/new_thread.h"

#include <gtest/gtest.h>

#if defined(__linux__)
#include <sched.h>
#endif

namespace vantomir {
namespace {

TEST(NewThread, RunsTheBodyFreeToMoveOverEveryAllowedCore) {
  for (int i = 0; i < 4; ++i) {
    bool ran = false;
#if defined(__linux__)
    cpu_set_t allowed;
    cpu_set_t inside;
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    CPU_ZERO(&inside);
    std::thread thread = NewThread([&] {
      sched_getaffinity(0, sizeof inside, &inside);
      ran = true;
    });
    thread.join();
    EXPECT_TRUE(CPU_EQUAL(&allowed, &inside)) << "left on " << CPU_COUNT(&inside) << " cores";
#else
    std::thread thread = NewThread([&] { ran = true; });
    thread.join();
#endif
    EXPECT_TRUE(ran);
  }
}

}  // namespace
}  // namespace vantomir
