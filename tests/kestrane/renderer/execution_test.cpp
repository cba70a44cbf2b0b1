// Clears, resolves, tiled passes and read-backs, from the D3D call to the pixels.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "common/byte_order.h"
#include "kestrane/src/capture/call_capture.h"
#include "tests/support/renderer/rendered_game.h"

namespace test {
namespace {

namespace xenos = d3d::xenos;

// At this scale each game pixel covers 2x2 pixels of the host picture, so lengths expected by the
// tests that use it double and pixel counts grow fourfold.
const RenderedGame::Flags kDoubled = {{"kestrane_resolution_scale", "2"}};

// The rectangle is in the game's own pixels and is passed on unclipped, so tests can hand over
// negative, inverted or huge edges and see what the renderer makes of them.
void Fill(RenderedGame& game, d3d::Rect rect, uint32_t color) {
  game.device.Clear(ToColor(color), d3d::kClearTargets, 1, 0, rect);
}

// Reinterprets the pixel's 32 bits as a float without converting them, so it suits only pictures
// read from a depth resolve, such as those of ResolveDepth.
float DepthAt(const Picture& picture, uint32_t x, uint32_t y) {
  return std::bit_cast<float>(picture.At(x, y));
}

// Copies the depth surface bound at the time of the call, so the caller has to bind it first. Each
// call makes a new texture, which keeps one resolve's contents from passing for another's.
d3d::Texture ResolveDepth(RenderedGame& game, uint32_t width, uint32_t height) {
  const auto texture = game.device.CreateTexture({width, height, xenos::TextureFormat::k_24_8});
  game.device.Resolve(texture, {.flags = d3d::kResolveDepth});
  return texture;
}

TEST(Clear, RectanglesAreClippedAndScaled) {
  RenderedGame game(kDoubled);
  game.device.Clear(ToColor(kBlue));
  // Clipped to 0..10 by 0..20, then doubled to 20x40 picture pixels, the last of them at (19, 39).
  Fill(game, {-5, -5, 10, 20}, kRed);
  // Clipped to the last 10x10 game pixels of 1280x720, which become 20x20 starting at (2540,
  // 1420). Doubling INT_MAX before clipping would overflow.
  Fill(game, {1270, 710, INT_MAX, INT_MAX}, kGreen);
  // Its right edge lies left of its left edge, so it is empty and must clear nothing; swapping the
  // edges would leave white pixels to count.
  Fill(game, {200, 0, 100, 720}, kWhite);
  // As wide as an int allows, but it starts at row 800, below the 720 rows of the surface, so
  // nothing of it is left after clipping.
  Fill(game, {INT_MIN, 800, INT_MAX, 900}, kWhite);
  const Picture picture = game.Capture();
  EXPECT_EQ(std::ranges::count(picture.pixels, kRed), 20 * 40);
  EXPECT_EQ(std::ranges::count(picture.pixels, kGreen), 20 * 20);
  EXPECT_EQ(std::ranges::count(picture.pixels, kWhite), 0);
  EXPECT_EQ(picture.At(19, 39), kRed);
  EXPECT_EQ(picture.At(2540, 1420), kGreen);
}

TEST(Clear, ADepthOutsideItsRangeIsClamped) {
  RenderedGame game;
  game.device.SetTargets({}, game.device.CreateDepthStencil({4, 4}));
  // NaN needs its own case because every ordered comparison with it is false: a plain clamp by
  // comparisons can let it through, where 0 is expected here.
  for (const auto& [asked, stored] : {std::pair(-1.0f, 0.0f), {2, 1}, {NAN, 0}}) {
    game.device.Clear({}, d3d::kClearDepth, asked);
    EXPECT_EQ(DepthAt(game.Read(ResolveDepth(game, 4, 4)), 0, 0), stored) << asked;
  }
}

TEST(Resolve, CopiesARectangleToAPointAndThenClearsIt) {
  // The delay sets how many commands are gathered before they are run. The copy, the clear and the
  // read-backs must come out the same with or without such a batch.
  for (const char* delay : {"0", "1000"}) {
    RenderedGame game({{"kestrane_record_delay", delay}});
    const d3d::Texture texture = game.device.CreateTexture({64, 64});
    game.device.Present({});
    game.device.Clear(ToColor(kBlue));
    // Fills the whole texture with blue first, so the red counted later can come only from the
    // second resolve.
    game.device.Resolve(texture);
    Fill(game, {100, 100, 200, 200}, kRed);
    // The source is 10 wide and 100 high, but from row 60 only 4 of the texture's 64 rows remain,
    // so 10 * 4 red texels arrive. The clear that follows the copy is not cut down by the
    // destination: it covers all 10 * 100 source pixels, in colour and in depth.
    game.device.Resolve(texture, {.flags = d3d::kResolveClearColor | d3d::kResolveClearDepth,
                                  .source = d3d::Rect{100, 100, 110, 200},
                                  .destination = d3d::Point{4, 60},
                                  .clear_color = ToColor(kGreen),
                                  .clear_depth = 0});
    const Picture copy = game.Read(texture);
    EXPECT_EQ(std::ranges::count(copy.pixels, kRed), 10 * 4);
    EXPECT_EQ(copy.At(4, 60), kRed);
    EXPECT_EQ(std::ranges::count(game.Capture().pixels, kGreen), 10 * 100);
    const Picture depth = game.Read(ResolveDepth(game, 1280, 720));
    // Column 109 is the last inside the source rectangle, whose right edge is exclusive. Column
    // 110 keeps the depth of 1 from the clear of the whole surface.
    EXPECT_EQ(DepthAt(depth, 109, 199), 0);
    EXPECT_EQ(DepthAt(depth, 110, 199), 1);
  }
}

TEST(Resolve, ConvertsColoursAndPicksItsSourceAndFace) {
  RenderedGame game;
  d3d::Device& device = game.device;
  device.SetRenderTarget(2, device.CreateRenderTarget({32, 32}));
  // The flag for target 0, shifted by two, picks target 2, the same one that the low bits of the
  // resolve's flags name below.
  device.Clear(ToColor(0x10203040), d3d::kClearTarget0 << 2);
  const d3d::Texture cube = device.CreateTexture(
      {.width = 32, .height = 32, .dimension = xenos::TextureDimension::kCube, .swizzle = 0x60A});
  device.Resolve(cube, {.flags = 2 | d3d::ResolveExponentBias(1), .slice = 4});
  // The exponent bias of 1 doubles each channel: 10, 20, 30, 40 become 20, 40, 60, 80 in
  // hexadecimal. The swizzle then exchanges red and blue, so the lower three bytes read 80, 60, 40
  // instead of 40, 60, 80 from lowest to highest, and alpha stays on top.
  EXPECT_EQ(game.Read(cube, 4).At(31, 31), 0x20806040u);
}

TEST(Resolve, WhatCannotBeCopiedIsCountedAndStillClears) {
  RenderedGame game;
  d3d::Device& device = game.device;
  const d3d::Texture flat = device.CreateTexture({.width = 64, .height = 64, .levels = 2});
  const d3d::Texture volume = device.CreateTexture(
      {.width = 32, .height = 32, .dimension = xenos::TextureDimension::k3D, .depth = 4});
  device.Clear(ToColor(kBlue));
  // Done twice to show that the counter rises for each skipped resolve while the log mentions the
  // cause only once.
  device.Resolve(volume);
  device.Resolve(volume);
  // The 2D texture has no second slice, so this is the third skipped resolve.
  device.Resolve(flat, {.slice = 1});
  // Level 1 exists but is not copied to either, which makes four skips. The clear asked for along
  // with it still has to turn the surface red, because a game relies on it for what it draws next.
  device.Resolve(flat,
                 {.flags = d3d::kResolveClearColor, .level = 1, .clear_color = ToColor(kRed)});
  EXPECT_EQ(game.core().counts.resolves_skipped, 4u);
  EXPECT_EQ(game.log.Count("resolve to a texture of dimension 2"), 1);

  // Brings the red left by the skipped resolve's clear into the texture. The surface then turns
  // green, so a texel written by either of the next two resolves would show.
  device.Resolve(flat);
  device.Clear(ToColor(kGreen));
  // The destination starts at column 64, just past the last texel, so no part of the source lands
  // in the texture.
  device.Resolve(flat, {.destination = d3d::Point{64, -1}});
  // The width of this rectangle, INT_MAX - INT_MIN, does not fit in an int, so plain int
  // arithmetic on it would overflow. No green may reach the texture.
  device.Resolve(flat, {.source = d3d::Rect{INT_MIN, 0, INT_MAX, 8}});
  EXPECT_EQ(std::ranges::count(game.Read(flat).pixels, kRed), 64 * 64);
}

// An 80x32 surface with four samples a pixel occupies the same EDRAM as a 160x64 one with a single
// sample. Resolving through it therefore averages blocks of 2x2 pixels of the larger picture.
TEST(Resolve, AMultisampledSurfaceOverAPictureHalvesIt) {
  RenderedGame game;
  d3d::Device& device = game.device;
  device.SetTargets(device.CreateRenderTarget({160, 64, xenos::MsaaSamples::k1X, 0}));
  device.Clear(ToColor(kBlack));
  // The odd width of 21 puts the edge inside a block. Pixel 9 averages columns 18 and 19, both
  // 0xC8; pixel 10 averages columns 20 and 21, 0xC8 and 0, to 0x64; pixel 11 sees only black.
  Fill(game, {0, 0, 21, 64}, 0xFF0000C8);
  device.SetTargets(device.CreateRenderTarget({80, 32, xenos::MsaaSamples::k4X, 0}));
  const d3d::Texture half = device.CreateTexture({80, 32});
  device.Resolve(half);
  const Picture picture = game.Read(half);
  EXPECT_EQ(picture.At(9, 31), 0xFF0000C8);
  EXPECT_EQ(picture.At(10, 31), 0xFF000064);
  EXPECT_EQ(picture.At(11, 31), kBlack);
  EXPECT_TRUE(
      game.log.Contains("a color resolve through a 80x32 surface with 4x MSAA reads the "
                        "160x64 target drawn at the same EDRAM (base 0)"));
}

// Both surfaces start at EDRAM base 100, so the colour clear overwrites the words that held the
// depth. Binding the depth surface again must bring those words in as depth.
TEST(Edram, DepthTakesTheWordsThatAColourTargetWroteOverIt) {
  RenderedGame game;
  d3d::Device& device = game.device;
  const d3d::Surface depth = device.CreateDepthStencil({80, 16, {}, 100});
  device.SetTargets({}, depth);
  device.Clear({}, d3d::kClearDepth, 1);
  device.SetTargets(device.CreateRenderTarget({80, 16, {}, 100}));
  device.Clear(ToColor(0x40404040));
  device.SetTargets({}, depth);
  // A depth word keeps its depth in the upper 24 bits and stencil in the lower 8, so 0x40404040
  // reads as 0x404040 / 0xFFFFFF, about 0.25098. With four equal bytes, the order of the colour
  // channels cannot affect the result.
  EXPECT_NEAR(DepthAt(game.Read(ResolveDepth(game, 80, 16)), 3, 3), 0x404040 / double{0xFFFFFF},
              1e-6);

  // Once the words are taken over, a depth clear is the latest write again, and the older colour
  // must not return over it.
  device.Clear({}, d3d::kClearDepth, 1);
  EXPECT_EQ(DepthAt(game.Read(ResolveDepth(game, 80, 16)), 3, 3), 1);
}

TEST(Edram, DepthRestoredFromItsResolveComesBackExactly) {
  RenderedGame game;
  d3d::Device& device = game.device;
  const d3d::Surface depth = device.CreateDepthStencil({80, 16, {}, 100});
  const d3d::Surface words = device.CreateRenderTarget({80, 16, {}, 100});
  const d3d::Texture saved = device.CreateTexture({80, 16, xenos::TextureFormat::k_24_8});
  // Switches the same guest memory between depth and plain colour words by changing only the
  // format in the fetch constant, then binds the texture again so that slot 0 has the changed
  // constant.
  const auto read_as = [&](xenos::TextureFormat format) {
    device.EditTexture(saved, [&](auto& fetch) { fetch.format = format; });
    device.SetTexture(0, saved);
  };
  device.SetShaders(
      device.CreateVertexShader("vfetch_full r1.xy01, r0.x, vf0, DataFormat=FMT_32_32_FLOAT, "
                                "Stride=2; mov oPos, r1; mov o0, r1"),
      device.CreatePixelShader("tfetch2D r0, r0.xy, tf0; mov oC0, r0"));
  // One triangle that covers the whole target: its long edge runs from (3, 1) to (-1, -3) and
  // passes through the corner (1, -1) of clip space.
  constexpr std::array<float, 2> kCover[] = {{-1, 1}, {3, 1}, {-1, -3}};

  // The first read as words only asks for the packed copy, which the second resolve makes.
  for (int frame = 0; frame < 2; ++frame) {
    device.SetTargets({}, depth);
    device.Clear({}, d3d::kClearDepth, 1);
    // Ten columns at 0.25 beside a depth of 1 give the restored picture an edge to check, between
    // columns 9 and 10.
    device.Clear({}, d3d::kClearDepth, 0.25f, 0, d3d::Rect{0, 0, 10, 16});
    read_as(xenos::TextureFormat::k_24_8);
    // Clears the surface to 0 after the copy, so a depth of 0.25 or 1 found there later must have
    // come back through the colour words and not have been left over.
    device.Resolve(saved,
                   {.flags = d3d::kResolveDepth | d3d::kResolveClearDepth, .clear_depth = 0});
    device.SetTargets(words);
    read_as(xenos::TextureFormat::k_8_8_8_8);
    device.DrawUP(d3d::Primitive::kTriangleList, kCover);
  }
  EXPECT_TRUE(game.core()
                  .resolved_textures.Find(device.FetchConstant(saved).BaseAddress())
                  ->has_packed_copy);
  device.SetTargets({}, depth);
  const Picture restored = game.Read(ResolveDepth(game, 80, 16));
  // 0.25 * 0xFFFFFF is not a whole number, so a 24-bit depth can only come close to it; 1 is held
  // exactly.
  EXPECT_NEAR(DepthAt(restored, 9, 8), 0.25, 1e-6);
  EXPECT_EQ(DepthAt(restored, 10, 8), 1);
  EXPECT_TRUE(game.log.Contains("the depth of the resolve those words were read from"));
}

// Resolves the depth of each surface and takes the width of the picture as the scale that was
// used. The shadow scale is 3, unlike either resolution scale, so the width also tells which
// setting applied.
TEST(Edram, EachSurfaceIsDrawnAtTheScaleOfItsKind) {
  const struct {
    const char* render_scale;
    uint32_t width, height;
    bool depth_only;
    // At scale 2 the smaller targets of about 16:9 keep their size while 400x300 doubles. Without
    // colour, the square 256 takes the shadow scale and becomes 768, but 1280x720 still follows
    // the resolution scale. At 0.5 the full-size target halves and 400x300 stays as it is.
    uint32_t host_width;
  } kCases[] = {{"2", 640, 360, false, 640},  {"2", 427, 240, false, 427},
                {"2", 400, 300, false, 800},  {"2", 256, 256, true, 768},
                {"2", 1280, 720, true, 2560}, {"0.5", 1280, 720, false, 640},
                {"0.5", 400, 300, false, 400}};
  for (const auto& [scale, width, height, depth_only, host_width] : kCases) {
    RenderedGame game({{"kestrane_resolution_scale", scale}, {"kestrane_shadow_scale", "3"}});
    d3d::Device& device = game.device;
    device.SetTargets(depth_only ? d3d::Surface{} : device.CreateRenderTarget({width, height}),
                      device.CreateDepthStencil({width, height}));
    device.Clear({});
    EXPECT_EQ(game.Read(ResolveDepth(game, width, height)).width, host_width)
        << width << "x" << height << " at " << scale;
  }
}

// A depth surface used alone is drawn at the shadow scale, and beside a colour target at that
// target's scale, so it can have two host copies. A clear made through one must reach the other.
TEST(Edram, BothCopiesOfAShadowMapAreCleared) {
  RenderedGame game({{"kestrane_shadow_scale", "2"}});
  d3d::Device& device = game.device;
  const d3d::Surface color = device.CreateRenderTarget({64, 64});
  const d3d::Surface depth = device.CreateDepthStencil({64, 64});
  device.Set(d3d::kDepthTest);
  // Clears with depth bound alone, then draws at depth 0.5 with colour bound as well, so the clear
  // and the draw go to different copies.
  const auto draw = [&](float cleared_depth, uint32_t pixel) {
    device.SetTargets({}, depth);
    device.Clear({}, d3d::kClearDepth, cleared_depth);
    device.SetTargets(color, depth);
    game.DrawQuad(-1, 1, 1, -1, pixel, 0.5f);
  };
  draw(1, kRed);
  draw(1, kGreen);
  draw(0, kBlue);
  // The last clear sets depth 0, so blue at 0.5 must fail the test. Blue here would mean that the
  // draw still saw the older depth of the other copy.
  EXPECT_EQ(game.Capture().At(32, 32), kGreen);
  EXPECT_EQ(game.log.Count("its two host copies cleared together"), 1);
}

TEST(Tiling, ThreeTilesAreDrawnAsOnePicture) {
  RenderedGame game;
  d3d::Device& device = game.device;
  const d3d::Surface tile = device.CreateRenderTarget({1280, 240});
  const auto draw = [&] {
    device.SetTargets(tile);
    // Three bands of 240 rows make up the 720 rows of the picture, each the size of the one tile
    // surface.
    device.BeginTiling({{0, 0, 1280, 240}, {0, 240, 1280, 480}, {0, 480, 1280, 720}},
                       ToColor(kBlue));
    // Covers columns 640 to 1279 and rows 180 to 539, so it crosses both seams between the tiles.
    // A tile that was lost or placed wrongly would change the count of blue pixels.
    game.DrawQuad(0, 0.5f, 1, -0.5f, kRed);
    device.EndTiling(device.front_buffer());
  };
  game.DrawCompleteFrame(draw);
  draw();
  const Picture picture = game.Read(device.front_buffer());
  EXPECT_EQ(std::ranges::count(picture.pixels, kBlue), 1280 * 720 - 640 * 360);
  EXPECT_EQ(picture.At(640, 180), kRed);
  EXPECT_EQ(picture.At(1279, 539), kRed);
  EXPECT_EQ(game.log.Count("a tiled pass of 3 tiles: drawn once, into targets of 1280x720"), 1);
}

TEST(ReadBack, ALockFindsTheDrawnTexelsInGuestMemory) {
  const struct {
    bool tiled;
    xenos::Endian endian;
    // In the linear cases a row takes 64 * 4 = 256 bytes, so the texel lies at 2 * 256 + 9 * 4 =
    // 548.
    size_t offset;  // Of texel (9, 2) in a texture of 64 x 64.
    // The four bytes in memory order. The pixel is 11 22 33 44 without a swap; k8in32 reverses all
    // four to 44 33 22 11, and k8in16 swaps within each pair to 22 11 44 33.
    uint32_t bytes;
  } kCases[] = {{false, xenos::Endian::k8in32, 2 * 256 + 9 * 4, 0x44332211},
                {false, xenos::Endian::kNone, 2 * 256 + 9 * 4, 0x11223344},
                {true, xenos::Endian::k8in16, 0x144, 0x22114433}};
  RenderedGame game(kDoubled);
  d3d::Device& device = game.device;
  device.SetTargets(device.CreateRenderTarget({64, 64}));
  device.Present({});
  for (const auto& [tiled, endian, offset, bytes] : kCases) {
    const auto texture =
        device.CreateTexture({.width = 64, .height = 64, .tiled = tiled, .endian = endian});
    device.Clear({});
    // Exactly one game pixel, (9, 2): the target is 64 wide and high, so one pixel is 1/32 of clip
    // space. None of the colour's bytes is 0, which the count of zero bytes below depends on.
    game.DrawQuad(9 / 32.0f - 1, 1 - 2 / 32.0f, 10 / 32.0f - 1, 1 - 3 / 32.0f, 0x44332211);
    device.Resolve(texture);
    const std::span<uint8_t> memory = device.Lock(texture);
    EXPECT_EQ(common::LoadBig<uint32_t>(&memory[offset]), bytes) << tiled;
    // Everything but the drawn texel's four bytes is still 0, so the doubled host picture was
    // brought back to the game's size without spilling into neighbouring texels.
    EXPECT_EQ(std::ranges::count(memory, 0), std::ssize(memory) - 4);
    device.Unlock(texture);
    // At twice the size, texel (9, 2) covers columns 18 and 19 and rows 4 and 5. Finding it at
    // (19, 5) shows that the lock and unlock did not replace the host's picture with the smaller
    // one from guest memory.
    EXPECT_EQ(game.Read(texture).At(19, 5), 0x44332211u) << "the resolve must stay valid";
  }
}

TEST(ReadBack, ATextureThatPassesTheEndOfMemoryIsRefused) {
  RenderedGame game;
  const d3d::Texture texture = game.device.CreateTexture({64, 64});
  game.device.EditTexture(texture,
                          [](auto& fetch) { fetch.base_page = 0x1FFFF, fetch.base_view = 0; });
  game.DrawQuad(-1, 1, 1, -1, kRed);
  game.device.Present({});
  game.device.Resolve(texture);
  game.device.Lock(texture);
  // Only the read-back is refused: the resolve itself still counts as done, since the host's copy
  // needs no guest memory.
  EXPECT_EQ(game.core().counts.resolves, 1u);
  EXPECT_FALSE(game.log.Contains("read back for the game's lock"));
}

TEST(Draws, AnOffScreenPassWaitsForItsShadersUntilItIsSteady) {
  RenderedGame game;
  d3d::Device& device = game.device;
  device.SetTargets(device.CreateRenderTarget({64, 64}));
  // Each constant number gives different vertex microcode, so its draw meets a shader not seen
  // before. The result tells whether that draw was dropped instead of waiting for the shader.
  const auto skips_a_new_shader = [&](int constant) {
    device.SetShaders(device.CreateVertexShader("mov oPos, c" + std::to_string(constant)),
                      device.CreatePixelShader("mov oC0, c0"));
    device.Draw(d3d::Primitive::kTriangleList, 3);
    return game.core().draw_path->TakeStatistics().steady_draws_skipped == 1;
  };
  // Builds up 15 presented frames in a row with the pass in them. The capture in each shows that
  // the draws are complete while the pass is not yet steady.
  for (int frame = 1; frame < 16; ++frame) {
    game.DrawQuad(-1, 1, 1, -1, kRed);
    ASSERT_EQ(game.Capture().At(5, 5), kRed);
    device.Present({});
  }
  // The 16th frame still waits. This draw also keeps the run of frames unbroken, so one present
  // later a new shader may be skipped.
  EXPECT_FALSE(skips_a_new_shader(0));
  device.Present({});
  EXPECT_TRUE(skips_a_new_shader(1));
  // Five frames without the pass end its steady state, so the next new shader is waited for again.
  for (int gap = 0; gap < 5; ++gap) device.Present({});
  EXPECT_FALSE(skips_a_new_shader(2));
}

// Not every device can blend these formats; the validation layer would object to asking it.
TEST(Draws, BlendingIntoASignedOrFloatTargetIsValid) {
  using enum xenos::ColorTargetFormat;
  RenderedGame game;
  d3d::Device& device = game.device;
  const d3d::Texture copy = device.CreateTexture({4, 4});
  device.Set(d3d::kAlphaBlend);
  for (const xenos::ColorTargetFormat format : {k_16_16, k_16_16_16_16, k_32_FLOAT}) {
    device.SetTargets(device.CreateRenderTarget({4, 4}, format));
    device.Clear({});
    // Red suits all three formats: those with only one or two channels still hold it, so the same
    // pixel is expected after each resolve.
    game.DrawQuad(-1, 1, 1, -1, kRed);
    device.Resolve(copy);
    EXPECT_EQ(game.Read(copy).At(1, 1), kRed) << static_cast<int>(format);
  }
}

TEST(Draws, TheViewFlagKeepsTheGamesShapeUntilThePresent) {
  // This aspect is 32:9, twice as wide as 16:9, so a target 4 wide gets 8 host columns. The
  // resolution scale is fixed at 1 to leave the aspect as the only cause of the widening.
  RenderedGame game({{"kestrane_aspect", "3.5555555556"}, {"kestrane_resolution_scale", "1"}});
  d3d::Device& device = game.device;
  device.SetTargets(device.CreateRenderTarget({4, 1}));
  const d3d::Texture copy = device.CreateTexture({4, 1});
  const auto drawn_row = [&] {
    device.Clear(ToColor(kBlue));
    game.DrawQuad(-1, 1, 1, -1, kRed);
    device.Resolve(copy);
    return game.Read(copy).pixels;
  };
  kestrane::ActiveRecorder()->RecordViewFlag(1);
  // With the flag set, the quad keeps its width of 4 columns, centred in the 8, while the clear
  // fills them all; that leaves 2 blue columns on either side.
  EXPECT_EQ(drawn_row(), (std::vector{kBlue, kBlue, kRed, kRed, kRed, kRed, kBlue, kBlue}));
  // The present ends the flag's effect, so the same quad now fills all 8 columns without the flag
  // being set again.
  device.Present({});
  EXPECT_EQ(drawn_row(), std::vector(8, kRed));
}

TEST(Draws, QueuedDrawsAreUploadedTogether) {
  constexpr uint32_t kColumns = 64;
  RenderedGame game;
  d3d::Device& device = game.device;
  device.SetTargets(device.CreateRenderTarget({kColumns, 16}));
  device.Present({});
  // The first draw waits for its pipeline, which lets the others queue up behind it.
  for (uint32_t x = 0; x < kColumns; ++x) {
    // Quad x covers just column x, and its colour carries x in the low byte. If the shared upload
    // mixed up two draws' data, a column would show another's number or stay empty.
    game.DrawQuad(2.0f * x / kColumns - 1, 1, 2.0f * (x + 1) / kColumns - 1, -1, kBlack | x);
  }
  const Picture picture = game.Capture();
  for (uint32_t x = 0; x < kColumns; ++x) EXPECT_EQ(picture.At(x, 8), kBlack | x);
  // Without this check the picture alone would also pass if every draw had been uploaded by
  // itself.
  EXPECT_GT(game.core().draw_path->TakeStatistics().ahead_draws, 0u);
}

}  // namespace
}  // namespace test
