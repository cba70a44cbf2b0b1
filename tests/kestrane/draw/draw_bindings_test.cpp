// Textures, samplers and constants, as shaders see them.

#include <utility>

#include <fmt/format.h>

#include "kestrane/src/renderer/draw/samplers.h"
#include "qorlith-sdk/src/graphics/cached_options.h"
#include "qorlith-sdk/src/graphics/pipeline/shader/spirv_shader.h"
#include "tests/kestrane/draw/draw_fixture.h"
#include "tests/support/runtime/scoped_flag.h"
#include "tests/support/wait.h"

namespace kestrane {
namespace {

using xenos::TextureFormat;

// Four rows of four pixels, a letter for each colour: a 2 by 2 texture of red, green, blue and
// white stretched over the target.
constexpr char kQuarters[] = "RRGG RRGG BBWW BBWW";
// Clip space has y pointing up, so the top left quarter runs from -1 to 0 in x and from 0 to 1 in
// y.
constexpr std::array<Point, 4> kTopLeftQuarter = {{{-1, 1}, {0, 1}, {-1, 0}, {0, 0}}};

// Fixture for tests that bind guest textures and constants, draw, and compare the pixels read
// back.
class BindingsTest : public DrawTest {
 protected:
  // As if the game had resolved to the texture, which is bound to sampler 0.
  ResolvedTexture& ResolveTo(d3d::Texture texture, TextureFormat format, uint32_t side,
                             const gpu::Color& color = {}) {
    game().SetTexture(0, texture);
    // The resolved texture is found by guest address, format and size. The format is the caller's,
    // so it can differ from the one in the fetch constant. The rig owns the texture; callers get a
    // reference.
    ResolvedTexture& resolved = *rig_->resolved().GetOrCreate(
        {game().FetchConstant(texture).BaseAddress(), format, side, side});
    // The clear stands in for the copy that a real resolve would make, and leaves guest memory as
    // it was.
    context().ClearColor(resolved.LevelView(0), color);
    rig_->resolved().NoteResolve(resolved, xenos::kPageSize);
    return resolved;
  }
  // Returns the first pixel alone, which is enough when the whole target gets one colour. Red is
  // in the lowest byte and alpha in the highest.
  uint32_t DrawnColor() {
    DrawStrip();
    return TakePixels()[0];
  }
};

TEST_F(BindingsTest, EachDrawKeepsItsOwnTextureInEveryModeOfBindingAndRecording) {
  const std::pair<const char*, const char*> modes[] = {{"kestrane_binding_cache", "true"},
                                                       {"kestrane_binding_cache", "false"},
                                                       {"kestrane_resource_signature", "false"}};
  for (const auto& [name, value] : modes) {
    for (const bool threaded : {false, true}) {
      SCOPED_TRACE(testing::Message() << name << '=' << value << ", threaded " << threaded);
      const test::ScopedFlag flag(name, value);
      queue().SetThreaded(threaded);
      // Comes after the flag and the threading are set, so that what it starts runs under this
      // mode from its first draw.
      Start({});
      UsePixelShader(kTextureSource);
      const d3d::Texture quarters = MakeTexture(2, {kRed, kGreen, kBlue, kWhite});
      const d3d::Texture green = MakeTexture(1, {kGreen});
      // The same texel, read with red and green swapped.
      const d3d::Texture red = MakeTexture(1, {kGreen});
      // Output red takes the texel's second component and output green its first. The texels equal
      // those of the green texture, so the two differ by fetch constant and address, not by
      // content.
      game().EditTexture(red, [](auto& fetch) { fetch.swizzle = xenos::MakeSwizzle(1, 0, 2, 3); });
      // The second time in a frame, the draws find the bindings that they had.
      for (int frame = 0; frame < 2; ++frame) {
        for (int time = 0; time < 2; ++time) {
          game().SetTexture(0, quarters);
          DrawStrip();
          game().SetTexture(0, green);
          DrawStrip(kLeftHalf);
          game().SetTexture(0, red);
          DrawStrip(kTopLeftQuarter);
          // The quarters cover the target, green then covers the left half, and red the upper part
          // of that half. A draw that took a neighbour's texture would change one of these areas.
          EXPECT_EQ(TakePicture(), "RRGG RRGG GGWW GGWW");
        }
        rig_->EndFrame();
      }
    }
  }
}

TEST_F(BindingsTest, AReusedBindingIsStillCountedAndShowsNewTexels) {
  UsePixelShader(kTextureSource);
  const d3d::Texture texture = MakeTexture(2, {kRed, kGreen, kBlue, kWhite});
  game().SetTexture(0, texture);
  DrawStrip();
  const DrawStatistics first = path().TakeStatistics();
  // Nothing changed since the first draw, so no new bindings are committed, but the guest bindings
  // in use are counted as before. TakeStatistics resets the counts, which keeps the two draws
  // apart.
  DrawStrip();
  const DrawStatistics second = path().TakeStatistics();
  EXPECT_EQ(TakePicture(), kQuarters);
  EXPECT_EQ(first.committed_draws, 1u);
  EXPECT_EQ(second.committed_draws, 0u);
  EXPECT_NE(first.guest_bindings, 0u);
  EXPECT_EQ(second.guest_bindings, first.guest_bindings);

  // The texture object and its slot stay the same while the texels change. The first pixel was red
  // before, so blue proves that the upload reached a binding already in use.
  game().Upload(texture, std::vector(4, kBlue));
  EXPECT_EQ(DrawnColor(), kBlue);
}

// The shader reads the size from the fetch constant, which must be uploaded whatever its slot.
TEST_F(BindingsTest, UnnormalizedCoordinatesAreDividedByTheSizeInTheTexturesSlot) {
  const d3d::Texture texture = MakeTexture(2, {kRed, kGreen, kBlue, kWhite});
  for (const uint32_t slot : {0u, 5u}) {
    SCOPED_TRACE(slot);
    // The coordinates run from 0 to 1 in texels. Divided by the size of 2 they end at 0.5, inside
    // the first texel, so the target is all red. Taken as normalized, they would show all four
    // colours.
    UsePixelShader(
        fmt::format("tfetch2D r0, r0.xy, tf{}, UnnormalizedTextureCoords=true; mov oC0, r0", slot));
    game().SetTexture(slot, texture);
    // Coordinates up to 1 are in the first of two texels.
    DrawStrip();
    EXPECT_EQ(TakePicture(), "RRRR RRRR RRRR RRRR");
  }
}

TEST_F(BindingsTest, AResolveHidesTheGuestsTexelsUntilTheGameWritesThem) {
  UsePixelShader(kTextureSource);
  const d3d::Texture texture = MakeTexture(1, {kRed});
  game().SetTexture(0, texture);
  EXPECT_EQ(DrawnColor(), kRed);
  // Guest memory still holds the red texel, but the resolved green one is shown until the upload
  // below makes guest memory the newer of the two.
  ResolveTo(texture, TextureFormat::k_8_8_8_8, 1, {0, 1, 0, 1});
  EXPECT_EQ(DrawnColor(), kGreen);
  game().Upload(texture, std::vector{kBlue});
  EXPECT_EQ(DrawnColor(), kBlue);
}

TEST_F(BindingsTest, ADepthResolveIsReadAsDepthOrAsPackedWords) {
  UsePixelShader(kTextureSource);
  const d3d::Texture texture = game().CreateTexture({.format = d3d::xenos::TextureFormat::k_24_8});
  // A depth of 0.2 is 51 of 255, or 0x33, and the draw shows it in all four components.
  ResolvedTexture& depth = ResolveTo(texture, TextureFormat::k_24_8, 1, {0.2f});
  EXPECT_EQ(DrawnColor(), 0x33333333u);
  EXPECT_FALSE(depth.read_as_packed);

  // The same memory is now described as 8888 colour, so the shader should get the words of packed
  // depth and stencil, not a depth value.
  game().EditTexture(texture,
                     [](auto& fetch) { fetch.format = d3d::xenos::TextureFormat::k_8_8_8_8; });
  game().SetTexture(0, texture);
  // Drops the counts of the depth draw, so that a placeholder counted below belongs to the next
  // draw.
  path().TakeStatistics();
  EXPECT_EQ(DrawnColor(), 0u);
  EXPECT_NE(path().TakeStatistics().placeholder_bindings, 0u);
  // No packed copy exists yet. The draw gets a placeholder, and this mark on the texture records
  // that a packed copy is wanted. No resolve counts as bound meanwhile.
  EXPECT_TRUE(depth.read_as_packed);
  EXPECT_EQ(path().TakeBoundResolveAddress(), 0u);

  // Plays the part of the conversion to packed words, with blue as an easily recognised result.
  context().ClearColor(depth.PackedLevelView(render_device(), 0), {0, 0, 1, 1});
  depth.has_packed_copy = true;
  // The copy was supplied directly, without the draw path taking part, so its bound state is
  // dropped to make the next draw look the texture up again.
  path().ForgetBoundState();
  // The second draw may reuse the bindings of the first, but must report the resolve's address
  // again. Taking the address clears it, hence the zero on a second take.
  for (int draw = 0; draw < 2; ++draw) {
    EXPECT_EQ(DrawnColor(), kBlue);
    EXPECT_EQ(path().TakeBoundResolveAddress(), depth.guest.address);
    EXPECT_EQ(path().TakeBoundResolveAddress(), 0u);
  }
}

TEST_F(BindingsTest, MissingTexturesGetPlaceholders) {
  UsePixelShader(kTextureSource);
  EXPECT_EQ(DrawnColor(), 0u);  // The swizzle of an empty slot is all zeros.
  EXPECT_NE(path().TakeStatistics().placeholder_bindings, 0u);

  UsePixelShader("tfetchCube r0, r0.xyz, tf0; mov oC0, r0");
  // A 2D texture in a slot that the shader reads as a cube. The result is a white placeholder, not
  // the texture's red, and it has a count of its own.
  game().SetTexture(0, MakeTexture(1, {kRed}));
  EXPECT_EQ(DrawnColor(), kWhite);
  EXPECT_NE(path().TakeStatistics().other_dimension_bindings, 0u);
}

TEST_F(BindingsTest, PacksTheConstantsThatAShaderReads) {
  // Registers 63 and 64 lie on either side of a 64-register boundary, and 255 is the last one.
  UsePixelShader("add r0, c1, c63; add r0, r0, c64; add oC0, r0, c255");
  game().SetPixelConstants(1, {0.2f, 0, 0, 0});
  // Eight floats fill two registers, c63 and c64.
  game().SetPixelConstants(63, {0, 0.4f, 0, 0, 0, 0, 0.6f, 0});
  game().SetPixelConstants(255, {0, 0, 0, 0.8f});
  rig_->inputs.keep_vertex_constants = true;
  // Each of the four constants supplies one component: 0.2, 0.4, 0.6 and 0.8 become 0x33, 0x66,
  // 0x99 and 0xCC. A constant packed into the wrong place would change the colour.
  EXPECT_EQ(DrawnColor(), 0xCC996633u);
  // The fixture's vertex shader reads c200, so the kept copy holds that register and its value,
  // not the whole register file.
  EXPECT_EQ(path().vertex_constants().registers, std::vector<uint8_t>{200});
  EXPECT_EQ(path().vertex_constants().values,
            (std::vector<FloatConstant>{{0.5f, -0.5f, 0.5f, 0.5f}}));
}

// A kept copy of the vertex constants is also what the vertex shader gets.
TEST_F(BindingsTest, KeptVertexConstantsReachTheShaderAsTheyChange) {
  UsePixelShader("mov oC0, r0");  // The colour that the vertex shader makes from c200.
  rig_->inputs.keep_vertex_constants = true;
  // The third component of c200 comes out as red and the fourth as green, so the two settings give
  // one plain colour each.
  game().SetVertexConstants(200, {0, 0, 1, 0});
  EXPECT_EQ(DrawnColor(), kRed);
  game().SetVertexConstants(200, {0, 0, 0, 1});
  EXPECT_EQ(DrawnColor(), kGreen);
}

TEST_F(BindingsTest, UploadsBoolConstantsWhenTheyChangeAndInEveryFrame) {
  // Starts with c0 and replaces it with c1 when b128 is true. The test sets c1 to green and relies
  // on c0 being red already.
  UsePixelShader("mov r0, c0; cexec b128; mov r0, c1; exec; mov oC0, r0");
  game().SetPixelConstants(1, {0, 1, 0, 1});
  EXPECT_EQ(DrawnColor(), kRed);
  game().SetBoolConstant(128, true);
  EXPECT_EQ(DrawnColor(), kGreen);
  // The constant keeps its value into the new frame, where it has to be uploaded again although it
  // did not change.
  rig_->EndFrame();
  EXPECT_EQ(DrawnColor(), kGreen);
}

// The draws share one set, whose constants buffer is mapped again for each: each draw must be
// bound at the offset of its own mapping, also when the context records it later.
TEST_F(BindingsTest, EachDrawKeepsItsOwnConstantsInEveryModeOfRecording) {
  for (const RecordingMode& mode : kRecordingModes) {
    SCOPED_TRACE(mode.name);
    UseRecordingMode(mode);
    Start({});
    for (int frame = 0; frame < 2; ++frame) {
      game().SetPixelConstants(0, {1, 0, 0, 1});
      DrawStrip();
      game().SetPixelConstants(0, {0, 1, 0, 1});
      DrawStrip(kLeftHalf);
      game().SetPixelConstants(0, {0, 0, 1, 1});
      DrawStrip(kTopLeftQuarter);
      // Red covers the target, green the left half, blue the upper part of that half. If the draws
      // all read the last mapping, the whole picture would be blue.
      EXPECT_EQ(TakePicture(), "BBRR BBRR GGRR GGRR");
      rig_->EndFrame();
    }
  }
  // Puts the first mode back, since the loop ends with the last one set.
  UseRecordingMode(kRecordingModes[0]);
}

TEST_F(BindingsTest, CorrectsTheProfilesConstantsForATextureKeptAtTwiceItsSize) {
  // Vertex constant 1 holds the size of the texture, and constant 2 holds offsets measured in its
  // texels.
  constexpr Profile::TextureSizeConstant kSize[] = {{Profile::ShaderKind::kVertex, 1, 0}};
  constexpr Profile::TexelOffsetConstants kOffsets[] = {{Profile::ShaderKind::kVertex, 2, 1, 0}};
  const Profile profile{.texture_size_constants = kSize, .texel_offset_constants = kOffsets};
  Start({.scale = {2, 2}});
  // Set after Start, so that the corrections go to the path that the draws below use.
  path().SetConstantCorrections(profile);
  rig_->inputs.keep_vertex_constants = true;
  // The shader reads both c1 and c2, so the kept values are those two registers in that order.
  game().SetShaders(game().CreateVertexShader(R"(
    tfetch2D r1, r0.xy, tf0, UseComputedLOD=false
    add r1, r1, c1; add oPos, r1, c2)"),
                    game().CreatePixelShader(kColorSource));
  ResolveTo(game().CreateTexture({.width = 16, .height = 16}), TextureFormat::k_8_8_8_8, 16);

  const auto as_the_shader_gets = [&](FloatConstant size, FloatConstant offsets) {
    game().SetVertexConstants(1, size);
    game().SetVertexConstants(2, offsets);
    DrawStrip();
    return path().vertex_constants().values;
  };
  using Values = std::vector<FloatConstant>;
  constexpr float kTexel = 1.0f / 16;
  // At scale 2 the 16 by 16 texture is kept as 32 by 32. The size doubles and its reciprocal
  // halves; offsets of 1 and -2 old texels, 1/16 and -2/16, become 1/32 and -1/16.
  EXPECT_EQ(as_the_shader_gets({16, 16, kTexel, kTexel}, {kTexel, -2 * kTexel, 0, 0}),
            (Values{{32, 32, kTexel / 2, kTexel / 2}, {kTexel / 2, -kTexel, 0, 0}}));
  // A width of 17 does not match the texture, so the size stays as given. Offsets of 1.5 and 9
  // texels are left alone too, and zero offsets have nothing to correct. The message still appears
  // once.
  for (const FloatConstant offsets : Values{{1.5f * kTexel}, {9 * kTexel}, {}}) {
    const FloatConstant size = {17, 16, kTexel, kTexel};
    EXPECT_EQ(as_the_shader_gets(size, offsets), (Values{size, offsets}));
  }
  EXPECT_EQ(log_.Count("are not offsets in its texels"), 1);

  const test::ScopedFlag off("kestrane_texel_offset_constants", "false");
  // With the option off, the offset of one texel reaches the shader as the game set it. Index 1 is
  // c2.
  EXPECT_EQ(as_the_shader_gets({}, {kTexel})[1], FloatConstant{kTexel});
}

TEST_F(BindingsTest, SpecializesSixteenVariantsThatDrawWhatTheGenericPipelineDraws) {
  UsePixelShader(kTextureSource);
  const d3d::Texture texture = MakeTexture(1, {0x44332211});
  // The variant's base 4 digits choose the source of red, green and blue, while alpha stays at
  // component 3. The seventeenth variant, number 16, is the first with a z of 1.
  for (uint32_t variant = 0; variant < 17; ++variant) {
    const uint32_t x = variant % 4;
    const uint32_t y = variant / 4 % 4;
    const uint32_t z = variant / 16;
    game().EditTexture(texture,
                       [&](auto& fetch) { fetch.swizzle = xenos::MakeSwizzle(x, y, z, 3); });
    game().SetTexture(0, texture);
    // Component n of the texel is 0x11 times n + 1. Variant 6 has x = 2, y = 1 and z = 0, which
    // gives 0x44112233.
    const uint32_t expected = 0x44111111 + 0x11 * (x | y << 8 | z << 16);
    // A specialized pipeline may take some time to be ready, so the draw is repeated. The colour
    // is checked at every attempt, before and after the switch. Variant 16 is past the limit of
    // sixteen, so one attempt will do for it.
    ASSERT_TRUE(test::Eventually([&] {
      EXPECT_EQ(DrawnColor(), expected);
      return path().TakeStatistics().specialized_draws == 1 || variant == 16;
    }));
  }
  EXPECT_EQ(path().SpecializedShaderCount(), 16u);
  EXPECT_EQ(path().SpecializedPipelineCount(), 16u);
}

// A request for a mipmapped texture with linear filtering throughout, which the sampler tests then
// vary. Sizes are stored less one in 13-bit fields, so 255 means 256 texels, and level 8 is the 1
// by 1 end of that chain.
SamplerRequest Trilinear() {
  SamplerRequest request{.binding = qor::graphics::SpirvSamplerBinding{}.Pack()};
  xenos::TextureFetchConstant& fetch = request.fetch;
  fetch.dimension = xenos::TextureDimension::k2D;
  fetch.size = 255 | 255 << 13;
  fetch.base_page = 1;
  fetch.mip_page = 0x100;
  fetch.highest_level = 8;
  fetch.mag_filter = fetch.min_filter = fetch.mip_filter = xenos::TextureFilter::kLinear;
  return request;
}

TEST(SamplerTest, TheAnisotropyOverrideIsForSmoothMipmappedTexturesOnly) {
  SamplerRequest request = Trilinear();
  EXPECT_EQ(DescribeSampler(request, 16).max_anisotropy, 1u);
  // An override of 4 gives an anisotropy of 8. The second argument is a ceiling, so with 4 there
  // the result is 4.
  request.anisotropic_override = 4;
  EXPECT_EQ(DescribeSampler(request, 16).max_anisotropy, 8u);
  EXPECT_EQ(DescribeSampler(request, 4).max_anisotropy, 4u);

  SamplerRequest point = request;
  point.fetch.min_filter = xenos::TextureFilter::kPoint;
  SamplerRequest packed = request;
  // Blending packed words would mix the bits of separate fields, so these must be read with point
  // filtering.
  packed.packed_depth = true;
  for (const SamplerRequest& unfiltered : {point, packed}) {
    EXPECT_EQ(DescribeSampler(unfiltered, 16).max_anisotropy, 1u);
    EXPECT_EQ(DescribeSampler(unfiltered, 16).min_filter, gpu::Filter::kPoint);
  }
  // The shader's own mip filter replaces the one in the fetch constant. With the base level alone
  // in use, anisotropy is off, and the LOD limit of 0.25 stays below the half at which rounding
  // would reach level 1.
  request.binding =
      qor::graphics::SpirvSamplerBinding{.mip_filter = xenos::TextureFilter::kBaseMap}.Pack();
  EXPECT_EQ(DescribeSampler(request, 16).max_anisotropy, 1u);
  EXPECT_EQ(DescribeSampler(request, 16).max_lod, 0.25f);
}

// Between two draws of a frame that are otherwise the same: the second must not keep the sampler.
TEST_F(BindingsTest, ADrawAfterTheAnisotropyOptionChangesBindsAnotherSampler) {
  UsePixelShader(kTextureSource);
  const d3d::Texture texture = MakeTexture(2, {kRed, kGreen, kBlue, kWhite});
  // Linear filters and a second level make this a texture that the override applies to.
  game().EditTexture(texture, [](auto& fetch) {
    fetch.mag_filter = fetch.min_filter = fetch.mip_filter = d3d::xenos::TextureFilter::kLinear;
    fetch.mip_page = fetch.base_page + 1;
    fetch.highest_level = 1;
  });
  game().SetTexture(0, texture);
  DrawStrip();
  DrawStrip();
  // Two draws but one commit: the second kept the bindings, which is what the option change below
  // must prevent.
  EXPECT_EQ(path().TakeStatistics().committed_draws, 1u);
  {
    const test::ScopedFlag flag("anisotropic_override", "4");
    // The option is read through a cache, so setting the flag has no effect on draws until the
    // cache is refreshed.
    qor::graphics::RefreshCvarCache();
    DrawStrip();
    EXPECT_EQ(path().TakeStatistics().committed_draws, 1u);
  }
  // The flag is back at its old value, but the cache would still hold 4 for this draw and for
  // later tests.
  qor::graphics::RefreshCvarCache();
  DrawStrip();
  EXPECT_EQ(path().TakeStatistics().committed_draws, 1u);
}

TEST_F(BindingsTest, SharesASamplerOnlyAmongEqualDescriptions) {
  Samplers samplers(render_device());
  // Applies one change to the trilinear request and returns the sampler for it, to be compared by
  // pointer with the unchanged one.
  const auto get = [&](auto change) {
    SamplerRequest request = Trilinear();
    change(request);
    return samplers.Get(request);
  };
  gpu::Sampler* const plain = samplers.Get(Trilinear());
  // Where the texels lie is no part of a sampler, so another address shares it.
  EXPECT_EQ(get([](auto& r) { r.fetch.base_page = 2; }), plain);
  // The bias is compared after rounding: -0.001 comes out equal to no bias, while -0.01 does not.
  EXPECT_EQ(get([](auto& r) { r.lod_bias = -0.001f; }), plain);
  EXPECT_NE(get([](auto& r) { r.lod_bias = -0.01f; }), plain);
  EXPECT_NE(get([](auto& r) { r.fetch.lowest_level = 1; }), plain);
  EXPECT_NE(get([](auto& r) { r.fetch.clamp_y = xenos::ClampMode::kClampToBorder; }), plain);
  // Neither blends between levels, but a base map filter stays at the base level while a point
  // filter picks among the levels, so they must not share.
  EXPECT_NE(get([](auto& r) { r.fetch.mip_filter = xenos::TextureFilter::kBaseMap; }),
            get([](auto& r) { r.fetch.mip_filter = xenos::TextureFilter::kPoint; }));
}

}  // namespace
}  // namespace kestrane
