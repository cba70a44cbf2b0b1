/*
 * Runs the game profile's draw fix-up on one follower vertex and a set of highway bands, and
 * compares the previous position it writes with values worked out by hand. PreviousPosition builds
 * the draw list, calls the fix-up and returns what it left in the follower's buffer; both tests go
 * through it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "src/rendering/game_profile.h"

namespace {

using Positions = std::vector<float>;

struct Band {
  float cur_y;
  float prev_y;
  float half_width;  // Around x = 100.
  bool matched = true;
};

// The previous position that the fix-up gives a follower's vertex; (-1, -1) if it leaves it alone.
Positions PreviousPosition(const std::vector<Band>& bands, Positions current) {
  const auto quad = [](float y, float half) {
    return Positions{100 - half, y - 1, 100 + half, y - 1, 100 + half, y + 1, 100 - half, y + 1};
  };
  Positions previous = {-1, -1};
  std::vector<kestrane::OverlayDrawView> draws = {
      {0x2083CCDCA7046959, 1, current.data(), previous.data(), false}};
  // The draws point into these vectors. Growth moves the inner vectors but not their heap buffers,
  // so earlier pointers stay valid.
  std::vector<Positions> quads;
  for (const Band& band : bands) {
    const float* now = quads.emplace_back(quad(band.cur_y, band.half_width)).data();
    float* before = quads.emplace_back(quad(band.prev_y, band.half_width)).data();
    draws.push_back({0x73EFF373B3E69DBD, 4, now, before, band.matched});
  }
  GameProfile().fixup(draws);
  return previous;
}

TEST(ProfileFixupTest, FollowersMoveWithTheHighwayUnderThem) {
  const std::vector<Band> highway = {{384, 320, 96}, {128, 112, 32}, {256, 224, 64}};
  // Half-widths here are a quarter of cur_y. 192 is midway between 128 and 256, so y becomes 168,
  // midway between 112 and 224; the half-width there is 42 instead of 48, which turns the offset
  // 24 into 21.
  EXPECT_EQ(PreviousPosition(highway, {124, 192}), (Positions{121, 168}));
  EXPECT_EQ(PreviousPosition(highway, {20, 320}), (Positions{32, 272}));
  EXPECT_EQ(PreviousPosition(highway, {116, 64}), (Positions{114, 56})) << "above the first band";
  EXPECT_EQ(PreviousPosition(highway, {100, 512}), (Positions{100, 416})) << "below the last";
  EXPECT_EQ(PreviousPosition(highway, {7, 0}), (Positions{100, 0})) << "where it has no width";
  EXPECT_EQ(PreviousPosition({{128, 112, 32}, {128, 112, 32}}, {90, 500}), (Positions{90, 112}));
}

TEST(ProfileFixupTest, NeedsTwoMatchedBandsThatMovedDown) {
  // In turn: a band that did not move, one that is only one unit wide, and one that is unmatched.
  for (const Band useless : {Band{256, 256, 64}, {256, 224, 0.5f}, {256, 224, 64, false}}) {
    EXPECT_EQ(PreviousPosition({{128, 112, 32}, useless}, {100, 200}), (Positions{-1, -1}));
  }
}

}  // namespace
