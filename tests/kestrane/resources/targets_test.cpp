/*
 * Covers the two stores of host textures that stand for guest surfaces. RenderTargets is asked
 * with surface descriptions and a kind, and decides on size, format and which target was written
 * last. ResolvedTextures is tied to real guest memory: a resolve makes a texture valid for an
 * address range, and a CPU store into that range makes it invalid until the next resolve. Both
 * free unused textures in a sweep on every 600th call of FreeUnused, so the tests count frames
 * exactly.
 */
#include "kestrane/src/resources/render_targets.h"
#include "kestrane/src/resources/resolved_textures.h"
#include "tests/kestrane/resources/resources_fixture.h"

namespace kestrane {
namespace {

using qor::graphics::xenos::TextureFormat;
using renderer::GuestSurface;
using enum TargetKind;

// Packs the values as the registers have them: the pitch in the low bits of surface_info, with the
// MSAA mode from bit 16, and the format from bit 16 of `info`.
GuestSurface Color(uint32_t width, uint32_t height, uint32_t format = 0, uint32_t msaa = 0) {
  return {.address = 1,
          .surface_info = width | msaa << 16,
          .info = format << 16,
          .width = width,
          .height = height};
}

// Built like a color surface; `is_depth` alone tells them apart, and the format is then read as a
// depth format.
GuestSurface Depth(uint32_t width, uint32_t height, uint32_t format = 0) {
  GuestSurface surface = Color(width, height, format);
  surface.is_depth = true;
  return surface;
}

class RenderTargetsTest : public test::GpuTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(GpuTest::SetUp());
    targets_.Initialize(render_device(), {});
  }

  test::CapturedLog log_;
  RenderTargets targets_;
};

TEST_F(RenderTargetsTest, NewTargetsAreLoggedAndCanBeCleared) {
  const RenderTarget* color = targets_.Get(Color(1280, 720), kNormal);
  EXPECT_TRUE(
      log_.Contains("new render target: Kestrane color 1280x720 base 0 (pitch 1280, 1x MSAA in the "
                    "guest, guest format 0; 1280x720 on the host)"));
  // 0.2 is stored as 0.2 * 255 = 51. The last pixel is read, so the target must have its full
  // size.
  context().ClearColor(color->target_view, {1, 0, 0.2f, 1});
  EXPECT_EQ(context().ReadTexture(*color->texture, {.x = 1279, .y = 719}),
            (Bytes{255, 0, 51, 255}));
  EXPECT_EQ(targets_.TotalBytes(), 1280u * 720 * 4);

  // Format 1 is the depth format with floating point; both must come with stencil.
  for (const uint32_t format : {0, 1}) {
    const RenderTarget* depth = targets_.Get(Depth(1, 1, format), kNormal);
    EXPECT_EQ(depth->float_depth, format == 1);
    EXPECT_TRUE(depth->stencil_view);
    context().ClearDepthStencil(depth->target_view, 1.0f, 7);
    EXPECT_EQ(context().ReadTexture(*depth->texture, {}, gpu::Aspect::kStencil), Bytes{7});
  }
  for (const uint32_t format : {1, 3, 4, 5, 6, 7, 14, 15})
    EXPECT_TRUE(targets_.Get(Color(8, 8, format), kNormal)) << format;
}

TEST_F(RenderTargetsTest, EachKindHasItsOwnTargetAndScale) {
  targets_.scales() = {.normal = {0.5f, 0.5f}, .reduced = {0.25f, 0.0001f}, .shadow = {2, 1}};
  // Sizes are rounded and never reach zero: 1281 * 0.5 = 640.5 becomes 641, 1281 * 0.25 = 320.25
  // becomes 320, and 721 * 0.0001 becomes 1. A native target ignores the scales.
  const std::pair<TargetKind, gpu::Extent> kSizes[] = {
      {kNormal, {641, 361}}, {kReduced, {320, 1}}, {kShadow, {2562, 721}}, {kNative, {1281, 721}}};
  for (const auto& [kind, size] : kSizes) {
    EXPECT_EQ(MipExtent(targets_.Get(Color(1281, 721), kind)->texture->desc(), 0), size);
  }
  EXPECT_TRUE(log_.Contains("base 0 native (pitch"));
}

