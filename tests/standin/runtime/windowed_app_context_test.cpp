/*
 * Posts a function and then a quit from another thread, and checks that the loop runs the first
 * before it ends.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "qor/ui/windowed_app_context.h"

namespace qor::ui {
namespace {

TEST(WindowedAppContextTest, ADeferredQuitFromAnyThreadEndsTheLoopAfterWhatWasPostedBefore) {
  SDLWindowedAppContext context;
  ASSERT_TRUE(context.Initialize());
  std::vector<int> ran;
  context.CallInUIThreadDeferred([&] { ran.push_back(1); });
  std::thread([&] { context.RequestDeferredQuit(); }).join();
  // Deferred calls wait for the loop, even when posted from this thread.
  EXPECT_TRUE(ran.empty());
  EXPECT_EQ(context.RunMainMessageLoop(), 0);
  EXPECT_EQ(ran, std::vector<int>{1});
}

}  // namespace
}  // namespace qor::ui
