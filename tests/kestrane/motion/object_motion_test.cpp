#include "kestrane/src/motion/object_motion.h"

#include <gtest/gtest.h>

#include <limits>

#include "tests/support/runtime/captured_log.h"

namespace kestrane {
namespace {

using Values = std::vector<FloatConstant>;

// Registers 0 to n - 1.
std::vector<uint8_t> FirstRegisters(size_t n) {
  std::vector<uint8_t> registers(n);
  for (size_t i = 0; i < n; ++i) registers[i] = static_cast<uint8_t>(i);
  return registers;
}

struct Match {
  const FloatConstant* moved = nullptr;
  const FloatConstant* previous = nullptr;
};

Match Draw(ObjectMotion& motion, uint64_t key, const Values& values) {
  Match match;
  match.moved = motion.MatchDraw(key, values, FirstRegisters(values.size()), match.previous);
  return match;
}

TEST(ObjectMotionTest, TheFirstFrameMatchesNothingAndAnIdenticalDrawDidNotMove) {
  ObjectMotion motion;
  const Values values = {{1, 2, 3, 4}, {5, 6, 7, 8}};
  const Match first = Draw(motion, 7, values);
  EXPECT_EQ(first.moved, nullptr);
  EXPECT_EQ(first.previous, nullptr);
  motion.EndFrame();

  const Match same = Draw(motion, 7, values);
  EXPECT_EQ(same.moved, nullptr);
  ASSERT_NE(same.previous, nullptr);
  EXPECT_EQ(same.previous[1], values[1]);
  const ObjectMotion::Statistics statistics = motion.TakeStatistics();
  EXPECT_EQ(statistics.matched_keys, 1u);
  EXPECT_EQ(statistics.matched_draws, 0u);
}

TEST(ObjectMotionTest, OfSeveralDrawsOfOneKeyTheClosestIsTheCounterpart) {
  ObjectMotion motion;
  Draw(motion, 1, {{0, 0, 0, 2}});     // Off by 2.
  Draw(motion, 1, {{0, 0.5f, 0, 0}});  // Off by 0.5.
  Draw(motion, 1, {{0, 0, 0.5f, 0}});  // As close: the earlier stays.
  Draw(motion, 2, {{9, 9, 9, 9}});     // A key of its own, single and different.
  Draw(motion, 3, {{1, 1, 1, 1}, {2, 2, 2, 2}});
  motion.EndFrame();

  const Match closest = Draw(motion, 1, {{0, 0, 0, 0}});
  ASSERT_NE(closest.moved, nullptr);
  EXPECT_EQ(closest.moved[0], (FloatConstant{0, 0.5f, 0, 0}));
  EXPECT_EQ(closest.previous, closest.moved);

  const Match single = Draw(motion, 2, {{0, 0, 0, 0}});
  ASSERT_NE(single.moved, nullptr);
  EXPECT_EQ(single.moved[0][0], 9);

  const Match other_count = Draw(motion, 3, {{1, 1, 1, 1}});
  EXPECT_EQ(other_count.moved, nullptr);
  EXPECT_EQ(other_count.previous, nullptr);
  EXPECT_EQ(Draw(motion, 4, {{0, 0, 0, 0}}).previous, nullptr);
  const ObjectMotion::Statistics statistics = motion.TakeStatistics();
  EXPECT_EQ(statistics.matched_keys, 3u);
  EXPECT_EQ(statistics.matched_draws, 2u);
}

TEST(ObjectMotionTest, AnIdenticalDrawWinsOverACloserEarlierOneAndTheWholeSumDecides) {
  ObjectMotion motion;
  const Values still = {{1, 1, 1, 1}, {2, 2, 2, 2}};
  Draw(motion, 1, {{1, 1, 1, 1.5f}, {2, 2, 2, 2}});
  Draw(motion, 1, still);
  // Off by 3, then by 2 + 0.5, then by 2.6: the second is closest, not in its first register.
  Draw(motion, 2, {{0, 0, 0, 3}, {0, 0, 0, 0}});
  Draw(motion, 2, {{0, 0, 2, 0}, {0, 0.5f, 0, 0}});
  Draw(motion, 2, {{0, 0, 0, 0}, {2.6f, 0, 0, 0}});
  motion.EndFrame();

  const Match same = Draw(motion, 1, still);
  EXPECT_EQ(same.moved, nullptr);
  ASSERT_NE(same.previous, nullptr);
  EXPECT_EQ(same.previous[0], still[0]);

  const Match closest = Draw(motion, 2, {{0, 0, 0, 0}, {0, 0, 0, 0}});
  ASSERT_NE(closest.moved, nullptr);
  EXPECT_EQ(closest.moved[0], (FloatConstant{0, 0, 2, 0}));
  EXPECT_EQ(motion.TakeStatistics().matched_draws, 1u);
}

TEST(ObjectMotionTest, ADrawDrawnAtTheSamePlaceIsComparedOnlyWithTheDrawsOfItsKey) {
  ObjectMotion motion;
  Draw(motion, 1, {{0, 0, 0, 0}});
  Draw(motion, 2, {{5, 5, 5, 5}});
  Draw(motion, 3, {{0, 0, 0, 0}});
  motion.EndFrame();
  Draw(motion, 1, {{0, 0, 0, 0}});
  const Match match = Draw(motion, 2, {{0, 0, 0, 0}});
  ASSERT_NE(match.moved, nullptr);
  EXPECT_EQ(match.moved[0], (FloatConstant{5, 5, 5, 5}));
}

TEST(ObjectMotionTest, TheEarliestOfEquallyCloseCandidatesWinsWhereverTheSearchStarts) {
  constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
  ObjectMotion motion;
  // Key 1 at the frame's places 0 to 3, key 2 at 4 to 6.
  Draw(motion, 1, {{0, 0, 0, 1}, {0, 0, 0, 0}});     // Off by 1.
  Draw(motion, 1, {{0, 0, 0, 0}, {0, 0.5f, 0, 0}});  // Off by 0.5, all of it in its last register.
  Draw(motion, 1, {{0, 0.5f, 0, 0}, {0, 0, 0, 0}});  // As close, and later.
  Draw(motion, 1, {{0.5f, 0, 0, 0}, {0, 0, 0, 0}});  // As close, at the place of the draw below.
  Draw(motion, 2, {{kNan, 0, 0, 0}});                // Never closer than anything.
  Draw(motion, 2, {{0, 0, 0, 3}});
  Draw(motion, 2, {{0, 0, 0, 2}});
  motion.EndFrame();

  for (uint64_t key : {7, 8, 9}) Draw(motion, key, {{0, 0, 0, 0}});
  const Match tied = Draw(motion, 1, {{0, 0, 0, 0}, {0, 0, 0, 0}});
  ASSERT_NE(tied.moved, nullptr);
  EXPECT_EQ(tied.moved[1], (FloatConstant{0, 0.5f, 0, 0}));
  const Match after_nan = Draw(motion, 2, {{0, 0, 0, 0}});
  ASSERT_NE(after_nan.moved, nullptr);
  EXPECT_EQ(after_nan.moved[0], (FloatConstant{0, 0, 0, 2}));
}

// An infinite difference counts as the largest one, and what is added to it is lost to rounding:
// the three tie, and the earliest wins over the one at the draw's own place.
TEST(ObjectMotionTest, CandidatesThatReachTheLargestDifferenceTie) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  ObjectMotion motion;
  Draw(motion, 5, {{0.5f, 0, 0, kInf}});
  Draw(motion, 5, {{kInf, 0, 0, 0}});
  Draw(motion, 5, {{0, 0, -kInf, 0}});
  motion.EndFrame();

