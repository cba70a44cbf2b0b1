// How shaders get their resources: by name.
//
// A BindingLayout lists resources by stage and name, and numbers them as slots. Many pipelines can
// share one (Device::CreateBindingLayout); a pipeline that is given none makes its own from its
// shaders. The set and binding numbers in a shader's SPIR-V mean nothing: they are rewritten.
//
// A BindingSet holds an object for each slot of a layout and keeps them alive. It is written to the
// driver at the first draw after a change, so a set that is filled once costs nothing afterwards.
// Changing a set never disturbs the draws that were already made with it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "kestrane/src/gpu/buffer.h"
#include "kestrane/src/gpu/enums.h"
#include "kestrane/src/gpu/object.h"
#include "kestrane/src/gpu/sampler.h"
#include "kestrane/src/gpu/texture.h"

namespace kestrane::gpu {

enum class ResourceKind : uint8_t {
  kConstants,       // A uniform block, known by the block's name.
  kReadBuffer,      // A read-only storage block, known by the block's name.
  kStorageBuffer,   // A storage block that the shader may write.
  kTexture,         // texture2D and the like, known by the variable's name, as are the rest.
  kSampler,         // sampler
  kSampledTexture,  // sampler2D and the like: a texture with a fixed sampler.
  kStorageImage,    // image2D
};

struct Resource {
  ShaderStage stage = ShaderStage::kPixel;
  std::string name{};
  ResourceKind kind = ResourceKind::kTexture;
  // Above 1 only for storage blocks: an array, over which the bound range is split in equal shares
  // (Limits::StorageRangesFor).
  uint32_t count = 1;
  // For kSampledTexture (kPointClamp when not given), or for a kSampler that is never bound.
  std::optional<SamplerDesc> fixed_sampler{};
};

// A resource's position in its layout.
using Slot = uint32_t;
inline constexpr Slot kNoSlot = ~Slot{0};

class BindingSet;

class BindingLayout : public Object {
 public:
  virtual std::span<const Resource> resources() const = 0;
  // kNoSlot when the stage has no such resource.
  Slot Find(ShaderStage stage, std::string_view name) const;
  // An empty set. Any thread.
  virtual Ref<BindingSet> CreateSet() = 0;
};

// Fill a new set on any thread. Once the context has seen it, change it only where the context
// runs.
class BindingSet : public Object {
 public:
  virtual BindingLayout& layout() const = 0;

  // Null empties the slot, and kNoSlot is ignored. A draw whose shaders use an empty slot is
  // reported and left out.
  virtual void Set(Slot slot, TextureView* view) = 0;
  virtual void Set(Slot slot, Sampler* sampler) = 0;
  virtual void Set(Slot slot, const BufferRange& range) = 0;
  void Set(Slot slot, Buffer* buffer) { Set(slot, BufferRange{buffer}); }
  virtual void Clear(Slot slot) = 0;

  // Sets the resource of that name in every stage that has one.
  template <typename T>
  void Set(std::string_view name, const T& object) {
    const std::span<const Resource> resources = layout().resources();
    for (Slot slot = 0; slot < resources.size(); ++slot) {
      if (resources[slot].name == name) Set(slot, object);
    }
  }

  // The view in a texture slot; null when there is none.
  virtual TextureView* GetTexture(Slot slot) const = 0;
};

}  // namespace kestrane::gpu
