/*
 * Sets guest registers, builds a PipelineKey from them and checks the host state that comes out.
 * The fixture's Key runs the whole path: depth control is read from the registers, SelectTargets
 * picks the targets the draw uses, and MakePipelineKey fills in the key. Many checks compare raw
 * key bytes through At, so they pin the layout as well as the values, and moving a field breaks
 * them. Registers and features keep their values within a test, so later checks build on earlier
 * writes.
 */
#include "kestrane/src/pipelines/draw_state.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

namespace kestrane {
namespace {

namespace reg = qor::graphics::reg;
using Bytes = std::vector<uint8_t>;
using testing::Each;

class DrawStateTest : public testing::Test {
 protected:
  // color_mask has four bits per target, the lowest four for target 0. Targets 1 and 3 are null,
  // so their bits select nothing.
  PipelineKey Key(uint32_t color_mask = 0xF, bool polygonal = true) const {
    const auto control = registers_.Get<reg::DepthControl>();
    const std::array<const RenderTarget*, 5> targets = {&color_, nullptr, &color_, nullptr,
                                                        &depth_};
    return MakePipelineKey({registers_, control, polygonal},
                           SelectTargets(targets, color_mask, control),
                           gpu::Topology::kTriangleList, features_);
  }

  static Bytes At(const PipelineKey& key, size_t offset, size_t count) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(&key) + offset;
    return {bytes, bytes + count};
  }

