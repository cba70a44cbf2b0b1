#include "qorlith-sdk/src/graphics/pipeline/texture/cache.h"

#include <functional>
#include <map>
#include <utility>

#include <gtest/gtest.h>

#include "qorlith-sdk/src/graphics/cached_options.h"
#include "tests/support/runtime/captured_log.h"
#include "tests/support/runtime/scoped_flag.h"
#include "tests/support/texture_fetch.h"

namespace qor::graphics {
namespace {

using test::GuestTexture;
using enum xenos::TextureDimension;
using enum xenos::TextureFormat;

constexpr uint32_t kMegabyte = 1 << 20;

class WatchedMemory : public SharedMemory {
 public:
  explicit WatchedMemory(memory::Memory& memory) : SharedMemory(memory) { InitializeBase(); }

  int upload_calls = 0;

 private:
  bool UploadRanges(std::span<const PageRun> runs) override {
    // Counts calls, not runs, so a test can tell ranges requested together from ranges requested
    // one by one.
    ++upload_calls;
    for (const PageRun& run : runs) WatchRange(run.Address(), run.Bytes(), false);
    return true;
  }
};

// A host with small limits, whose textures take a megabyte each and hold nothing.
class SmallHost : public TextureCache {
 public:
  SmallHost(const RegisterFile& registers, SharedMemory& memory, ResolutionScale scale)
      : TextureCache(registers, memory, scale) {}
  using TextureCache::FetchConstantChanged;

  // Counts attempts, failed ones included.
  int loads = 0;
  bool loads_fail = false;
  // Bit n stands for slot n. Bits add up until a test clears them.
  uint32_t changed_slots = 0;

 private:
  struct EmptyTexture : Texture {
    EmptyTexture(TextureCache& cache, const TextureKey& key) : Texture(cache, key, true) {
      // The size that eviction reckons with: three textures weigh 3 MB although they hold nothing.
      SetHostMemory(kMegabyte);
    }
  };

  bool CommitScaledResolveMemory(MemoryRange, uint32_t) override { return true; }
  // The one format here whose signed and unsigned readings need two textures.
  bool IsSignedSeparate(const TextureKey& key) const override { return key.format == k_10_11_11; }
  bool IsScaledResolveFormat(const TextureKey&) const override { return true; }
  uint32_t HostSwizzleOf(const TextureKey&) const override { return xenos::kSwizzleIdentity; }
  // Low enough for the tests to exceed: 4096 texels of width and a depth of 9 are both too much.
  uint32_t MaxSize(xenos::TextureDimension) const override { return 2048; }
  uint32_t MaxDepth(xenos::TextureDimension) const override { return 8; }
  std::unique_ptr<Texture> CreateTexture(const TextureKey& key) override {
    return std::make_unique<EmptyTexture>(*this, key);
  }
  bool LoadTextureDataFromResidentMemoryImpl(Texture&, TextureParts) override {
    ++loads;
    return !loads_fail;
  }
  void BindingsChanged(uint32_t mask) override { changed_slots |= mask; }
};

class TextureCacheTest : public testing::Test {
 protected:
  TextureCacheTest() { Start({}); }
  // The flags scoped to the test body are gone by now, so this refresh keeps their values from
  // reaching the next test.
  ~TextureCacheTest() override { RefreshCvarCache(); }

  // Replaces any earlier cache along with its textures and counters, so texture pointers taken
  // before are no longer valid. Registers and shared memory carry on.
  void Start(ResolutionScale scale) { cache_.emplace(*registers_, shared_memory_, scale); }

  const TextureCache::Binding& Bind(const xenos::TextureFetchConstant& fetch) {
    registers_->SetFetchConstant(0, fetch);
    cache_->FetchConstantChanged(0);
    cache_->RequestTextures(1);
    return cache_->binding(0);
  }
  Texture* Use(const GuestTexture& guest) {
    Texture* texture = Bind(guest.FetchConstant()).texture;
    if (texture) texture->MarkUsed();
    return texture;
  }

