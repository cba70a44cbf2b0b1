// Registers are written as raw words here, which also checks the fields of registers.h.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <span>
#include <utility>
#include <vector>

#include "qorlith-sdk/src/graphics/pipeline/shader/analysis.h"
#include "qorlith-sdk/src/graphics/util/draw.h"
#include "qorlith-sdk/src/graphics/util/memory_export.h"
#include "qorlith-sdk/src/graphics/util/resolve.h"
#include "qorlith-sdk/src/graphics/util/viewport.h"
#include "qorlith-sdk/src/memory/guest_memory.h"
#include "tests/support/runtime/captured_log.h"

namespace qor::graphics::draw_util {
namespace {

using namespace reg;

class DrawState : public testing::Test {
 protected:
  DrawState() {
    // Mode 4 draws colour and depth. The scissors reach 8192 pixels each way, x in the low half of
    // the word and y in the high half, so they cut nothing until a test narrows them.
    Write({{RB_MODECONTROL, 4},
           {RB_SURFACE_INFO, 1280},
           {PA_SC_WINDOW_SCISSOR_BR, 8192 | 8192 << 16},
           {PA_SC_SCREEN_SCISSOR_BR, 8192 | 8192 << 16}});
  }

  void Write(std::initializer_list<std::pair<uint32_t, uint32_t>> words) {
    for (const auto& [index, value] : words) r[index] = value;
  }
  // Fills consecutive registers from index on, as scale and offset pairs are laid out.
  void WriteFloats(uint32_t index, std::initializer_list<float> values) {
    for (const float value : values) r.Set(value, index++);
  }

