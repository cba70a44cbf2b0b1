// The product's DLSS provider, and the double that later tests stand in for DLSS with.
#include "kestrane/src/vendor_upscalers/dlss_provider.h"

#include <gmock/gmock.h>

#include "tests/doubles/dlss/dlss_double.h"
#include "tests/support/gpu/drawing_test.h"

namespace kestrane {
namespace {

using gpu::Format;

// Its render device comes from DrawingTest; the class adds nothing and serves to name the suite.
class DlssProviderTest : public test::DrawingTest {};

TEST_F(DlssProviderTest, TheProductOffersNoVariant) {
  const auto provider = dlss::CreateDlssProvider(render_device(), /*ngx_log=*/true);
  ASSERT_NE(provider, nullptr);
  // The provider itself is not null, but it lists nothing and makes nothing. The null a caller has
  // to check for is the one from CreateSuperResolution.
  EXPECT_TRUE(provider->EnumerateVariants().empty());
  EXPECT_EQ(provider->CreateSuperResolution({}), nullptr);
}

TEST_F(DlssProviderTest, TheDoubleScalesUnlessItIsToldToFailAndThenSaysSo) {
  const auto log = std::make_shared<test::DlssDouble::Log>();
  test::DlssDouble provider(log);
  EXPECT_EQ(provider.SourceSize({}, {1920, 1080}, 1), (dlss::Size{1280, 720}));
  const auto super_resolution = provider.CreateSuperResolution({.name = "Kestrane DLSS"});
  const auto color = MakeTexture<uint32_t>(Format::kRgba8Unorm, 2, {1, 2, 3, 4});
  const auto output = MakeTarget(Format::kRgba8Unorm, 4, 2);
  const dlss::Evaluation evaluation = {.color = color->SampledView(),
                                       .output = output->TargetView()};
  ASSERT_TRUE(super_resolution->Execute(context(), evaluation));
  // The colour is 2x2 and the output 4x2, so the width alone doubles: texel 1 becomes 1, 1 and
  // both rows keep their place.
  EXPECT_THAT(Read<uint32_t>(*output), testing::ElementsAre(1, 1, 2, 2, 3, 3, 4, 4));

  // The log is shared with an upscaler that already exists, so the flag works on it without making
  // a new one.
  log->fail_evaluations = true;
  const auto untouched = MakeTarget(Format::kRgba8Unorm, 4, 2);
  EXPECT_FALSE(super_resolution->Execute(
      context(), {.color = color->SampledView(), .output = untouched->TargetView()}));
  EXPECT_THAT(Read<uint32_t>(*untouched), testing::Each(0u));
  EXPECT_EQ(log->created.size(), 1u);
  // The failed evaluation is recorded too, next to the one that drew.
  EXPECT_EQ(log->evaluations.size(), 2u);
}

}  // namespace
}  // namespace kestrane
