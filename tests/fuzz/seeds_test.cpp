// Every fuzz target once on each of its seeds, whole and cut short: the harness keeps compiling
// and its seeds keep meaning something, without a fuzzing run.

#include <gtest/gtest.h>

#include "tests/fuzz/targets.h"

namespace fuzz {
namespace {

TEST(FuzzTargets, TakeTheirSeedsWholeAndCut) {
  for (const Target* target : Targets()) {
    SCOPED_TRACE(target->name);
    const std::vector<Bytes> seeds = target->seeds();
    EXPECT_FALSE(seeds.empty());
    for (const Bytes& seed : seeds) {
      for (const size_t size : {seed.size(), seed.size() / 2, size_t{0}}) {
        target->run(std::span(seed).first(size));
      }
    }
  }
}

TEST(FuzzTargets, HaveOneNameEach) {
  for (const Target* target : Targets()) EXPECT_EQ(FindTarget(target->name), target);
}

}  // namespace
}  // namespace fuzz