TEST_F(RenderTargetsTest, FormatsAreFoldedOrRefusedOnce) {
  // Find never creates a target; after Get with format 10 the same question has an answer, because
  // 2 and 10 share one target.
  EXPECT_EQ(targets_.Find(Color(8, 8, 2), kNormal), nullptr);
  const RenderTarget* target = targets_.Get(Color(8, 8, 10), kNormal);
  EXPECT_EQ(targets_.Find(Color(8, 8, 2), kNormal), target);
  EXPECT_EQ(targets_.Get(Color(8, 8, 13), kNormal), nullptr);
  // Runs through a whole sweep, which must not make the refused format be logged a second time.
  for (int frame = 0; frame < 600; ++frame) targets_.FreeUnused(1);
  EXPECT_EQ(targets_.Get(Color(8, 8, 13), kNormal), nullptr);
  EXPECT_EQ(log_.Count("render target format 13 not supported"), 1);
  EXPECT_EQ(targets_.Get({}, kNormal), nullptr);
}

TEST_F(RenderTargetsTest, FindersTakeTheLastWrittenTargetOverTheSameEdram) {
  RenderTarget* older = targets_.Get(Color(64, 8), kNormal);
  RenderTarget* newer = targets_.Get(Color(64, 16), kNormal);
  older->sequence = 1;
  newer->sequence = 2;
  // These two have the highest sequences, so they would win below if the kind or the format were
  // ignored.
  targets_.Get(Color(64, 16), kShadow)->sequence = 3;
  targets_.Get(Color(64, 16, 1), kNormal)->sequence = 4;

  // With 2x2 samples per pixel, 32x8 covers 64x16 samples, the size of `newer`.
  const auto source = targets_.FindResolveSource(Color(32, 8, 0, 2));
  EXPECT_EQ(std::tuple(source.target, source.samples_x, source.samples_y), std::tuple(newer, 2, 2));
  EXPECT_EQ(targets_.FindResolveSource(Color(64, 8, 0, 1)).target, newer);
  // `older` has exactly this size, but `newer` was written over it later, so its content is no
  // longer what the guest would find there.
  EXPECT_EQ(targets_.FindResolveSource(Color(64, 8)).target, nullptr);
  // Looks up color for a depth surface; the last argument is the color format wanted. No target
  // has format 2, and a color surface gets no answer at all.
  EXPECT_EQ(targets_.FindColorAt(Depth(64, 4, 1), kNormal, 0), newer);
  EXPECT_EQ(targets_.FindColorAt(Depth(64, 4), kNormal, 2), nullptr);
  EXPECT_EQ(targets_.FindColorAt(Color(64, 4), kNormal, 0), nullptr);
}

TEST_F(RenderTargetsTest, UnusedTargetsGoOnEvery600thFrame) {
  targets_.Get(Color(4, 4), kNormal);
  for (int frame = 1; frame <= 600; ++frame) {
    targets_.Get(Color(8, 8), kNormal);
    // The 4x4 target takes 4 * 4 * 4 = 64 bytes. The 8x8 one is requested in each frame and so
    // survives.
    ASSERT_EQ(targets_.FreeUnused(10).bytes, frame == 600 ? 64u : 0u) << frame;
  }
  targets_.Get(Color(4, 4), kNormal);
  EXPECT_EQ(log_.Count("new render target: Kestrane color 4x4"), 2);
}

class ResolvedTexturesTest : public ResourcesTest {
 protected:
  static constexpr uint32_t kAddress = 0x200000;

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ResourcesTest::SetUp());
    resolved_.Initialize(render_device(), {});
    resolved_.Attach(guest_memory_.get());
  }

  // The texture is 32 * 32 * 4 = 4096 bytes, one page, which is the default length. NoteResolve is
  // what makes it valid; GetOrCreate for the same description returns the existing texture.
  ResolvedTexture* Resolve(uint32_t address, uint32_t length = kPage, bool cube = false) {
    ResolvedTexture* texture =
        resolved_.GetOrCreate({address, TextureFormat::k_8_8_8_8, 32, 32, 1, cube});
    resolved_.NoteResolve(*texture, length);
    return texture;
  }

  // Makes exactly 600 calls, so the next Sweep starts in step with the 600 frame cycle again.
  FreedTextures Sweep(uint64_t budget) {
    for (int frame = 1; frame < 600; ++frame) EXPECT_EQ(resolved_.FreeUnused(10, budget).count, 0u);
    return resolved_.FreeUnused(10, budget);
  }

  // Whether the page is left unwatched once it is rewritten often enough.
  bool CanBeUnwatched(uint32_t address) {
    // Compares counts, so a page that was already unwatched gives false: ask for each page only
    // once. Eight rewrites are what an uncovered page needs.
    const uint32_t before = guest_memory_->unwatched_pages();
    for (int request = 0; request < 8; ++request) {
      guest_memory_->OnPhysicalWrite(address, 1, /*exact=*/true);
      guest_memory_->RequestRange(address, 1);
    }
    return guest_memory_->unwatched_pages() > before;
  }

  ResolvedTextures resolved_;
};

