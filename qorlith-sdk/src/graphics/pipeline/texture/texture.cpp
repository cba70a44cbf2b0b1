/*
 * Tracks whether the host's copy of each part of a texture is current. A part that has guest
 * memory is either outdated or under a write watch: TakeOutdatedParts moves it from the first
 * state to the second, and a guest write or MarkOutdated moves it back. The cache's LRU list and
 * memory total are shared between textures, and each texture keeps its own share of them up to
 * date.
 */
#include "qorlith-sdk/src/graphics/pipeline/texture/texture.h"

#include <utility>

#include "qorlith-sdk/src/graphics/pipeline/texture/cache.h"

namespace qor::graphics {
namespace {

constexpr size_t IndexOf(TexturePart part) {
  return static_cast<size_t>(part);
}

constexpr uint32_t BitOf(TexturePart part) {
  return 1u << IndexOf(part);
}

}  // namespace

Texture::Texture(TextureCache& cache, const TextureKey& key, bool track_usage)
    : cache_(cache),
      key_(key),
      guest_layout_(key.Layout().value_or(texture_util::GuestLayout{})),
      track_usage_(track_usage),
      last_use_submission_(cache.current_submission()),
      last_use_ms_(cache.current_submission_ms()) {
  // The end of the list is the most recently used. The iterator stays valid while other textures
  // come and go.
  if (track_usage_) lru_position_ = cache_.lru_.insert(cache_.lru_.end(), this);
  // An empty part starts out current, so the first TakeOutdatedParts passes over it.
  for (const TexturePart part : kTextureParts) {
    if (GuestRange(part).length != 0) outdated_mask_ |= BitOf(part);
  }
}

Texture::~Texture() {
  MarkOutdated({.base = true, .mips = true});  // Ends the watches.
  if (track_usage_) cache_.lru_.erase(lru_position_);
  SetHostMemory(0);
}

MemoryRange Texture::GuestRange(TexturePart part) const {
  if (part == TexturePart::kBase) return {key_.BaseAddress(), guest_layout_.base.level_data_extent};
  return {key_.MipAddress(), guest_layout_.mips_total_extent};
}

TextureParts Texture::outdated() const {
  const uint32_t mask = outdated_mask_;
  return {.base = (mask & BitOf(TexturePart::kBase)) != 0,
          .mips = (mask & BitOf(TexturePart::kMips)) != 0};
}

void Texture::MarkUsed() {
  // A texture created or already used in this submission carries its number, so there is nothing
  // to update.
  if (!track_usage_ || last_use_submission_ >= cache_.current_submission()) return;
  last_use_submission_ = cache_.current_submission();
  last_use_ms_ = cache_.current_submission_ms();
  cache_.lru_.splice(cache_.lru_.end(), cache_.lru_, lru_position_);
}

void Texture::SetHostMemory(uint64_t bytes) {
  // Going from 100 to 40 bytes adds an unsigned difference that wraps round, which takes 60 off
  // the total.
  cache_.total_host_memory_ += bytes - std::exchange(host_memory_, bytes);
}

TextureParts Texture::TakeOutdatedParts() {
  if (outdated_mask_ == 0) return {};
  const auto on_write = [](const GlobalLock&, void* self, void*, uint64_t part, bool) {
    static_cast<Texture*>(self)->OnRangeWrite(static_cast<TexturePart>(part));
  };
  // Watch before anything is read: a guest write during the load must outdate the part again.
  const GlobalLock lock = LockGlobal();
  // Read again under the lock, since a write may have added a part after the check above.
  const TextureParts parts = outdated();
  for (const TexturePart part : kTextureParts) {
    if (!parts.Has(part)) continue;
    const MemoryRange range = GuestRange(part);
    watches_[IndexOf(part)] = cache_.shared_memory().AddRangeWatch(
        range.start, range.length, on_write, this, nullptr, IndexOf(part));
  }
  outdated_mask_ = 0;
  return parts;
}

void Texture::MarkOutdated(TextureParts parts) {
  const GlobalLock lock = LockGlobal();
  for (const TexturePart part : kTextureParts) {
    if (!parts.Has(part)) continue;
    if (RangeWatch* watch = std::exchange(watches_[IndexOf(part)], nullptr)) {
      cache_.shared_memory().RemoveRangeWatch(watch);
    }
    outdated_mask_ |= BitOf(part);
  }
}

void Texture::OnRangeWrite(TexturePart part) {
  // The watch is only forgotten here, not removed as in MarkOutdated.
  watches_[IndexOf(part)] = nullptr;
  outdated_mask_ |= BitOf(part);
  cache_.became_outdated_ = true;
}

}  // namespace qor::graphics