  const std::unique_ptr<qor::graphics::RegisterFile> owner_ =
      std::make_unique<qor::graphics::RegisterFile>();
  // Bound to *owner_, so owner_ has to stay declared first: members are initialised in declaration
  // order.
  qor::graphics::RegisterFile& registers_ = *owner_;
  const RenderTarget color_{.host_format = gpu::Format::kRgba8Unorm, .scale = {2, 3}};
  const RenderTarget depth_{.host_format = gpu::Format::kD24UnormS8Uint};
  gpu::Features features_{.wireframe = true, .depth_clamp = true};
};

TEST_F(DrawStateTest, OnlyTargetsThatAreUsedEnterTheKey) {
  registers_[reg::RB_BLENDCONTROL2] = 0x00010001;
  // Mask 0xF7F0 gives target 0 no components and target 2 the value 7; targets 1 and 3 have full
  // masks but no target. So format 28 stands alone at byte 20, for index 2, and the count is 3,
  // reaching up to the last used index.
  const PipelineKey key = Key(0xF7F0);
  EXPECT_EQ(At(key, 16, 20), (Bytes{0, 0, 0, 0, 28, 0, 0, 0, 0, 0, 3, 1, 1, 1, 1, 0, 1, 0, 0, 8}));
  // These are bytes 36 to 82. Byte 83 is blend[2].write_mask, checked by name below, and the rest
  // follows from byte 84.
  EXPECT_THAT(At(key, 36, 47), Each(0));
  EXPECT_EQ(key.blend[2].write_mask, 7);
  EXPECT_THAT(At(key, 84, 12), Each(0));
  EXPECT_TRUE(IsInRange(key));
}

TEST_F(DrawStateTest, CullingWindingAndFill) {
  constexpr uint32_t kDual = 1 << 3, kFrontTriangles = 2 << 5, kBackLines = 1 << 8;
  // The bytes are cull mode, winding and fill. In dual mode a culled side has no say in the fill:
  // with lines for the back, culling the front (0b01) gives 1, while culling the back (0b10)
  // leaves the front's triangles and gives 0.
  const std::pair<uint32_t, Bytes> cases[] = {
      {0b101, {2, 0, 0}},
      {0b011, {3, 1, 0}},
      {kDual | kFrontTriangles | 2 << 8, {1, 1, 0}},
      {kDual | kBackLines | 0b01, {2, 1, 1}},
      {kDual | kFrontTriangles | kBackLines | 0b10, {3, 1, 0}},
  };
  for (const auto& [mode, expected] : cases) {
    registers_[reg::PA_SU_SC_MODE_CNTL] = mode;
    EXPECT_EQ(At(Key(), 29, 3), expected) << mode;
    EXPECT_EQ(At(Key(0xF, /*polygonal=*/false), 29, 3), (Bytes{1, 0, 0})) << mode;
  }
  registers_[reg::PA_SU_SC_MODE_CNTL] = kDual;
  registers_[reg::PA_CL_CLIP_CNTL] = 1 << 16;
  EXPECT_EQ(At(Key(), 31, 2), (Bytes{1, 0}));
  // Without the two features the key falls back to filled polygons and to depth clipping, rather
  // than ask the host for what it lacks.
  features_ = {};
  EXPECT_EQ(At(Key(), 31, 2), (Bytes{0, 1}));
}

TEST_F(DrawStateTest, DepthAndTwoSidedStencil) {
  // Functions and operations enter the key as the register's value plus one: depth function 3
  // becomes 4, and the front's fail 1, depth fail 3, pass 2 and function 0 become 2, 4, 3, 1.
  registers_[reg::RB_DEPTHCONTROL] =
      0b1'011'0111 | 0b011'010'001'000 << 8 | 0b111'110'101'100u << 20;
  registers_[reg::RB_STENCILREFMASK] = 0x030201;
  registers_[reg::RB_STENCILREFMASK_BF] = 0x060504;
  EXPECT_EQ(At(Key(), 33, 14), (Bytes{1, 1, 4, 1, 2, 3, 2, 4, 3, 1, 6, 8, 7, 5}));
  // The key has one pair of stencil masks for both sides. With front faces culled, it comes from
  // the back-face register: 5 and 6 instead of 2 and 3.
  registers_[reg::PA_SU_SC_MODE_CNTL] = 1;
  EXPECT_EQ(At(Key(), 37, 2), (Bytes{5, 6}));
  // A draw without polygons has no back faces, so culling is ignored and the back side repeats the
  // front's operations.
  EXPECT_EQ(At(Key(0xF, /*polygonal=*/false), 37, 10), (Bytes{2, 3, 2, 4, 3, 1, 2, 4, 3, 1}));
}

TEST_F(DrawStateTest, DepthBiasIsInStepsOfTheFormat) {
  registers_[reg::RB_DEPTHCONTROL] = 0b10;
  registers_[reg::PA_SU_SC_MODE_CNTL] = 1 << 11;
  registers_.Set(32.0f, reg::PA_SU_POLY_OFFSET_FRONT_SCALE);
  // With a 24-bit depth format a step is 2^-24, so -0.5 gives -8388608. An offset of 1e-9 is only
  // about 0.017 steps, yet must not vanish: it becomes 1, or 8 for float depth. 0x7FFFFF80 is the
  // largest 32-bit float below 2^31, which keeps the conversion to an integer in range.
  const struct {
    uint32_t is_float;
    float offset;
    int32_t bias;
  } cases[] = {{1, -0.5f, -8388608}, {1, 1e-9f, 8}, {0, 1e-9f, 1}, {0, 1e30f, 0x7FFFFF80}};
  for (const auto& [is_float, offset, bias] : cases) {
    registers_[reg::RB_DEPTH_INFO] = is_float << 16;
    registers_.Set(offset, reg::PA_SU_POLY_OFFSET_FRONT_OFFSET);
    EXPECT_EQ(Key().depth_bias, bias) << offset;
  }
  // A scale of 32 gives a slope of 2, times the 3 in color_'s scale. With no colour target
  // selected, depth_ has the default scale and the 2 remains.
  EXPECT_EQ(Key().slope_scaled_depth_bias, 6);
  EXPECT_EQ(Key(0).slope_scaled_depth_bias, 2);
}

TEST_F(DrawStateTest, Blending) {
  // Each half of the register holds a source factor in bits 0 to 4, an operation in bits 5 to 7
  // and a destination factor from bit 8; the low half is for colour, the high half for alpha.
  // Factor 4 becomes 3 for colour but 5 for alpha, since the alpha half takes alpha factors.
  const std::pair<uint32_t, Bytes> cases[] = {
      {0x00E100A1, {0, 0, 0, 0, 0, 0, 0, 15}},  // A copy, with operations that act as "add".
      {0x00010021, {1, 2, 1, 2, 2, 1, 1, 15}},
      {0x09840944, {1, 3, 10, 4, 5, 8, 3, 15}},
      {0x1F100F6C, {1, 12, 13, 5, 11, 1, 1, 15}},
  };
  for (const auto& [control, expected] : cases) {
    registers_[reg::RB_BLENDCONTROL0] = control;
    PipelineKey key = Key();
    EXPECT_EQ(At(key, 60, 8), expected) << std::hex << control;
    BlendByAlpha(key);
    // BlendByAlpha changes only a target that does not blend yet; the four blending cases' own
    // factors would otherwise be lost.
    EXPECT_EQ(At(key, 60, 8), (expected[0] ? expected : Bytes{1, 5, 6, 1, 5, 6, 1, 15}));
    EXPECT_THAT(At(key, 68, 24), Each(0));
  }
}

TEST_F(DrawStateTest, ConstantAlphaWeighsAllComponents) {
  for (uint32_t i = 0; i < 4; ++i) registers_.Set(i + 1.0f, reg::RB_BLEND_RED + i);
  // Factors 14 and 15 weigh by the constant's alpha, but enter the key as the same host factors as
  // the constant's colour. The alpha, 4, therefore has to fill all components.
  registers_[reg::RB_BLENDCONTROL0] = 0x000C0F0E;
  EXPECT_EQ(BlendConstants(registers_, Key()), (gpu::Color{4, 4, 4, 4}));
  // Target 2 now uses factor 12, the constant's colour itself. One constant serves all targets, so
  // the colour is kept as it is once any of them needs it.
  registers_[reg::RB_BLENDCONTROL2] = 0x0001000C;
  EXPECT_EQ(BlendConstants(registers_, Key(0xF0F)), (gpu::Color{1, 2, 3, 4}));
}

}  // namespace
}  // namespace kestrane
