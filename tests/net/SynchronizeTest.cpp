// The hand-over from workers to the main thread.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "WaitFor.h"
#include "net/Synchronize.h"

namespace zefo {
namespace {

TEST(SynchronizeTest, ACallReleasedByAShutdownNeverRunsLater) {
  InitSynchronize();
  std::atomic<bool> returned{false}, result{true};
  bool ran = false;
  std::thread worker([&] {
    result = Synchronize([&] { ran = true; });
    returned = true;
  });
  // The worker posts its call and waits; before the main thread gets to
  // it, the hand-over shuts down and lets the worker go.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_FALSE(returned);
  ShutdownSynchronize();
  worker.join();
  EXPECT_FALSE(result);
  // Re-armed (the next test, or the next run), the stale call stays dead.
  InitSynchronize();
  test::PumpFor(50);
  EXPECT_FALSE(ran);
}

TEST(SynchronizeTest, OnTheMainThreadACallRunsAtOnce) {
  InitSynchronize();
  bool ran = false;
  EXPECT_TRUE(Synchronize([&] { ran = true; }));
  EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace zefo
