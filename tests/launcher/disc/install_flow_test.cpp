/*
 * Walks the installation through its steps: choosing an image, checking it and extracting it, with
 * the free space passed in as a number. Results of background work reach the flow through
 * PollInstall, so a test has to poll until the flow is idle before it looks at them.
 */
#include "launcher/disc/install_flow.h"

#include <gtest/gtest.h>

#include "tests/support/files.h"
#include "tests/support/wait.h"

namespace launcher {
namespace {

using namespace std::chrono_literals;

class InstallFlowTest : public testing::Test {
 protected:
  void Settle() {
    ASSERT_TRUE(test::Eventually([&] {
      flow_.PollInstall();
      return !flow_.IsBusy();
    }));
  }

  const std::string sample_ = platform::Utf8FromPath(test::BuildFolder() / "sample.iso");
  test::TempFolder temp_;
  InstallFlow flow_;
};

TEST_F(InstallFlowTest, AFileIsTakenOnlyOnTheImageStepAndOneAtATime) {
  flow_.StartIsoCheck(sample_);
  EXPECT_FALSE(flow_.IsChecking());

  flow_.GoTo(InstallStep::kIsoFile);
  flow_.StartIsoCheck(sample_);
  // Ignored because a check is running; had it replaced the first, no valid image would come out.
  flow_.StartIsoCheck("another.iso");
  Settle();
  EXPECT_TRUE(flow_.HasValidImage());

  flow_.StartIsoCheck("another.iso");
  // The old result is dropped as soon as a new check starts.
  EXPECT_FALSE(flow_.HasValidImage());
}

TEST_F(InstallFlowTest, ExtractionNeedsTheFilesSizeAnd64MibToSpare) {
  flow_.GoTo(InstallStep::kIsoFile);
  flow_.StartIsoCheck(sample_);
  Settle();
  const uint64_t needed = flow_.iso_check()->listing.total_bytes + 0x4000000;

  // Zero free bytes are let through, whereas one byte too few is a shortage.
  for (const uint64_t enough : {needed, uint64_t{0}}) {
    flow_.StartExtraction(temp_ / "assets", needed - 1);
    EXPECT_EQ(flow_.step(), InstallStep::kIsoFile);
    EXPECT_EQ(flow_.shortage().value().needed, needed);

    flow_.StartExtraction(temp_ / "assets", enough);
    EXPECT_EQ(flow_.step(), InstallStep::kInstallation);
    EXPECT_FALSE(flow_.shortage());

    flow_.CancelExtraction();
    EXPECT_EQ(flow_.step(), InstallStep::kIsoFile);
    EXPECT_TRUE(flow_.HasValidImage());
  }
}

TEST(SpeedEstimate, TimeLeftFollowsASmoothedRate) {
  const auto start = SpeedEstimate::Clock::now();
  SpeedEstimate speed;
  speed.Sample(start, 0);
  // Too soon after the first sample to give a rate.
  speed.Sample(start + 499ms, 400);
  EXPECT_EQ(speed.SecondsLeft(400, 10'000), std::nullopt);
  speed.Sample(start + 1s, 1000);
  // 9,600 bytes at 1,000 a second are 9.6 seconds, shown as 10.
  EXPECT_EQ(speed.SecondsLeft(1000, 10'600), 10);
  speed.Sample(start + 2s, 3000);  // 0.7 x 1000 + 0.3 x 2000 bytes a second.
  EXPECT_EQ(speed.SecondsLeft(3000, 133'000), 100);
  EXPECT_EQ(speed.SecondsLeft(3000, 3000), std::nullopt);
}

}  // namespace
}  // namespace launcher