  Draw(motion, 7, {{0, 0, 0, 0}});
  Draw(motion, 8, {{0, 0, 0, 0}});
  const Match tied = Draw(motion, 5, {{0, 0, 0, 0}});
  ASSERT_NE(tied.moved, nullptr);
  EXPECT_EQ(tied.moved[0], (FloatConstant{0.5f, 0, 0, kInf}));
}

TEST(ObjectMotionTest, ARegisterThatChangedInOneFrameIsWeighedAgainInTheNext) {
  ObjectMotion motion;
  const std::vector<uint8_t> registers = {0};
  const FloatConstant* previous = nullptr;
  for (int frame = 0; frame < 2; ++frame) {
    for (uint64_t draw = 0; draw < 4; ++draw) {
      const float value = frame == 0 ? static_cast<float>(draw) : 1;
      motion.MatchDraw(draw, Values{{value, 0, 0, 0}}, registers, previous);
    }
    motion.EndFrame();
    EXPECT_EQ(motion.shared_registers()[0], frame == 1) << frame;
  }
}

TEST(ObjectMotionTest, RegistersMostDrawsShareWithOneValueAreLeftOutOfTheComparison) {
  const test::CapturedLog log;
  ObjectMotion motion;
  // c0: one value in all ten draws; c1: in four; c2: two values.
  for (uint8_t i = 0; i < 10; ++i) {
    const FloatConstant mine = {static_cast<float>(i), 0, 0, 0};
    std::vector<uint8_t> registers = {0, 2, 3};
    Values values = {{1, 1, 1, 1}, {static_cast<float>(i % 2), 0, 0, 0}, mine};
    if (i < 4) {
      registers = {0, 1, 2, 3};
      values = {{1, 1, 1, 1}, {5, 5, 5, 5}, {static_cast<float>(i % 2), 0, 0, 0}, mine};
    }
    const FloatConstant* previous = nullptr;
    motion.MatchDraw(i, values, registers, previous);
  }
  motion.EndFrame();
  EXPECT_TRUE(motion.shared_registers()[0]);
  EXPECT_FALSE(motion.shared_registers()[1]);
  EXPECT_FALSE(motion.shared_registers()[2]);
  EXPECT_EQ(motion.shared_registers().count(), 1u);
  EXPECT_TRUE(log.Contains("[kestrane] object motion: the registers the main view shares: c0"))
      << log.Text();

  // Only c0 changed: the camera moved, the object did not.
  const Values camera_moved = {{2, 2, 2, 2}, {1, 0, 0, 0}, {9, 0, 0, 0}};
  const FloatConstant* previous = nullptr;
  EXPECT_EQ(motion.MatchDraw(9, camera_moved, std::vector<uint8_t>{0, 2, 3}, previous), nullptr);
  EXPECT_NE(previous, nullptr);

  // A register that one draw alone used is not shared.
  motion.EndFrame();
  EXPECT_EQ(motion.shared_registers().count(), 0u);
}

TEST(ObjectMotionTest, ANewSetOfSharedRegistersChangesTheComparisonOfTheSameList) {
  ObjectMotion motion;
  const std::vector<uint8_t> registers = {0, 1};
  const FloatConstant* previous = nullptr;
  motion.MatchDraw(1, Values{{1, 1, 1, 1}, {7, 7, 7, 7}}, registers, previous);
  motion.EndFrame();
  // Compared over both registers; then c0, alike in every draw, comes to be shared.
  EXPECT_EQ(motion.MatchDraw(1, Values{{1, 1, 1, 1}, {7, 7, 7, 7}}, registers, previous), nullptr);
  for (uint64_t key : {2, 3}) {
    motion.MatchDraw(key, Values{{1, 1, 1, 1}}, std::vector<uint8_t>{0}, previous);
  }
  motion.EndFrame();
  ASSERT_TRUE(motion.shared_registers()[0]);

  // Now only c0 differs, and it is left out: the object did not move.
  EXPECT_EQ(motion.MatchDraw(1, Values{{2, 2, 2, 2}, {7, 7, 7, 7}}, registers, previous), nullptr);
  EXPECT_NE(previous, nullptr);
}

TEST(ObjectMotionTest, SameRangesSkipsTheMatrix) {
  ObjectMotion motion;
  const Values before = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}, {3, 3, 3, 3}};
  Draw(motion, 5, before);
  motion.EndFrame();
  Values after = before;
  after[1][3] = 0.25f;
  const Match moved = Draw(motion, 5, after);
  ASSERT_NE(moved.moved, nullptr);
  const FloatConstant* current = after.data();
  EXPECT_TRUE(motion.SameRanges(current, moved.moved, 0, 4));
  EXPECT_FALSE(motion.SameRanges(current, moved.moved, 2, 4));
  after[4][0] = 4;
  EXPECT_FALSE(motion.SameRanges(after.data(), moved.moved, 0, 4));
}

}  // namespace
}  // namespace kestrane
