/*
 * Drives a CommandRing from the producer's side while a callback given to Start plays the
 * consumer. With true as first argument the callback runs on the ring's own thread, with false
 * inside Publish. Promises, flags and sleeps hold the callback at a chosen command, so that the
 * producer, a waiter, Stop or Halt meets it there. The tests then check what was executed, in
 * which order, and who was let go. Rings whose consumer may still be running at the end are never
 * destroyed.
 */
#include "kestrane/src/renderer/command_ring.h"

#include <gtest/gtest.h>

#include <future>

#include "tests/support/wait.h"

namespace kestrane::renderer {
namespace {

using Fence = CommandRing::Fence;

void Publish(CommandRing& ring, uint32_t value, Fence fence = Fence::kFull) {
  Command& command = ring.Acquire();
  command.value = value;
  // Appends without clearing, so a reused slot has to come back from Acquire with its writes
  // empty.
  command.writes.push_back(value);
  ring.Publish(fence);
}

TEST(CommandRing, AFastProducerNeverOverwritesACommand) {
  constexpr uint32_t kCommands = 20 * CommandRing::kSlotCount;
  CommandRing ring;
  std::atomic<uint32_t> published = 0;
  uint32_t in_order = 0;
  ring.Start(
      true,
      [&](Command& command) {
        // Holds the first command until kSlotCount commands are published, so the producer has
        // caught up with the slot in use. Peek counts ahead from the command under way, which is
        // 0.
        if (in_order == 0) {
          EXPECT_TRUE(test::Eventually([&] { return published >= CommandRing::kSlotCount; }));
          EXPECT_EQ(ring.Peek(0), &command);
          EXPECT_EQ(ring.Peek(4095)->value, 4095u);
          EXPECT_EQ(ring.Peek(4096), nullptr);
        }
        // Counts a command only if it holds exactly the next number. After one lost or overwritten
        // command the count stands still: with 5 missing, 6 is compared with 5, and so are the
        // rest.
        in_order += command.writes == std::vector{in_order};
      },
      {});
  for (; published < kCommands; ++published) Publish(ring, published, Fence(published % 3 == 0));
  // Stop returning true means the consumer is finished, so the plain integer can be read next.
  EXPECT_TRUE(ring.Stop());
  EXPECT_EQ(in_order, kCommands);
}

TEST(CommandRing, InlineModeExecutesInsidePublish) {
  CommandRing ring;
  uint32_t executed = 0;
  // Ends as 7 only if the callback ran and Peek found nothing; in inline mode no command is
  // queued.
  ring.Start(false, [&](Command& command) { executed = ring.Peek(0) ? 0 : command.value; }, {});
  Publish(ring, 7);
  EXPECT_EQ(executed, 7u);
}

TEST(CommandRing, APreciseWaitIsNotHeldUpByLaterCommands) {
  CommandRing ring;
  std::promise<void> release;
  std::atomic<uint32_t> executed = 0;
  ring.Start(true,
             [&](Command& command) {
               // A promise gives out its future once, which is enough as only command 2 gets here.
               if (command.value == 2) release.get_future().wait();
               ++executed;
             },
             {});
  Publish(ring, 1);
  // Taken between commands 1 and 2, so it stands for command 1 alone.
  const uint64_t marker = ring.CurrentWriteIndex();
  Publish(ring, 2);
  Publish(ring, 3, Fence::kNone);
  // A thread that published nothing has no position of its own and is told to wait for everything.
  EXPECT_EQ(std::async([&] { return ring.CurrentWriteIndex(); }).get(), CommandRing::kEverything);

  ring.WaitUntil(marker);
  // Exact, since command 2 is still held by the promise.
  EXPECT_EQ(executed, 1u);
  release.set_value();
  ring.WaitIdle();
  EXPECT_EQ(executed, 3u);
  const CommandRing::Stats stats = ring.TakeStats();
  EXPECT_EQ(stats.precise_waits, 1u);
  // Commands 2 and 3 came after the marker and were not waited for.
  EXPECT_EQ(stats.precise_saved, 2u);
}

TEST(CommandRing, StopGivesUpOnAStuckConsumerAndReleasesWaiters) {
  static CommandRing& ring = *new CommandRing;  // Its thread outlives the test.
  ring.Start(true, [](Command&) { std::this_thread::sleep_for(std::chrono::hours(1)); }, {});
  Publish(ring, 1);
  auto waiter = std::async(std::launch::async, [] { ring.WaitIdle(); });
  EXPECT_FALSE(ring.Stop());
  // Comes back only if Stop released the waiter, as the command sleeps on for an hour.
  waiter.get();
}

TEST(CommandRing, StopWaitsOneSecondInAllForAConsumerThatIsStillBusy) {
  static CommandRing& ring = *new CommandRing;  // Its thread outlives the test.
  ring.Start(true, [](Command&) { std::this_thread::sleep_for(std::chrono::milliseconds(200)); },
             {});
  // Each command takes 200 ms, so a limit of one second per command would never run out; it has to
  // cover all fifty.
  for (uint32_t i = 0; i < 50; ++i) Publish(ring, i, Fence::kNone);
  EXPECT_FALSE(ring.Stop());  // The ten seconds of work are not waited for.
}

TEST(CommandRing, AHaltLetsTheCommandUnderWayEndAndExecutesNoOther) {
  CommandRing ring;
  std::atomic<bool> started = false;
  std::vector<uint32_t> executed;
  ring.Start(true,
             [&](Command& command) {
               executed.push_back(command.value);
               started = true;
               ring.WaitIdle();  // A command that waits, here for itself, until the halt.
             },
             {});
  for (uint32_t value = 1; value <= 3; ++value) Publish(ring, value);
  ASSERT_TRUE(test::Eventually([&] { return started.load(); }));

  EXPECT_TRUE(ring.Halt(std::chrono::steady_clock::now() + std::chrono::minutes(1)));
  EXPECT_EQ(executed, std::vector<uint32_t>{1});
  // Neither the game's render thread nor the gates are held up now.
  for (uint32_t value = 0; value <= CommandRing::kSlotCount; ++value) Publish(ring, value);
  // Reached only because the loop above, with one command more than there are slots, did not block
  // on a halted consumer.
  ring.WaitIdle();
  EXPECT_EQ(executed, std::vector<uint32_t>{1});
}

TEST(CommandRing, AHaltInlineWaitsForTheCommandUnderWayAndExecutesNoOther) {
  CommandRing ring;
  std::promise<void> release;
  std::atomic<bool> started = false;
  std::vector<uint32_t> executed;
  ring.Start(false,
             [&, released = release.get_future().share()](Command& command) {
               executed.push_back(command.value);
               started = true;
               released.wait();
             },
             {});
  // Inline, the first Publish does not return until the callback does, so the producer needs a
  // thread of its own.
  auto producer = std::async(std::launch::async, [&] {
    Publish(ring, 1);
    Publish(ring, 2);
  });
  ASSERT_TRUE(test::Eventually([&] { return started.load(); }));

  // Out of time but still in force: command 2 is published after this and must not run.
  EXPECT_FALSE(ring.Halt(std::chrono::steady_clock::now() + std::chrono::milliseconds(20)));
  release.set_value();
  producer.get();
  EXPECT_EQ(executed, std::vector<uint32_t>{1});
  EXPECT_TRUE(ring.Halt(std::chrono::steady_clock::now()));
}

// The guest's GPU thread goes on publishing while the process ends.
TEST(CommandRing, AfterAHaltGivesUpTheProducerStillKeepsOutOfTheCommandUnderWay) {
  static CommandRing& ring = *new CommandRing;  // Its thread outlives the halt.
  std::promise<void> release;
  std::atomic<bool> started = false, finished = false;
  ring.Start(true,
             [&, released = release.get_future().share()](Command& command) {
               started = true;
               released.wait();
               EXPECT_EQ(command.writes, std::vector<uint32_t>{1});
               finished = true;
             },
             {});
  Publish(ring, 1);
  ASSERT_TRUE(test::Eventually([&] { return started.load(); }));
  EXPECT_FALSE(ring.Halt(std::chrono::steady_clock::now()));
  ring.WaitIdle();  // The gates are let go all the same.

  // Enough to come round to the slot of the command under way.
  auto producer = std::async(std::launch::async, [] {
    // Together with command 1 these make kSlotCount + 1, so the last one needs the slot still
    // being read.
    for (uint32_t value = 2; value <= CommandRing::kSlotCount + 1; ++value) Publish(ring, value);
  });
  EXPECT_EQ(producer.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  release.set_value();
  producer.get();
  // The callback uses locals of this test, which therefore must not return before it is done.
  EXPECT_TRUE(test::Eventually([&] { return finished.load(); }));
}

TEST(CommandRing, AHaltGivesUpOnAStuckConsumerAtItsDeadline) {
  static CommandRing& ring = *new CommandRing;  // Its thread outlives the test.
  static std::atomic<bool> started = false;
  ring.Start(true,
             [](Command&) {
               started = true;
               std::this_thread::sleep_for(std::chrono::hours(1));
             },
             {});
  Publish(ring, 1);
  ASSERT_TRUE(test::Eventually([&] { return started.load(); }));
  EXPECT_FALSE(ring.Halt(std::chrono::steady_clock::now() + std::chrono::milliseconds(50)));
  ring.WaitIdle();
}

}  // namespace
}  // namespace kestrane::renderer
