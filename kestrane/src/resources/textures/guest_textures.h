// The renderer's texture cache: host textures for the game's, loaded on the GPU from GuestMemory,
// and the player's replacement images in their place.
//
//   textures.RequestTextures(fetch_constants_of_the_draw);
//   gpu::TextureView* view = textures.TextureForBinding(slot, dimension, false, mismatch);
//   uint32_t swizzle = textures.binding(slot).host_swizzle;
//
// A request may record compute work, which sets the context's pipeline and bindings: a draw sets
// its own afterwards. Renderer thread only.

#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "kestrane/src/gpu/texture.h"
#include "qorlith-sdk/src/graphics/pipeline/texture/cache.h"

namespace kestrane {

namespace gpu {
class Device;
}

class GuestMemory;
class RecordQueue;
class ResolvedTextures;
class TextureLoader;
class TextureReplacements;
struct HostFormat;

class GuestTextures final : public qor::graphics::TextureCache {
 public:
  using TextureDimension = qor::graphics::xenos::TextureDimension;
  using TextureKey = qor::graphics::TextureKey;

  struct Statistics {
    // Since the start.
    uint64_t loads = 0;
    uint64_t bytes_loaded = 0;
    uint64_t unchanged_loads = 0;       // Skipped: the guest had written the same bytes again.
    uint64_t unsupported_textures = 0;  // Not created, for their format.
    // On the host now.
    uint64_t texture_count = 0;
    uint64_t texture_bytes = 0;
  };

  GuestTextures(const qor::graphics::RegisterFile& registers, GuestMemory& guest_memory,
                ResolvedTextures& resolved, gpu::Device& device, RecordQueue& queue);
  ~GuestTextures() override;

  // Makes the load pipelines and starts decoding the replacement images. What fails is logged and
  // costs only the textures that need it, so the result is always true.
  bool Initialize();

  // `submission` is the frame that begins, `completed_submission` the last that the GPU finished.
  void BeginFrame(uint64_t submission, uint64_t completed_submission);
  void RequestTextures(uint32_t used_fetch_mask) override;

  // The view for a shader's binding of a requested slot: a 3D texture, a cube, or for any other
  // `dimension` a 2D array. Null when there is none; `dimension_mismatch` then tells whether the
  // slot holds a texture of another dimension. The view lives until the next BeginFrame at least.
  gpu::TextureView* TextureForBinding(uint32_t slot, TextureDimension dimension, bool want_signed,
                                      bool& dimension_mismatch);

  // While this stays the same, every slot is bound as it was before, and TextureForBinding answers
  // for it as before. It moves when any slot gets a different texture, and at each frame.
  uint64_t binding_generation() const { return binding_generation_; }
  // The slots whose bindings changed since the last call while their fetch constants stayed the
  // same (all of them after a reset), so that a caller that keys what it knows by the fetch
  // constant need forget only what it knows of those.
  uint32_t TakeChangedSlots() { return std::exchange(changed_slots_, 0); }
  void ResetBindings() override;
  Statistics statistics() const;

 private:
  using Texture = qor::graphics::Texture;
  using TextureParts = qor::graphics::TextureParts;

  uint32_t HostSwizzleOf(const TextureKey& key) const override;
  uint32_t MaxSize(TextureDimension dimension) const override;
  uint32_t MaxDepth(TextureDimension dimension) const override;
  std::unique_ptr<Texture> CreateTexture(const TextureKey& key) override;
  bool IsResolved(Texture& texture, TextureParts parts) override;
  bool LoadTextureDataFromResidentMemoryImpl(Texture& texture, TextureParts parts) override;
  void BindingsChanged(uint32_t changed_mask) override;

  const HostFormat& FormatFor(const TextureKey& key) const;

  GuestMemory& guest_memory_;
  ResolvedTextures& resolved_textures_;
  gpu::Device& device_;
  const bool bc_supported_;
  std::unique_ptr<TextureLoader> loader_;
  std::unique_ptr<TextureReplacements> replacements_;

  uint64_t binding_generation_ = 1;
  uint32_t changed_slots_ = 0;
  uint64_t unchanged_loads_ = 0;
  uint64_t unsupported_textures_ = 0;
};

}  // namespace kestrane