  // Must stay declared before r, which is bound to it during construction.
  std::unique_ptr<RegisterFile> storage_ = std::make_unique<RegisterFile>();
  RegisterFile& r = *storage_;
  test::CapturedLog log_;
};

TEST_F(DrawState, TheEdramModeDecidesWhatIsDrawn) {
  Write({{RB_DEPTHCONTROL, 0x76}, {RB_COLOR_MASK, 0xF}});
  // Mode 5 keeps depth and drops colour, and then even a pixel shader that kills pixels does not
  // matter. Mode 6 drops both.
  for (const auto& [mode, depth, color] :
       {std::tuple(4, true, true), {5, true, false}, {6, false, false}}) {
    r[RB_MODECONTROL] = mode;
    EXPECT_EQ(DrawCanRasterize(r, true), depth);
    EXPECT_EQ(ToWord(EffectiveDepthControl(r)), depth ? 0x76u : 0);
    EXPECT_EQ(EffectiveColorMask(r, 1), color ? 0xFu : 0);
    EXPECT_EQ(PixelShaderMatters({.kills_pixels = true}, r, true), color);
  }
  // Culls front and back faces, which leaves nothing of a polygon but does not touch other
  // primitives, for which the second argument is false.
  Write({{RB_MODECONTROL, 4}, {PA_SU_SC_MODE_CNTL, 3}});
  EXPECT_FALSE(DrawCanRasterize(r, true));
  EXPECT_TRUE(DrawCanRasterize(r, false));
  r[SQ_PROGRAM_CNTL] = 7 << 24;
  EXPECT_FALSE(DrawCanRasterize(r, false));
}

TEST_F(DrawState, TestsAndWritesWithoutEffectAreDropped) {
  // Bits 4 to 6 hold the depth comparison. In 0x72 it is 7, always pass, and depth writes are off,
  // so the enable bit 0x02 goes and 0x70 remains. 0x73 keeps its stencil bit, and 0x32 has a
  // comparison that can fail, so it stays whole.
  for (const auto& [control, effective] : {std::pair(0x72u, 0x70u), {0x73, 0x71}, {0x32, 0x32}}) {
    r[RB_DEPTHCONTROL] = control;
    EXPECT_EQ(ToWord(EffectiveDepthControl(r)), effective);
  }
  r[RB_COLOR1_INFO] = 14 << 16;  // One component.
  // Target 1 has bits 4 to 7 of the mask. Writing its one real component counts as writing all
  // four, so 0x10 becomes 0xF0; 0xE0 names only components the format lacks, and 0x0F belongs to
  // target 0, which the shader does not write here.
  for (const auto& [mask, effective] : {std::pair(0x10u, 0xF0u), {0xE0, 0}, {0x0F, 0}}) {
    r[RB_COLOR_MASK] = mask;
    EXPECT_EQ(EffectiveColorMask(r, 0b10), effective);
    EXPECT_EQ(PixelShaderMatters({.color_targets_written = 0b10}, r, true), effective != 0);
  }
  r[RB_COLOR_MASK] = 0;
  // With no colour written, only alpha can make the shader matter: 0x0C tests it with a comparison
  // that can fail, 0x0F with one that always passes, and 0x10 turns it into coverage.
  for (const auto& [control, matters] : {std::pair(0x0Cu, true), {0x0F, false}, {0x10, true}}) {
    r[RB_COLORCONTROL] = control;
    EXPECT_EQ(PixelShaderMatters({.color_targets_written = 1}, r, true), matters);
  }
}

TEST_F(DrawState, TheBackOffsetIsUsedOnlyWithoutAFrontOne) {
  // Enables the offset for both faces. The four floats that follow are the front scale and offset,
  // then the back ones.
  r[PA_SU_SC_MODE_CNTL] = 1 << 11 | 1 << 12;
  WriteFloats(PA_SU_POLY_OFFSET_FRONT_SCALE, {0, 0, 3, 4});
  EXPECT_EQ(PolygonOffset(r, true).offset, 4);
  WriteFloats(PA_SU_POLY_OFFSET_FRONT_SCALE, {1, 2});
  EXPECT_EQ(PolygonOffset(r, true).offset, 2);
  EXPECT_EQ(PolygonOffset(r, false).offset, 0);
  // Culls front faces, so the back pair applies although the front one is not zero.
  r[PA_SU_SC_MODE_CNTL] |= 1;
  EXPECT_EQ(PolygonOffset(r, true).scale, 3);
}

TEST_F(DrawState, TheScissorFollowsTheWindowOffset) {
  Write({{PA_SC_WINDOW_SCISSOR_BR, 1280 | 720 << 16},
         {PA_SC_WINDOW_OFFSET, (-8 & 0x7FFF) | 16 << 16},
         {RB_SURFACE_INFO, 640}});
  // The offset moves the window to -8..1272 by 16..736, and the left edge is cut at 0. The surface
  // pitch of 640 limits the width only when the second argument is true, as below.
  EXPECT_EQ(ScissorRect(r, false), (PixelRect{0, 16, 1272, 720}));
  // Bit 31 switches the window offset off for this scissor.
  r[PA_SC_WINDOW_SCISSOR_TL] = 1u << 31;
  EXPECT_EQ(ScissorRect(r, true), (PixelRect{0, 0, 640, 720}));
  // The left edge now lies beyond the right one, and the width must become 0 and not wrap round.
  r[PA_SC_SCREEN_SCISSOR_TL] = 2000;
  EXPECT_EQ(ScissorRect(r, false).width, 0u);
}

TEST_F(DrawState, TheShaderMakesUpForTheHostViewportsLimits) {
  // The third case spans 960 to 1600 but the host stops at 1280. Guest x from -1 to 0 must fill
  // the 320 pixels left, hence 2x + 1. The fourth adds half a pixel, 0.5 / 256 in NDC. In the
  // fifth clipping is off, so the viewport widens to the limit and 0.5x - 0.5 keeps the picture in
  // its 640 pixels. A NaN scale gives an empty viewport.
  const struct {
    float scale, offset;
    uint32_t pixel_centre, clip;
    std::tuple<uint32_t, uint32_t, float, float> expected;  // x, width, NDC scale and offset.
  } kCases[] = {
      {640, 640, 1, 0, {0, 1280, 1, 0}},
      {-640, 640, 1, 0, {0, 1280, -1, 0}},
      {320, 1280, 1, 0, {960, 320, 2, 1}},
      {256, 256, 0, 0, {0, 512, 1, 1.0f / 512}},
      {320, 320, 1, 1 << 16, {0, 1280, 0.5, -0.5}},
      {std::nanf(""), 0, 1, 0, {0, 0, 1, 0}},
  };
  for (const auto& [scale, offset, pixel_centre, clip, expected] : kCases) {
    Write({{PA_CL_VTE_CNTL, 0x3F}, {PA_SU_VTX_CNTL, pixel_centre}, {PA_CL_CLIP_CNTL, clip}});
    WriteFloats(PA_CL_VPORT_XSCALE, {scale, offset, scale, offset});
    // The y axis gets the same numbers with a scale of 2, twice the limit and a flipped origin, so
    // halving the pixels and negating the NDC values must give the x results again.
    const auto v = HostViewport(
        r, {.scale_y = 2, .origin_bottom_left = true, .x_limit = 1280, .y_limit = 2560});
    EXPECT_EQ(std::tuple(v.x, v.width, v.ndc_scale[0], v.ndc_offset[0]), expected);
    EXPECT_EQ(std::tuple(v.y / 2, v.height / 2, -v.ndc_scale[1], -v.ndc_offset[1]), expected);
  }
}

TEST_F(DrawState, AReversedDepthRangeIsTurnedRoundWhenTheHostNeedsIt) {
  Write({{PA_CL_VTE_CNTL, 0x3F}, {PA_CL_CLIP_CNTL, 1 << 19}, {RB_DEPTH_INFO, 1 << 16}});
  // Depth runs from 1 down to 0. A host that takes this gets the range as it is; otherwise the
  // range is put in order and z becomes 1 - z, unless the pixel shader writes the depth.
  WriteFloats(PA_CL_VPORT_ZSCALE, {-1, 1});
  const auto depth = [&](const HostViewportOptions& options) {
    const HostViewportParams v = HostViewport(r, options);
    return std::array{v.z_min, v.z_max, v.ndc_scale[2], v.ndc_offset[2]};
  };
  using Depth = std::array<float, 4>;
  EXPECT_EQ(depth({.allow_reversed_depth = true}), (Depth{1, 0, 1, 0}));
  EXPECT_EQ(depth({}), (Depth{0, 1, -1, 1}));
  EXPECT_EQ(depth({.pixel_shader_writes_depth = true}), (Depth{0, 1, 1, 0}));
  // Guest depth 1 is stored as 0.5 in this mode, so the upper end is halved.
  EXPECT_EQ(depth({.depth_control = DepthControl{.depth_enable = 1}, .float24_in_0_to_1 = true}),
            (Depth{0, 0.5, -1, 1}));
}

// Draws derive these again only when one of the listed registers has been written.
TEST_F(DrawState, DerivationsReadOnlyTheirListedRegisters) {
  // As words, which NaNs among random registers leave comparable.
  const auto viewport = [&] {
    const auto v = HostViewport(
        r, {.x_limit = 8192, .y_limit = 8192, .depth_control = DepthControl{.depth_enable = 1}});
    const auto words = std::bit_cast<std::array<uint32_t, sizeof v / 4>>(v);
    return std::vector<uint32_t>(words.begin(), words.end());
  };
  const auto scissor = [&] {
    const auto rect = ScissorRect(r, true);
    return std::vector<uint32_t>{rect.left, rect.top, rect.width, rect.height};
  };
  // Coverage that the alpha of target 0 decides leaves the colour mask unread.
  const auto pixel_shader = [&] {
    return std::vector<uint32_t>{PixelShaderMatters({.color_targets_written = 0xF}, r, true),
                                 PixelShaderMatters({.color_targets_written = 0xE}, r, true),
                                 EffectiveColorMask(r, 0xF)};
  };
  const struct {
    const char* name;
    std::span<const uint32_t> registers;
    std::function<std::vector<uint32_t>()> derive;
  } cases[] = {
      {"viewport", kHostViewportRegisters, viewport},
      {"scissor", kScissorRegisters, scissor},
      {"pixel shader", kPixelShaderMattersRegisters, pixel_shader},
  };
  // The fixed seed gives every run the same registers.
  std::mt19937 random(25);
  for (const auto& [name, registers, derive] : cases) {
    SCOPED_TRACE(name);
    for (uint32_t& value : r.values) value = random();
    // A random mode could switch drawing off and leave the results constant, which would hide a
    // read.
    r[RB_MODECONTROL] = 4;  // Colour and depth.
    const std::vector<uint32_t> before = derive();
    for (uint32_t index = 0; index < RegisterFile::kCount; ++index) {
      if (std::ranges::find(registers, index) != registers.end()) continue;
      // Inverting the word changes every field in it, so a read of an unlisted register is likely
      // to show. The old value goes back before the next register is tried.
      const uint32_t value = std::exchange(r[index], ~r[index]);
      EXPECT_EQ(derive(), before) << std::hex << index;
      r[index] = value;
    }
  }
}

TEST_F(DrawState, ExportStreamsWithOneBaseShareARange) {
  const auto stream = [&](uint32_t constant, uint32_t format, uint32_t elements) {
    const uint32_t x = SHADER_CONSTANT_256_X + constant * 4;
    Write({{x, 0x40001000}, {x + 2, 0x4B000000 | format << 8}, {x + 3, 0x4B000000 | elements}});
  };
  // Pixel shader constants start at 256, so stream constant 1 is the one that the lambda writes at
  // index 1.
  r[SQ_PS_CONST] = 256;
  stream(1, 6, 16);
  stream(2, 38, 16);
  stream(3, 18, 4096);
  std::vector<MemExportRange> ranges;
  AddMemExportRanges(r, xenos::ShaderType::kPixel,
                     {.memexport_em_written = 1, .memexport_stream_constants = {0, 1, 2, 3}},
                     ranges);
  // Streams 1 and 2 share a base and take 16 * 4 and 16 * 16 bytes; the larger size covers both.
  // Constant 0, which is not filled in, and the DXT1 stream add no range.
  EXPECT_EQ(ranges, (std::vector<MemExportRange>{{0x1000, 256}}));
  EXPECT_TRUE(log_.Contains("Unsupported memexport format k_DXT1"));
}

class Resolves : public DrawState {
 protected:
  static constexpr uint32_t kVertices = 0x1000, kDest = 0x200000, k4x = 2 << 16;