  // The order counts: the cache refers to the registers and the shared memory, which refers to the
  // memory, so it is declared last and destroyed first.
  std::unique_ptr<memory::Memory> memory_ = memory::Memory::Create();
  std::unique_ptr<RegisterFile> registers_ = std::make_unique<RegisterFile>();
  WatchedMemory shared_memory_{*memory_};
  std::optional<SmallHost> cache_;
};

TEST_F(TextureCacheTest, RefusesMalformedFetchConstants) {
  const test::CapturedLog log;
  EXPECT_FALSE(Use({.base = 0, .mips = 0}));
  EXPECT_FALSE(Use({.height = 1, .dimension = k1D, .tiled = true}));
  EXPECT_FALSE(Use({.width = 8193, .height = 1, .dimension = k1D}));
  EXPECT_TRUE(log.Contains("8193"));

  xenos::TextureFetchConstant fetch = GuestTexture().FetchConstant();
  for (const bool allowed : {false, true}) {
    const test::ScopedFlag flag("gpu_allow_invalid_fetch_constants", allowed ? "true" : "false");
    // Options are read from a cached copy, so a changed flag has no effect until this call.
    RefreshCvarCache();
    fetch.type = xenos::FetchConstantType::kInvalidTexture;
    EXPECT_EQ(Bind(fetch).texture != nullptr, allowed);
    fetch.type = xenos::FetchConstantType::kVertex;
    EXPECT_EQ(Bind(fetch).host_swizzle, 0x924u);
  }
  EXPECT_EQ(log.Count("is completely invalid!"), 2);
}

TEST_F(TextureCacheTest, SamplingDetailsShareATextureButSignsMayNot) {
  // The two formats differ in name alone as far as the texture goes. Changing the swizzle keeps
  // the texture too, but the binding differs, so bit 0 gets set.
  Texture* texture = Use({.format = k_16_16_FLOAT});
  xenos::TextureFetchConstant fetch = GuestTexture{.format = k_16_16_EXPAND}.FetchConstant();
  cache_->changed_slots = 0;
  EXPECT_EQ(Bind(fetch).texture, texture);
  EXPECT_EQ(cache_->changed_slots, 0u);
  fetch.swizzle = 0;
  EXPECT_EQ(Bind(fetch).texture, texture);
  EXPECT_EQ(cache_->changed_slots, 1u);

  // Mixed signs bind two textures, one for each reading. With all components signed, the unsigned
  // one stays null.
  const auto& binding = Bind(GuestTexture{.format = k_10_11_11, .signs = 0x01}.FetchConstant());
  EXPECT_FALSE(binding.texture->key().signed_separate);
  EXPECT_TRUE(binding.signed_texture->key().signed_separate);
  EXPECT_FALSE(Use({.format = k_10_11_11, .signs = xenos::kAllSigned}));

  // Found again among the bindings made before, it changes the slot as much.
  cache_->changed_slots = 0;
  EXPECT_EQ(Use({.format = k_16_16_FLOAT}), texture);
  EXPECT_EQ(cache_->changed_slots, 1u);
}

// A caller keys what it derives from a slot's words by the name alone.
TEST_F(TextureCacheTest, AFetchConstantsNameFollowsItsWordsUntilTheBindingsAreReset) {
  const xenos::TextureFetchConstant first = GuestTexture().FetchConstant();
  xenos::TextureFetchConstant swizzled = first;
  swizzled.swizzle = 0;
  const auto name_of = [&](const xenos::TextureFetchConstant& fetch) {
    Bind(fetch);
    return cache_->FetchIdentity(0);
  };
  const uint64_t name = name_of(first);
  EXPECT_NE(name, 0u);
  // The same words in another slot get the same name, so the name belongs to the words and not to
  // the slot.
  registers_->SetFetchConstant(1, first);
  cache_->RequestTextures(0b11);
  EXPECT_EQ(cache_->FetchIdentity(1), name);

  const uint64_t other = name_of(swizzled);
  EXPECT_NE(other, name);
  cache_->RequestTextures(1);
  EXPECT_EQ(cache_->FetchIdentity(0), other);

  cache_->ResetBindings();
  EXPECT_NE(name_of(swizzled), other);
}

// Each of these may change what the same words bind, so what was kept by the old name must go.
TEST_F(TextureCacheTest, WhatEndsTheRememberedBindingsRenamesTheSameWords) {
  // Scaled, so that the resolve among the endings below has something to mark.
  Start({2, 2});
  const xenos::TextureFetchConstant fetch = GuestTexture().FetchConstant();
  const auto name_of = [&] {
    Bind(fetch);
    return cache_->FetchIdentity(0);
  };
  const std::pair<const char*, std::function<void()>> endings[] = {
      {"reset", [&] { cache_->ResetBindings(); }},
      {"options", [] { RefreshCvarCache(); }},
      {"scaled resolve elsewhere", [&] { cache_->MarkRangeResolved(64 * kMegabyte, 1); }},
  };
  for (const auto& [ending, end] : endings) {
    SCOPED_TRACE(ending);
    const uint64_t before = name_of();
    // Shows that the name holds still by itself, so the change after the ending comes from the
    // ending.
    ASSERT_EQ(name_of(), before);
    end();
    EXPECT_NE(name_of(), before);
  }
}

// More words than the cache remembers: the words that lost their place come back under a new
// name, and no name ever stands for two.
TEST_F(TextureCacheTest, ANameIsNeverGivenToOtherWords) {
  // Has to exceed what the cache remembers, or nothing would be renamed in the second pass and the
  // last check would fail.
  constexpr uint32_t kWidths = 100;
  std::map<uint64_t, uint32_t> width_of_name;
  uint32_t renamed = 0;
  for (int pass = 0; pass < 2; ++pass) {
    for (uint32_t width = 1; width <= kWidths; ++width) {
      Bind(GuestTexture{.width = width}.FetchConstant());
      // A known name keeps the width it was first seen with, so a name reused for width 8 after
      // width 7 fails the next check. A name added in the second pass means that its words were
      // renamed.
      const auto [named, added] = width_of_name.try_emplace(cache_->FetchIdentity(0), width);
      EXPECT_EQ(named->second, width);
      renamed += pass == 1 && added;
    }
  }
  EXPECT_GT(renamed, 0u);
}

TEST_F(TextureCacheTest, ATextureBeyondTheHostsLimitsStartsAtLevel1) {
  GuestTexture large{.format = k_DXT1, .width = 4096, .height = 4096, .levels = 2};
  // 4096 is over the limit of 2048, so level 1 becomes the base: 4096 >> 1 = 2048, read from the
  // mip address, with 2 - 1 = 1 level left.
  const TextureKey key = Use(large)->key();
  EXPECT_EQ(key.Width(), 2048u);
  EXPECT_EQ(key.pitch, 64u);
  EXPECT_EQ(key.BaseAddress(), large.mips);
  EXPECT_EQ(key.LevelCount(), 1u);

  // With a single level there is no smaller one to start at. A depth of 9 is refused too unless
  // the texture is 3D, where depth halves with the level: 9 >> 1 = 4.
  large.levels = 1;
  EXPECT_FALSE(Use(large));
  EXPECT_FALSE(Use({.depth = 9, .levels = 2}));
  EXPECT_EQ(Use({.depth = 9, .dimension = k3D, .levels = 2})->key().Depth(), 4u);
}

TEST_F(TextureCacheTest, RequestsRangesTogetherAndAloneWhenOneIsBad) {
  const auto request = [&](uint32_t first_base, uint32_t second_base) {
    registers_->SetFetchConstant(0, GuestTexture{.width = 64, .base = first_base}.FetchConstant());
    registers_->SetFetchConstant(5, GuestTexture{.base = second_base}.FetchConstant());
    // Makes the cache look up both slots afresh. The mask asks for slots 0 and 5.
    cache_->ResetBindings();
    cache_->RequestTextures(0b100001);
  };
  request(1 * kMegabyte, 2 * kMegabyte);
  EXPECT_EQ(cache_->loads, 2);
  EXPECT_EQ(shared_memory_.upload_calls, 1);

  // The first texture now starts in the last page of physical memory and stays outdated, while the
  // second still loads: 2 + 1 = 3.
  request(xenos::kPhysicalMemorySize - xenos::kPageSize, 3 * kMegabyte);
  EXPECT_TRUE(cache_->binding(0).texture->outdated().base);
  EXPECT_EQ(cache_->loads, 3);
}

// The slot's words come back within the frame, but the texture that they bound is loaded again.
TEST_F(TextureCacheTest, ATextureThatFailedToLoadIsTriedAgainWhenItsWordsComeBack) {
  const GuestTexture failing{.width = 64};
  cache_->loads_fail = true;
  Texture* texture = Use(failing);
  ASSERT_TRUE(texture);
  EXPECT_TRUE(texture->outdated().base);
  cache_->loads_fail = false;
  EXPECT_NE(Use({.width = 32}), texture);
  EXPECT_EQ(Use(failing), texture);
  EXPECT_FALSE(texture->outdated().base);
  // The failed attempt, the other width and the retry.
  EXPECT_EQ(cache_->loads, 3);
}

TEST_F(TextureCacheTest, EvictsTheLeastRecentlyUsedDownToTheLimitThatApplies) {
  const test::ScopedFlag soft("texture_cache_memory_limit_soft", "1");
  const test::ScopedFlag hard("texture_cache_memory_limit_hard", "2");
  const auto evict_with_lifetime = [&](const char* seconds) {
    const test::ScopedFlag lifetime("texture_cache_memory_limit_soft_lifetime", seconds);
    RefreshCvarCache();
    cache_->EvictToLimits(cache_->current_submission());
    return cache_->texture_count();
  };
  cache_->BeginSubmission(1);
  // Width 1 is used again in the second submission, which leaves width 2 as the oldest.
  for (const uint32_t width : {1, 2, 3}) Use({.width = width});
  cache_->BeginSubmission(2);
  Use({.width = 1});

  // With a long lifetime just the hard limit applies, so 3 MB shrink to 2. With none the soft
  // limit applies and 1 is left. The load count staying at 3 proves that width 1 survived.
  EXPECT_EQ(evict_with_lifetime("3600"), 2u);
  EXPECT_FALSE(cache_->binding(0).key.valid);
  EXPECT_EQ(evict_with_lifetime("0"), 1u);
  Use({.width = 1});
  EXPECT_EQ(cache_->loads, 3);
}

TEST_F(TextureCacheTest, ScaledResolvesGiveScaledTexturesUntilTheGuestWrites) {
  const GuestTexture texture{.tiled = true};
  const uint32_t far_in_region = texture.base + kMegabyte;
  for (const bool precise : {true, false}) {
    const test::ScopedFlag flag("pre_mask_resolve_l2_block", precise ? "true" : "false");
    Start({2, 2});
    // The address carries high bits here, yet the texture at the plain address counts as resolved.
    // The wider texture reaches past the two marked pages, so it stays unscaled.
    cache_->MarkRangeResolved(0xA0000000 | texture.base, 2 * xenos::kPageSize);
    cache_->MarkRangeResolved(far_in_region, 1);
    EXPECT_TRUE(Use(texture)->key().scaled_resolve);
    EXPECT_FALSE(Use({.width = 2048, .tiled = true})->key().scaled_resolve);

    // One written byte ends the scaling of its own page but not of the next. The distant mark
    // survives just in the precise mode.
    shared_memory_.OnPhysicalWrite(texture.base, 1, /*exact=*/true);
    EXPECT_FALSE(Use(texture)->key().scaled_resolve);
    EXPECT_TRUE(cache_->IsScaledResolveRange(texture.base + xenos::kPageSize, 1));
    EXPECT_EQ(cache_->IsScaledResolveRange(far_in_region, 1), precise);
  }
}

TEST_F(TextureCacheTest, AnAxisOptionOverridesTheCommonScale) {
  const test::ScopedFlag both("resolution_scale", "3");
  const test::ScopedFlag y("draw_resolution_scale_y", "9");
  RefreshCvarCache();
  ResolutionScale scale;
  // X has no option of its own and takes the common 3. The 9 for y is brought down to 7, and the
  // false result reports that.
  EXPECT_FALSE(TextureCache::ReadDrawResolutionScale(scale));
  EXPECT_EQ(scale, (ResolutionScale{3, 7}));
}

}  // namespace
}  // namespace qor::graphics
