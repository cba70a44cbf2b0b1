/*
 * Turns the fetch constants in the guest registers into texture bindings, and creates, loads and
 * evicts the textures behind them. A request skips slots whose words are unchanged and in sync,
 * takes the rest from a table of remembered bindings or makes them anew, and queues outdated
 * textures on the way; the queue is loaded before BindingsChanged is told. Bindings hold raw
 * pointers to textures that textures_ owns, so they are reset before textures are destroyed, and
 * each reset moves binding_epoch_ to end the remembered copies too.
 */
#include "qorlith-sdk/src/graphics/pipeline/texture/cache.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "qor/chrono.h"
#include "qorlith-sdk/src/base/flags.h"
#include "qorlith-sdk/src/graphics/cached_options.h"
#include "qorlith-sdk/src/graphics/conversions.h"
#include "qorlith-sdk/src/graphics/integer_math.h"
#include "qorlith-sdk/src/graphics/pipeline/texture/scaled_resolve_pages.h"

namespace qor::graphics {
namespace {

constexpr int32_t kMaxResolutionScale = 7;
constexpr uint64_t kMegabyte = 1 << 20;
// Loads read guest memory in units of 16 bytes.
constexpr uint32_t kLoadAlignmentLog2 = 4;

bool HasSigned(uint8_t signs) {
  for (uint32_t component = 0; component < 4; ++component) {
    if (xenos::ComponentSign(signs, component) == xenos::TextureSign::kSigned) return true;
  }
  return false;
}

bool HasUnsigned(uint8_t signs) {
  return signs != xenos::kAllSigned;
}

// Mostly of the address and the size, which tell textures apart.
uint32_t HashOf(const xenos::TextureFetchConstant& fetch) {
  // Only the first three words are mixed. Constants that differ in later words alone share a
  // remembered entry; the full comparison in UpdateBinding tells them apart.
  constexpr uint32_t kGoldenRatio = 0x9E3779B9;
  uint32_t words[xenos::kTextureFetchConstantWords];
  std::memcpy(words, &fetch, sizeof words);
  return ((words[0] ^ words[1]) * kGoldenRatio ^ words[2]) * kGoldenRatio >> 16;
}

}  // namespace

// The general option stands in for an axis only when it is set and the axis's own option is not.
// Values of 9 and 2 give a scale of 7 by 2 and false; 0 becomes 1 and still counts as true.
bool TextureCache::ReadDrawResolutionScale(ResolutionScale& scale) {
  const auto axis = [](std::string_view option, int32_t value) {
    const bool follows_both =
        cvar::HasNonDefaultValue("resolution_scale") && !cvar::HasNonDefaultValue(option);
    return std::max(follows_both ? ResolutionScaleFlag() : value, 1);
  };
  const int32_t x = axis("draw_resolution_scale_x", DrawResolutionScaleXFlag());
  const int32_t y = axis("draw_resolution_scale_y", DrawResolutionScaleYFlag());
  scale.x = std::min(x, kMaxResolutionScale);
  scale.y = std::min(y, kMaxResolutionScale);
  return std::max(x, y) <= kMaxResolutionScale;
}

TextureCache::TextureCache(const RegisterFile& registers, SharedMemory& shared_memory,
                           ResolutionScale scale)
    : registers_(registers), shared_memory_(shared_memory), scale_(scale) {
  if (scale.x > 1 || scale.y > 1) {
    scaled_pages_ = std::make_unique<ScaledResolvePages>(shared_memory);
  }
}

TextureCache::~TextureCache() {
  DestroyTextures(/*from_destructor=*/true);
}

void TextureCache::DestroyTextures(bool from_destructor) {
  if (from_destructor) {
    // The quiet reset leaves out BindingsChanged, a virtual call that has no place while a derived
    // class is being torn down.
    ResetBindingsQuietly();
  } else {
    ResetBindings();
  }
  textures_.clear();
}

void TextureCache::BeginSubmission(uint64_t submission) {
  submission_ = submission;
  submission_ms_ = chrono::Clock::QueryHostUptimeMillis();
}

void TextureCache::EvictToLimits(uint64_t completed_submission) {
  const int64_t now_ms = chrono::Clock::QueryHostUptimeMillis();
  // Both limits grow by the area that scaling adds: an option of 24 MB at 2 by 3 adds 24 * 5 = 120
  // MB, and at 1 by 1 it adds nothing.
  const int64_t scaled_extra_mb =
      int64_t{TextureCacheMemoryLimitRenderToTextureFlag()} * (scale_.x * scale_.y - 1);
  const int64_t soft_mb = TextureCacheMemoryLimitSoftFlag() + scaled_extra_mb;
  const int64_t hard_mb = TextureCacheMemoryLimitHardFlag() + scaled_extra_mb;
  const int64_t lifetime_ms = int64_t{TextureCacheMemoryLimitSoftLifetimeFlag()} * 1000;

  const auto must_go = [&](const Texture& texture) {
    if (texture.last_use_submission_ > completed_submission) return false;
    const int64_t total_mb = DivideUp(total_host_memory_, kMegabyte);
    const int64_t idle_ms = now_ms - texture.last_use_ms_;
    // Over the hard limit idle time does not count; over the soft one alone the texture must also
    // have been idle for the lifetime. The total is rounded up, so 100 MB and one byte is over a
    // limit of 100.
    return total_mb > hard_mb || (total_mb > soft_mb && idle_ms >= lifetime_ms);
  };

  // It may still be bound from an earlier submission.
  if (!lru_.empty() && must_go(*lru_.front())) ResetBindings();
  // Nothing here pops lru_ or lowers the total, so the loop relies on the destroyed texture to do
  // both.
  while (!lru_.empty() && must_go(*lru_.front())) {
    textures_.erase(textures_.find(lru_.front()->key()));
  }
}

void TextureCache::ResetBindings() {
  if (const uint32_t changed = ResetBindingsQuietly()) BindingsChanged(changed);
}

uint32_t TextureCache::ResetBindingsQuietly() {
  uint32_t changed = 0;
  for (uint32_t slot = 0; slot < bindings_.size(); ++slot) {
    if (!bindings_[slot].key.valid) continue;
    bindings_[slot] = {};
    changed |= 1u << slot;
  }
  in_sync_mask_ &= ~changed;
  // Done even when no slot changed, since a remembered binding may point at a texture that no slot
  // binds now.
  ForgetRememberedBindings();
  return changed;
}

void TextureCache::RequestTextures(uint32_t used_fetch_mask) {
  // The plain load spares most draws a locked instruction.
  if (became_outdated_ && became_outdated_.exchange(false)) ResetBindings();
  // Once a request, and not for each binding that it finds again.
  if (const uint32_t options = CvarCacheGeneration(); options != options_) {
    options_ = options;
    ForgetRememberedBindings();
  }

  // Each slot's words are read once: for the snapshot and for the remembered bindings alike.
  uint32_t changed = 0;
  uint32_t refetched = 0;
  for (uint32_t slots = used_fetch_mask; slots != 0; slots &= slots - 1) {
    const uint32_t slot = std::countr_zero(slots);
    const uint32_t bit = 1u << slot;
    const xenos::TextureFetchConstant fetch = registers_.TextureFetch(slot);
    if (fetch != fetch_snapshot_[slot]) {
      fetch_snapshot_[slot] = fetch;
      refetched |= bit;
    } else if (in_sync_mask_ & bit) {
      // No lookup and no load check for this slot. Guest writes to its texture are left to the
      // became_outdated_ check above.
      continue;
    }
    if (UpdateBinding(slot, fetch)) changed |= bit;
  }
  in_sync_mask_ |= used_fetch_mask;
  if (!load_queue_.empty()) LoadQueuedTextures();
  if (changed != 0) {
    // May hold slots that are not in `changed`, as new words can lead to an equal binding.
    refetched_slots_ = refetched;
    BindingsChanged(changed);
    refetched_slots_ = 0;
  }
}

bool TextureCache::UpdateBinding(uint32_t slot, const xenos::TextureFetchConstant& fetch) {
  // A constant has one possible entry, whichever slot it is in, and a collision overwrites it.
  // Entries start at epoch 0 and binding_epoch_ at 1, so an unused entry does not match.
  Remembered& remembered = remembered_[HashOf(fetch) % kRememberedCount];
  // See ForgetRememberedBindings for what ends a remembered binding.
  if (remembered.epoch != binding_epoch_ || remembered.fetch != fetch) {
    return RemakeBinding(slot, fetch, remembered);
  }
  Binding& binding = bindings_[slot];
  const bool changed = Differs(remembered.binding, binding);
  binding = remembered.binding;
  fetch_identities_[slot] = remembered.identity;
  return changed;
}

bool TextureCache::RemakeBinding(uint32_t slot, const xenos::TextureFetchConstant& fetch,
                                 Remembered& remembered) {
  Binding& binding = bindings_[slot];
  // The slot holds nothing while the binding is made.
  const Binding old = std::exchange(binding, {});
  // The braces are evaluated left to right, so the epoch is read before MakeBinding runs. Should
  // the epoch move meanwhile, the entry is already stale and is made again next time. Identities
  // start at 1, which leaves 0 for none.
  remembered = {fetch, binding_epoch_, ++last_identity_, MakeBinding(fetch, old)};
  binding = remembered.binding;
  fetch_identities_[slot] = remembered.identity;
  return Differs(binding, old);
}

// Signs count only by whether any are signed and whether the byte is other than kAllSigned. Going
// from one mix to another is no difference here, though the callers still store the new byte.
bool TextureCache::SamplingDiffers(const Binding& binding, const Binding& old) {
  return HasUnsigned(binding.swizzled_signs) != HasUnsigned(old.swizzled_signs) ||
         HasSigned(binding.swizzled_signs) != HasSigned(old.swizzled_signs) ||
         binding.host_swizzle != old.host_swizzle;
}

TextureCache::Binding TextureCache::MakeBinding(const xenos::TextureFetchConstant& fetch,
                                                const Binding& old) {
  const auto [key, signs] = BindingInfoFromFetchConstant(fetch);
  if (!key.valid) return {};
  Binding binding{.key = key,
                  .host_swizzle = ComposeSwizzles(fetch.swizzle, HostSwizzleOf(key)),
                  .swizzled_signs = signs};

  const auto load = [this](const TextureKey& wanted) {
    Texture* texture = FindOrCreate(wanted);
    QueueLoad(texture);
    return texture;
  };
  // `old` is what this slot held just before. With an equal key its textures are kept without a
  // lookup, as when only the swizzle changed. After a reset its key is invalid and cannot match,
  // so load runs.
  const bool same_key = key == old.key;
  const bool had_unsigned = same_key && HasUnsigned(old.swizzled_signs);
  const bool had_signed = same_key && HasSigned(old.swizzled_signs);
  if (IsSignedSeparate(key)) {
    TextureKey signed_key = key;
    signed_key.signed_separate = 1;
    if (HasUnsigned(signs)) binding.texture = had_unsigned ? old.texture : load(key);
    if (HasSigned(signs))
      binding.signed_texture = had_signed ? old.signed_texture : load(signed_key);
  } else {
    binding.texture = same_key ? old.texture : load(key);
  }
  return binding;
}

Texture* TextureCache::FindOrCreate(TextureKey wanted) {
  wanted.scaled_resolve = HoldsScaledResolve(wanted);
  const std::optional<TextureKey> key = FitToHostLimits(wanted);
  if (!key) return nullptr;
  if (const auto found = textures_.find(*key); found != textures_.end()) return found->second.get();

  // A failure is not stored in textures_, so a later call with the same key tries to create it
  // again.
  std::unique_ptr<Texture> texture = key->Layout() ? CreateTexture(*key) : nullptr;
  if (!texture) {
    key->LogAction("Failed to create");
    return nullptr;
  }
  texture->LogAction("Created");
  return textures_.emplace(*key, std::move(texture)).first->second.get();
}

bool TextureCache::HoldsScaledResolve(const TextureKey& key) const {
  if (!scaled_pages_ || !key.tiled || !IsScaledResolveFormat(key)) return false;
  const std::optional<texture_util::GuestLayout> layout = key.Layout();
  return layout && (IsScaledResolveRange(key.BaseAddress(), layout->base.level_data_extent) ||
                    IsScaledResolveRange(key.MipAddress(), layout->mips_total_extent));
}

std::optional<TextureKey> TextureCache::FitToHostLimits(TextureKey key) const {
  const ResolutionScale scale = key.scaled_resolve ? scale_ : ResolutionScale{};
  const bool too_big =
      std::max(key.Width() * scale.x, key.Height() * scale.y) > MaxSize(key.dimension);
  const bool too_deep = key.Depth() > MaxDepth(key.dimension);
  if (!too_big && !too_deep) return key;

  // Scaling is given up before a level is. With a limit of 8192, 4096 texels at scale 3 would need
  // 12288, so the unscaled key is tried and fits.
  if (key.scaled_resolve) {
    key.scaled_resolve = 0;
    return FitToHostLimits(key);
  }
  // The mips of an array have as many slices as its base.
  if (!too_big && !key.Is3D()) return std::nullopt;
  // WithoutTopLevel clears mip_page, so at most one level is dropped: under a limit of 2048, a
  // width of 4096 becomes 2048 and fits, while 8192 becomes 4096 and ends in nullopt.
  const std::optional<TextureKey> smaller = key.WithoutTopLevel();
  return smaller ? FitToHostLimits(*smaller) : std::nullopt;
}

void TextureCache::QueueLoad(Texture* texture) {
  if (!texture) return;
  // Whoever takes the parts answers for them: LoadQueuedTextures hands back those that it fails to
  // load.
  const TextureParts parts = texture->TakeOutdatedParts();
  if (!parts.Any()) return;
  if (IsResolved(*texture, parts)) {
    texture->LogAction("Loaded from a host resolve copy");
    return;
  }
  load_queue_.push_back({texture, parts});
}

void TextureCache::LoadQueuedTextures() {
  // One bad range fails the whole request; each texture then asks alone.
  const bool all_resident = RequestRangesOf(load_queue_);
  for (const LoadRequest& request : load_queue_) {
    const bool resident = all_resident || RequestRangesOf({&request, 1});
    if (resident && LoadTexture(request)) {
      request.texture->LogAction("Loaded");
    } else {
      // The next draw that binds it tries again.
      request.texture->MarkOutdated(request.parts);
      ForgetRememberedBindings();
    }
  }
  load_queue_.clear();
}

bool TextureCache::RequestRangesOf(std::span<const LoadRequest> requests) {
  load_ranges_.clear();
  for (const LoadRequest& request : requests) {
    for (const TexturePart part : kTextureParts) {
      if (!request.parts.Has(part)) continue;
      const MemoryRange range = request.texture->GuestRange(part);
      load_ranges_.push_back({range.start, AlignUp(range.length, 1u << kLoadAlignmentLog2)});
    }
  }
  return shared_memory_.RequestRanges(load_ranges_);
}

bool TextureCache::LoadTexture(const LoadRequest& request) {
  Texture& texture = *request.texture;
  for (const TexturePart part : kTextureParts) {
    // Memory is committed for all the parts before any is loaded, and one failure sends the whole
    // request back. The base CommitScaledResolveMemory returns false, so a class with scaled
    // textures must override it.
    if (texture.key().scaled_resolve && request.parts.Has(part) &&
        !CommitScaledResolveMemory(texture.GuestRange(part), kLoadAlignmentLog2)) {
      return false;
    }
  }
  return LoadTextureDataFromResidentMemoryImpl(texture, request.parts);
}

void TextureCache::MarkRangeResolved(uint32_t start, uint32_t length) {
  if (length == 0) return;
  start &= xenos::kPhysicalAddressMask;
  // A range that runs past the end of physical memory is cut, not wrapped: 64 bytes that start 16
  // before the end become 16.
  length = std::min(length, xenos::kPhysicalMemorySize - start);
  if (scaled_pages_) {
    scaled_pages_->Mark({start, length});
    ForgetRememberedBindings();
  }
  shared_memory_.MarkWrittenByGpu(start, length);
}

bool TextureCache::IsScaledResolveRange(uint32_t start, uint32_t length) const {
  return scaled_pages_ && scaled_pages_->ContainsAny({start, length});
}

}  // namespace qor::graphics
