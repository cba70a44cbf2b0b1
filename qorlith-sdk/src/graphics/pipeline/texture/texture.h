// One entry of the TextureCache: a guest texture, and whether the host's copy of it is current. A
// renderer derives from it to hold that copy.
//
// The base level and the mips lie apart in guest memory, so each of these two parts has a write
// watch of its own and is loaded on its own.

#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <list>
#include <string_view>

#include "qorlith-sdk/src/graphics/pages.h"
#include "qorlith-sdk/src/graphics/pipeline/texture/key.h"
#include "qorlith-sdk/src/graphics/range_watches.h"
#include "qorlith-sdk/src/graphics/texture_layout.h"

namespace qor::graphics {

class TextureCache;

enum class TexturePart : uint32_t { kBase, kMips };
inline constexpr std::array kTextureParts = {TexturePart::kBase, TexturePart::kMips};

struct TextureParts {
  bool base = false;
  bool mips = false;

  bool Any() const { return base || mips; }
  bool Has(TexturePart part) const { return part == TexturePart::kBase ? base : mips; }
  bool operator==(const TextureParts&) const = default;
};

class Texture {
 public:
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;
  virtual ~Texture();

  const TextureKey& key() const { return key_; }
  const texture_util::GuestLayout& guest_layout() const { return guest_layout_; }
  // Empty for a part that the texture does not have.
  MemoryRange GuestRange(TexturePart part) const;
  TextureParts outdated() const;
  uint64_t host_memory() const { return host_memory_; }

  // Keeps the texture from eviction until the current submission has completed.
  void MarkUsed();
  void LogAction(std::string_view action) const { key_.LogAction(action, guest_layout_); }

 protected:
  // A texture whose usage is not tracked is never evicted.
  Texture(TextureCache& cache, const TextureKey& key, bool track_usage);

  void SetHostMemory(uint64_t bytes);

 private:
  friend class TextureCache;

  // Gives the outdated parts, which are watched and count as current from then on.
  TextureParts TakeOutdatedParts();
  void MarkOutdated(TextureParts parts);
  void OnRangeWrite(TexturePart part);

  TextureCache& cache_;
  const TextureKey key_;
  const texture_util::GuestLayout guest_layout_;
  uint64_t host_memory_ = 0;

  const bool track_usage_;
  uint64_t last_use_submission_;
  uint64_t last_use_ms_;
  std::list<Texture*>::iterator lru_position_;

  // Both are written under the global critical region. The mask, a bit for each part, may be read
  // without it.
  std::atomic<uint32_t> outdated_mask_ = 0;
  std::array<RangeWatch*, kTextureParts.size()> watches_{};
};

}  // namespace qor::graphics