TEST_F(ResolvedTexturesTest, AGuestStoreInvalidatesUntilTheNextResolve) {
  ResolvedTexture* texture = Resolve(kAddress);
  EXPECT_TRUE(
      log_.Contains("new resolve target: 0x200000 32x32x1 guest format 6 (32x32 on the host)"));
  // The first byte after the resolved page must leave the texture alone.
  Store(kAddress + kPage, 1);
  EXPECT_EQ(resolved_.Find(kAddress), texture);

  const uint64_t generation = resolved_.generation();
  Store(kAddress + 9, 1);
  EXPECT_EQ(resolved_.Find(kAddress), nullptr);
  // Results kept from an earlier lookup can be recognised as outdated by this number.
  EXPECT_NE(resolved_.generation(), generation);
  EXPECT_TRUE(log_.Contains("invalidated: guest memory 0x200000-0x200fff written by the CPU"))
      << log_.Text();
  resolved_.NoteGuestRead(kAddress);
  resolved_.NoteGuestRead(kAddress);
  EXPECT_EQ(log_.Count("a draw reads guest memory at 0x200000"), 1);

  // The texture object is reused and becomes valid again, so the read noted below no longer
  // counts; the statistics keep the two from before.
  EXPECT_EQ(Resolve(kAddress), texture);
  EXPECT_EQ(resolved_.Find(kAddress), texture);
  resolved_.NoteGuestRead(kAddress);
  EXPECT_EQ(resolved_.TakeStatistics().released_reads, 2u);
}

TEST_F(ResolvedTexturesTest, AReallocationInvalidatesOnlyWithNewBytes) {
  const auto reallocate = [&] {
    guest_memory_->OnPhysicalWrite(kAddress, kPage, /*exact=*/true);
    ResolvedTextures::OnPhysicalWrite(&resolved_, kAddress, kPage, /*exact_range=*/true);
    // A neighbour's fault now takes the write watch off the dropped page too.
    guest_memory_->RequestRange(kAddress + kPage, 1);
    Store(kAddress + kPage, 1);
  };
  Resolve(kAddress);
  reallocate();
  // Announced as written but with the same bytes, the page keeps its texture. The store that
  // follows checks that its write watch is back as well.
  EXPECT_TRUE(resolved_.Find(kAddress));
  EXPECT_TRUE(log_.Contains("kept: guest memory 0x200000-0x200fff"));
  Store(kAddress, 1);
  EXPECT_FALSE(resolved_.Find(kAddress));

  Resolve(kAddress);
  *resolved_.HostPointer(kAddress) = 2;
  // The new byte went in through the host pointer and not through Store, so comparing the bytes
  // has to reveal it.
  reallocate();
  EXPECT_FALSE(resolved_.Find(kAddress));
  EXPECT_TRUE(log_.Contains("allocated, released or read into with new data"));
}

// The fault handler's list has a fixed room; what comes after it is folded in, never dropped.
TEST_F(ResolvedTexturesTest, AStoreAfterAFullListOfChangesStillInvalidates) {
  Resolve(kAddress);
  // Every second page is left out so that neighbouring changes cannot merge into one entry, and
  // none of them touches the resolved page.
  for (uint32_t change = 1; change <= 300; ++change) {
    ResolvedTextures::OnPhysicalWrite(&resolved_, kAddress + 2 * change * kPage, kPage,
                                      /*exact_range=*/true);
  }
  ResolvedTextures::OnPhysicalWrite(&resolved_, kAddress, 4, /*exact_range=*/false);
  EXPECT_EQ(resolved_.Find(kAddress), nullptr);
  EXPECT_TRUE(log_.Contains("written by the CPU")) << log_.Text();
}

