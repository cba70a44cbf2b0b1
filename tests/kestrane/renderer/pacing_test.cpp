/*
 * Checks when a frame waiting for its swap is handed out and how intervals between presents are
 * counted, with time points passed in as offsets from one start, so no test sleeps.
 */
#include <gtest/gtest.h>

#include "kestrane/src/renderer/frame_pacing.h"
#include "kestrane/src/renderer/pending_frames.h"

namespace kestrane::renderer {
namespace {

using namespace std::chrono_literals;

constexpr std::chrono::steady_clock::time_point kStart;

TEST(PendingFrames, AFrameWaitsForItsSwapButOnly100Milliseconds) {
  PendingFrames frames;
  frames.Add(1, kStart);
  EXPECT_EQ(frames.TakeDue(true, kStart + 100ms), std::nullopt);
  EXPECT_EQ(frames.TakeDue(false, kStart + 101ms), 0u);

  frames.Add(2, kStart);
  EXPECT_FALSE(frames.NoteExecutedSwaps(1));
  EXPECT_TRUE(frames.NoteExecutedSwaps(2));
  EXPECT_EQ(frames.TakeDue(false, std::nullopt), 1u);
  EXPECT_FALSE(frames.NoteExecutedSwaps(3));
}

TEST(PendingFrames, AThirdFrameForcesTheOldestOutAndANewerDueFrameSkipsAnOlder) {
  PendingFrames frames;
  frames.Add(1, kStart);
  frames.Add(2, kStart);
  EXPECT_EQ(frames.TakeDue(true, kStart), 0u);
  frames.Add(3, kStart);
  frames.NoteExecutedSwaps(3);
  // Frame 0 was forced out above; with swap 3 executed, frames 1 and 2 are both due, so 2 is taken
  // and 1 counts as skipped.
  EXPECT_EQ(frames.TakeDue(false, kStart), 2u);
  EXPECT_TRUE(frames.empty());
  const PendingFrames::Counts counts = frames.TakeCounts();
  EXPECT_EQ(counts.forced, 1u);
  EXPECT_EQ(counts.skipped, 1u);
}

TEST(FramePacing, AStallIsCountedButLeavesTheAverageAlone) {
  FramePacing pacing;
  pacing.NotePresent(kStart, false);
  pacing.NotePresent(kStart + 16050us, true);
  pacing.NotePresent(kStart + 266050us, false);
  const FramePacing::Run run = pacing.run();
  EXPECT_EQ(run.all_frames.totals.count, 2u);
  // Buckets are 0.1 ms wide: 16.05 ms falls in 160, while 250 ms, which would be 2500, lands in
  // 1000.
  EXPECT_EQ(run.all_frames.buckets[160], 1u);
  EXPECT_EQ(run.all_frames.buckets[1000], 1u);
  EXPECT_EQ(run.main_activity.totals.count, 1u);

  // Averaged in, the 250 ms stall would give about 133 ms and make 13 look short.
  pacing.NoteGpuTime(13);
  EXPECT_FALSE(pacing.GpuHasTimeToSpare());
  pacing.NoteGpuTime(1);
  EXPECT_TRUE(pacing.GpuHasTimeToSpare());
}

}  // namespace
}  // namespace kestrane::renderer
