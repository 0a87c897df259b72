// The hand-over from workers to the main thread.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <thread>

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
  // The worker posts its call and waits; the main thread does not get to it
  // (no events are handled here) before the hand-over shuts down and lets
  // the worker go.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (SynchronizeWaiting() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  ASSERT_EQ(SynchronizeWaiting(), 1);
  ASSERT_FALSE(returned);
  ShutdownSynchronize();
  worker.join();
  EXPECT_FALSE(result);
  EXPECT_EQ(SynchronizeWaiting(), 0);
  // Re-armed (the next test, or the next run), the stale call, still
  // posted, stays dead when it is handled.
  InitSynchronize();
  QCoreApplication::sendPostedEvents();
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