TEST_F(ResolvedTexturesTest, PagesStayWatchedWhileAnyResolveCoversThem) {
  Resolve(kAddress, kPage + 16);
  Resolve(kAddress + kPage, 3 * kPage);
  // The same texture resolved again with a shorter length: it now covers pages 1 and 2 and gives
  // up page 3.
  Resolve(kAddress + kPage, 2 * kPage);
  Store(kAddress, 1);
  resolved_.ApplyInvalidations();
  EXPECT_TRUE(CanBeUnwatched(kAddress));
  // Page 1 was covered by both textures; the first is invalid by now, but the second still needs
  // the watch.
  EXPECT_FALSE(CanBeUnwatched(kAddress + kPage));
  EXPECT_TRUE(CanBeUnwatched(kAddress + 3 * kPage));
}

TEST_F(ResolvedTexturesTest, AnInvalidNewestTextureHidesOlderOnes) {
  ResolvedTexture* flat = Resolve(kAddress);
  ResolvedTexture* cube = Resolve(kAddress, 6 * kPage, /*cube=*/true);
  EXPECT_EQ(resolved_.Find(kAddress), cube);
  Store(kAddress + 5 * kPage, 1);
  // The flat texture is still valid, but it is older than the cube, so handing it out would show
  // outdated content. Asking for its kind by name still finds it.
  EXPECT_EQ(resolved_.Find(kAddress), nullptr);
  EXPECT_EQ(resolved_.FindOfKind(kAddress, false), flat);
}

TEST_F(ResolvedTexturesTest, TheBudgetKeepsTheNewestValidTextures) {
  for (uint32_t i = 0; i < 3; ++i) Resolve(kAddress + i * kPage)->last_use_frame = i;
  Store(kAddress + 2 * kPage, 1);
  resolved_.ApplyInvalidations();
  // The invalid texture goes first, although it was used last and the budget is far from spent.
  EXPECT_EQ(Sweep(384 << 20).count, 1u);
  // Two textures of a page each exceed a budget of one page, so the one used longest ago goes, at
  // kAddress.
  EXPECT_EQ(Sweep(kPage).bytes, kPage);
  EXPECT_TRUE(resolved_.Find(kAddress + kPage));
  EXPECT_EQ(Sweep(0).count, 1u);
  resolved_.NoteGuestRead(kAddress);
  // It went in the second sweep, 1200 frames after its resolve, and the third sweep added 600
  // more.
  EXPECT_TRUE(log_.Contains("freed unused 600 frames ago, 1200 frames after its last resolve"));
}

TEST_F(ResolvedTexturesTest, RepeatedLinesAreLimited) {
  for (int i = 1; i <= 40; ++i) {
    Resolve(kAddress);
    Store(kAddress, 1);
    EXPECT_EQ(resolved_.GetOrCreate({kAddress, TextureFormat::k_DXT1, 8, 8}), nullptr);
    // The 32nd invalidation is the last to be logged and says so; the eight after it add no line.
    // The refused DXT1 format is logged in the first round only.
    ASSERT_EQ(log_.Count(" (not logged again)"), i >= 32);
  }
  EXPECT_EQ(log_.Count("invalidated: "), 32);
  EXPECT_EQ(log_.Count("resolve to texture format 18 not supported"), 1);
}

TEST_F(ResolvedTexturesTest, EachLayerViewDrawsIntoItsOwnLayer) {
  ResolvedTexture* cube = Resolve(kAddress, kPage, /*cube=*/true);
  for (uint32_t face = 0; face < 6; ++face)
    context().ClearColor(cube->LevelView(face), {face * 0.2f, 0, 0, 1});
  for (uint8_t face = 0; face < 6; ++face) {
    // Each face was cleared to its own red, face * 0.2 * 255 = face * 51, so a view into the wrong
    // layer shows up.
    EXPECT_EQ(context().ReadTexture(*cube->texture, {.layer = face, .x = 31, .y = 31}),
              (Bytes{static_cast<uint8_t>(face * 51), 0, 0, 255}));
  }
  // A cube has six layers, so there is no view 6; it also has neither a plain view nor, with a
  // color format, a packed one.
  EXPECT_FALSE(cube->LevelView(6) || cube->plain_view || cube->PackedLevelView(render_device(), 0));

  ResolvedTexture* depth = resolved_.GetOrCreate({kAddress, TextureFormat::k_24_8, 1, 1, 2});
  context().ClearColor(depth->PackedLevelView(render_device(), 1), {0, 1, 0, 1});
  EXPECT_EQ(context().ReadTexture(*depth->packed, {.layer = 1}), (Bytes{0, 255, 0, 255}));
  // Two layers of one texel at 4 bytes make 8, and the packed texture counts for another 8.
  EXPECT_EQ(depth->Bytes(), 16u);
}

}  // namespace
}  // namespace kestrane
