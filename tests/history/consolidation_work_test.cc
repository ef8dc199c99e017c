#include "history/consolidation_work.h"

#include <gtest/gtest.h>

#include <atomic>

#include "platform/failure.h"

namespace vantomir {
namespace {

int FailureCode(void (*call)(ConsolidationWork&), ConsolidationWork& work) {
  try {
    call(work);
  } catch (const Failure& f) {
    return f.code;
  }
  return 0;
}

TEST(ConsolidationWork, FailureBeforeTheMergeIsDoneReachesTheRunThatWaits) {
  ConsolidationWork work;
  work.Start([] { throw Failure{57}; });
  EXPECT_EQ(FailureCode([](ConsolidationWork& w) { w.AwaitMerge(); }, work), 57);
}

TEST(ConsolidationWork, WordDecidesAndFailureAfterTheMergeWaitsForFinish) {
  for (const bool commit : {true, false}) {
    SCOPED_TRACE(commit ? "commit" : "abandon");
    std::atomic<int> heard{-1};
    ConsolidationWork work;
    work.Start([&] {
      if (!work.WaitForDay()) return;
      work.MergeDone(nullptr);
      heard = work.WaitForWord() ? 1 : 0;
      throw Failure{61};
    });
    work.DayReady();
    EXPECT_NO_THROW(work.AwaitMerge());
    if (commit) {
      work.Commit();
      EXPECT_EQ(FailureCode([](ConsolidationWork& w) { w.Finish(); }, work), 61);
    } else {
      work.Abandon();  // waits for the work and drops its failure
    }
    EXPECT_EQ(heard, commit ? 1 : 0);
  }
}

TEST(ConsolidationWork, NeverToldIsToldToGiveUp) {
  std::atomic<bool> committed{true};
  std::atomic<bool> dayCame{true};
  {
    ConsolidationWork work;
    work.Start([&] {
      work.MergeDone(nullptr);
      committed = work.WaitForWord();
    });
  }
  {
    ConsolidationWork work;
    work.Start([&] { dayCame = work.WaitForDay(); });
  }
  EXPECT_FALSE(committed);
  EXPECT_FALSE(dayCame);
  ConsolidationWork idle;
  EXPECT_NO_THROW(idle.AwaitMerge());
  EXPECT_NO_THROW(idle.Finish());
}

}  // namespace
}  // namespace vantomir
