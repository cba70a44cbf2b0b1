/*
 * Drives the headless graphics system through a test machine and its device, and checks signals,
 * callbacks, the gamma ramp, malformed input and shutdown. Submitted work is carried out on
 * another thread, so the tests call Finish before they read results, except where they look at
 * work that is still held back.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "standin/gpu_plugin/headless_graphics_system.h"
#include "tests/support/d3d/d3d_machine.h"
#include "tests/support/d3d/random_packets.h"
#include "tests/support/runtime/captured_log.h"
#include "tests/support/wait.h"

namespace {

using qor::gpu::SignalKind;

// graphics_ and device_ come from machine_, so machine_ must stay declared before them.
class CommandProcessorTest : public testing::Test {
 protected:
  test::D3dMachine machine_;
  qor::system::IGraphicsSystem& graphics_ = machine_.graphics();
  sample::d3d::Device device_ = machine_.CreateDevice();
};

TEST_F(CommandProcessorTest, NoSignalPassesAClosedGate) {
  // Static, because the gate's lambda captures nothing; atomic, because the gate waits on another
  // thread while the test goes on. The reset below matters when the test is repeated in one
  // process.
  static std::atomic<bool> reached, open;
  reached = open = false;
  graphics_.SetSignalGate(
      [] {
        reached = true;
        EXPECT_TRUE(test::Eventually([] { return open.load(); }));
      },
      nullptr);
  const sample::d3d::Query query = device_.CreateQuery();
  device_.EndQuery(query);
  device_.Present({});
  EXPECT_TRUE(test::Eventually([] { return reached.load(); }));

  uint64_t written = 0, executed = 0;
  graphics_.GetSwapCounts(&written, &executed);
  // The swap has been written but is held behind the gate, and the query has no answer yet.
  EXPECT_EQ(written - executed, 1u);
  EXPECT_EQ(device_.SamplesPassed(query), std::nullopt);

  open = true;
  device_.Finish();
  EXPECT_EQ(device_.SamplesPassed(query), qor::gpu::HeadlessGraphicsSystem::kFakeSampleCount);
}

TEST_F(CommandProcessorTest, CallbacksGetEachSubmissionsMarkerAndAnswerQueries) {
  static struct {
    uint64_t marker, swaps;
    std::vector<std::pair<uint64_t, SignalKind>> waits;
  } seen;
  seen = {};
  // The first function gives 1 for the submission that Present ends and 2 for the one that Finish
  // ends; the second receives that marker again with each signal of the submission.
  graphics_.SetPreciseGate([] { return ++seen.marker; },
                           [](void*, uint64_t marker, uint8_t kind) {
                             seen.waits.emplace_back(marker, static_cast<SignalKind>(kind));
                           },
                           nullptr);
  graphics_.SetSwapCallback([](void*, uint64_t swaps) { seen.swaps = swaps; }, nullptr);
  // The 42 given here takes the place of the fake count that the query would otherwise report.
  graphics_.SetOcclusionQueryCallback(
      [](void*, uint32_t, uint64_t* samples) {
        *samples = 42;
        return true;
      },
      nullptr);

  const sample::d3d::Query query = device_.CreateQuery();
  device_.Present({});
  device_.BeginQuery(query);
  device_.EndQuery(query);
  device_.Finish();

  EXPECT_EQ(seen.waits, (decltype(seen.waits){{1, SignalKind::kSwap},
                                              {1, SignalKind::kFence},
                                              {2, SignalKind::kSampleCount},
                                              {2, SignalKind::kFence}}));
  EXPECT_EQ(seen.swaps, 1u);
  EXPECT_EQ(device_.SamplesPassed(query), 42u);
}

TEST_F(CommandProcessorTest, TheGammaRampIsLinearUntilTheGuestWritesOne) {
  qor::system::GammaRamp ramp;
  graphics_.GetGammaRamp(&ramp);
  EXPECT_EQ(ramp.version, 0u);
  // A linear ramp ends with all 30 low bits set. In the last pwl entry the low half is 127 * 512 =
  // 65024 and the high half is the step of 512.
  EXPECT_EQ(ramp.table[255], 0x3FFFFFFFu);
  EXPECT_EQ(ramp.pwl[127][2], 512u << 16 | 65024);

  qor::system::GammaRamp wanted = ramp;
  wanted.table[3] = 7;
  wanted.pwl[5][1] = 9;
  device_.SetGammaRamp(wanted);
  device_.Finish();
  graphics_.GetGammaRamp(&ramp);
  EXPECT_GT(ramp.version, 0u);
  EXPECT_EQ(ramp.table, wanted.table);
  EXPECT_EQ(ramp.pwl, wanted.pwl);
}

TEST_F(CommandProcessorTest, MalformedBuffersAreReportedAndTheNextOneRuns) {
  test::CapturedLog log;
  // The fixed seed gives the same random numbers in every run, so a failure can be repeated.
  std::mt19937 random(7);
  for (int i = 0; i < 2000; ++i) {
    const std::vector<uint32_t> words = test::RandomPackets(random);
    const uint32_t buffer = machine_.memory().AllocatePhysical(4 * words.size(), 4);
    sample::CopyWords(machine_.guest().Host(buffer), words.data(), 4 * words.size());
    // Submit takes a physical address and a count of words, where the allocation and the copy
    // above take bytes.
    graphics_.Submit(qor::memory::Memory::GetPhysicalAddress(buffer), words.size());
  }
  device_.Finish();
  EXPECT_TRUE(log.Contains("Malformed packet"));
}

TEST_F(CommandProcessorTest, ShutdownReleasesAThreadThatWaitsForAFence) {
  // The wait may begin before or after Shutdown; either way it must end with false, as nothing
  // here signals that fence.
  std::thread waiter([&] { EXPECT_FALSE(graphics_.WaitForFence(0x1F000000, 1)); });
  graphics_.Shutdown();
  waiter.join();
}

}  // namespace
