// An entry of GuestTextures: the GPU texture, and the hashes of the guest data that it holds.

#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "kestrane/src/gpu/texture.h"
#include "qorlith-sdk/src/graphics/pipeline/texture/texture.h"

namespace kestrane {

// XXH3 of guest bytes as they lie in memory. That of a base level, padding and all, is the
// texture's name in players' files: it must never change.
uint64_t HashGuestRange(const uint8_t* physical_base, qor::graphics::MemoryRange range);

class HostTexture final : public qor::graphics::Texture {
 public:
  // The guest data of one part.
  struct Contents {
    uint64_t hash;
    uint64_t uploads;  // GuestMemory::total_uploads when its buffer was last seen to hold the data.
  };

  HostTexture(qor::graphics::TextureCache& cache, const qor::graphics::TextureKey& key,
              gpu::Ref<gpu::Texture> texture);

  const gpu::Ref<gpu::Texture>& texture() const { return texture_; }
  // The unsigned view also for a format that has no signed one.
  gpu::TextureView* view(bool want_signed) const {
    return want_signed && signed_view_ ? signed_view_ : view_;
  }

  // Of what guest memory holds now.
  uint64_t Hash(qor::graphics::TexturePart part, const uint8_t* physical_base);

  // What the texture holds, when that is known.
  std::optional<Contents> base;
  std::optional<Contents> mips;

 private:
  // Leaves out the padding of a packed tail, where games keep other things.
  uint64_t HashMips(const uint8_t* physical_base);

  const gpu::Ref<gpu::Texture> texture_;
  gpu::TextureView* const view_;
  gpu::TextureView* const signed_view_;
  // The guest bytes that the mips occupy, in order. Empty until first needed.
  std::vector<qor::graphics::MemoryRange> mip_ranges_;
};

}  // namespace kestrane