  Resolves() {
    // The low bits 3 mark a vertex fetch constant. The next word gives a size of 6 words, three
    // vertices of x and y, and the byte order that Resolve writes them in.
    Write({{SHADER_CONSTANT_FETCH_00_0, kVertices | 3},
           {SHADER_CONSTANT_FETCH_00_0 + 1, 6 << 2 | 2},
           {RB_COPY_DEST_BASE, kDest},
           {RB_COPY_DEST_PITCH, 1280 | 720 << 16},
           {RB_COPY_DEST_INFO, 6 << 7}});
  }

  // Puts three corners of the rectangle into guest memory as big-endian floats, then derives the
  // resolve from them and the current registers.
  std::optional<ResolveInfo> Resolve(float left = 0, float top = 0, float right = 1280,
                                     float bottom = 720) {
    auto* word = reinterpret_cast<uint32_t*>(guest::PhysicalHost(*memory_, kVertices));
    for (const float value : {left, top, right, top, left, bottom}) {
      *word++ = __builtin_bswap32(std::bit_cast<uint32_t>(value));
    }
    return GetResolveInfo(r, *memory_, {});
  }

  std::unique_ptr<memory::Memory> memory_ = memory::Memory::Create();
};

TEST_F(Resolves, AWholeScreen) {
  const ResolveInfo info = Resolve().value();
  EXPECT_EQ(ToWord(info.coordinate_info), 160u << 5 | 1 << 16 | 1 << 19);
  EXPECT_EQ(info.height_div_8, 90u);
  // The destination is counted in blocks of 32 pixels: 1280 / 32 is 40, and 720 rounds up to 23
  // blocks. That is why the extent below has 736 rows.
  EXPECT_EQ(ToWord(info.dest_coordinate_info), 40u | 23 << 10);
  EXPECT_EQ(std::pair(info.extent_start, info.extent_length), std::pair(kDest, 1280u * 736 * 4));
  // An EDRAM tile is 80 by 16 samples, so 1280 by 720 takes 16 tiles in each of 45 rows.
  EXPECT_EQ(EdramTileSpan(info.color_edram_info, info.coordinate_info, info.height_div_8),
            (TileSpan{0, 16, 45}));
  const ResolveCopyDispatch copy = info.GetCopyShader(1, 1);
  EXPECT_EQ(std::pair(copy.group_count_x, copy.group_count_y), std::pair(20u, 90u));
}

TEST_F(Resolves, EdgesAreAlignedOutwardsAndPlacedInTiles) {
  r[RB_SURFACE_INFO] = 1536;
  // 3 rounds down to 0 and 1281 up to 1288; the wider surface leaves room for that edge.
  EXPECT_EQ(Resolve(3, 0, 1281, 8).value().coordinate_info.width_div_8 * 8, 1288);

  Write({{RB_SURFACE_INFO, 640 | k4x}, {RB_COLOR_INFO, 100}});
  for (const auto& [left, offset] : {std::pair(40, 0), {48, 1}}) {
    const ResolveInfo info = Resolve(left, 8, 64, 16).value();
    EXPECT_EQ(info.coordinate_info.x_offset_div_8 + 0, offset);
    // With 4x MSAA each pixel is two samples wide and high, so a row has 640 * 2 / 80 = 16 tiles.
    // Top 8 is sample row 16, one tile row down, and left 40 is sample 80, one tile across: 100 +
    // 16 + 1. Left 48 stays in that tile, 8 pixels further in.
    EXPECT_EQ(ToWord(info.color_edram_info), 16u | 2 << 10 | (100 + 16 + 1) << 13);
    // Left 40 and 48 both lie in the second block of 32 by 32 pixels, which starts 32 * 32 * 4
    // bytes on.
    EXPECT_EQ(info.dest_base, kDest + 4096);
    EXPECT_EQ(ToWord(info.dest_coordinate_info) >> 20, (left - 32) / 8u | 1 << 4);
  }
}

TEST_F(Resolves, TheCopyShaderFitsSamplesAndFormats) {
  // A plain copy turns from shader 0 into 6 once an exponent bias is set, as does a 4x copy that
  // averages its samples. Depth samples cannot be averaged, so the same request on depth falls
  // back to sample 0 and shader 1. Sample 3 of a 2x surface becomes sample 1.
  const struct {
    uint32_t msaa, control, color_format, dest_info, sample_select, shader;
  } kCases[] = {
      {0, 0, 0, 6 << 7, 0, 0},
      {k4x, 0, 0, 6 << 7, 0, 1},
      {0, 0, 7, 32 << 7, 0, 2},
      {0, 0, 0, 6 << 7 | 1 << 16, 0, 6},
      {k4x, 6 << 4, 0, 6 << 7, 6, 6},
      {k4x, 6 << 4 | 4, 0, 0, 0, 1},
      {1 << 16, 3 << 4, 0, 2 << 7, 1, 4},
      {0, 0, 0, 57 << 7, 0, 9},
  };
  for (const auto& [msaa, control, color_format, dest_info, sample_select, shader] : kCases) {
    Write({{RB_SURFACE_INFO, 1280 | msaa},
           {RB_COPY_CONTROL, control},
           {RB_COLOR_INFO, color_format << 16},
           {RB_COPY_DEST_INFO, dest_info}});
    const ResolveInfo info = Resolve().value();
    const ResolveCopyDispatch copy = info.GetCopyShader(1, 1);
    EXPECT_EQ(ToWord(info.dest_coordinate_info) >> 28, sample_select);
    EXPECT_EQ(copy.shader, ResolveCopyShader{shader});
    // Shader 9 stands for no shader, and its group count of 0 leaves nothing to dispatch.
    EXPECT_EQ(copy.group_count_x == 0, shader == 9);
  }
  EXPECT_TRUE(
      log_.Contains("Incorrect resolve sample selected for 4-sample depth: 6, treating like 0"));
  EXPECT_TRUE(
      log_.Contains("Tried to resolve to format k_32_32_32_FLOAT, which is not a ColorFormat"));
  EXPECT_TRUE(log_.Contains("No resolve copy compute shader"));
}

TEST_F(Resolves, WhatCannotBeDescribedFailsWithAReason) {
  // Each case spoils one register. Six floats take 0x18 bytes, so from 0x1FFFFFEC they would end
  // at 0x20000004, just past the 512 MB of physical memory. A surface pitch of 0 leaves no region
  // to copy.
  const std::tuple<uint32_t, uint32_t, const char*> kCases[] = {
      {RB_COPY_CONTROL, 2 << 20, "Unsupported resolve copy command 2"},
      {SHADER_CONSTANT_FETCH_00_0 + 1, 8 << 2, "Unsupported resolve vertex buffer format"},
      {SHADER_CONSTANT_FETCH_00_0, 0x1FFFFFEC | 3,
       "0x1FFFFFEC is out of the physical memory bounds"},
      {RB_SURFACE_INFO, 1280 | 3 << 16, "8x MSAA requested"},
      {RB_SURFACE_INFO, 0, "Resolve region is empty"},
  };
  for (const auto& [index, value, reason] : kCases) {
    const uint32_t before = std::exchange(r[index], value);
    EXPECT_FALSE(Resolve());
    EXPECT_TRUE(log_.Contains(reason)) << reason;
    // Restored so that the next case fails for its own reason.
    r[index] = before;
  }
}

}  // namespace
}  // namespace qor::graphics::draw_util
