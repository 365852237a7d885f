#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "host/app.h"

namespace host {
namespace {

using namespace std::chrono_literals;

TEST(RuntimeStop, AnIdleRunTimeEndsItsThreads) {
  Runtime runtime(2, 1, 1);
  runtime.spawn([] {});
  EXPECT_TRUE(runtime.stop_within(5s));
}

TEST(RuntimeStop, ATaskThatWillNotEndIsWaitedForNoLongerThanThePatience) {
  // Left alive on purpose: its stuck thread outlives the stop, as at the end
  // of the program, which then ends without it.
  auto* runtime = new Runtime(2, 1, 1);
  std::promise<void> started;
  std::promise<void> release;
  auto released = release.get_future().share();
  runtime->spawn([&started, released] {
    started.set_value();
    released.wait();
  });
  started.get_future().wait();
  const auto stopping = std::chrono::steady_clock::now();
  EXPECT_FALSE(runtime->stop_within(200ms));
  EXPECT_LT(std::chrono::steady_clock::now() - stopping, 2s);
  release.set_value();
}

}  // namespace
}  // namespace host
