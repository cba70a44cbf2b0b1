// The host texture that holds what a resolve wrote; ResolvedTextures makes and owns them.

#pragma once

#include <compare>
#include <cstdint>

#include "kestrane/src/gpu/texture.h"
#include "kestrane/src/resources/target_kind.h"
#include "qorlith-sdk/src/graphics/pages.h"
#include "qorlith-sdk/src/graphics/xenos.h"

namespace kestrane {

namespace gpu {
class Device;
}

// Whether a texture of this format could have been written by a resolve.
bool ResolvableFormat(qor::graphics::xenos::TextureFormat format);

// Format::kUnknown for a destination that the renderer does not support.
gpu::Format ResolveHostFormat(qor::graphics::xenos::TextureFormat format);

// What identifies a resolve's destination. The address comes first, which keeps the textures at
// one address together in a map.
struct ResolveKey {
  uint32_t address = 0;  // Physical.
  qor::graphics::xenos::TextureFormat format = {};
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t depth = 1;  // Layers; taken as 6 for a cube.
  bool cube = false;
  TargetKind kind = TargetKind::kNormal;  // Selects the scale.

  auto operator<=>(const ResolveKey&) const = default;
};

struct ResolvedTexture {
  // A layer or cube face to draw into; null beyond the last.
  gpu::TextureView* LevelView(uint32_t layer) const;
  // The same of the packed copy, which is made on first use. Null for a cube.
  gpu::TextureView* PackedLevelView(gpu::Device& device, uint32_t layer);

  qor::graphics::MemoryRange GuestRange() const { return {guest.address, length}; }
  // Of the texture and its packed copy.
  uint64_t Bytes() const;

  ResolveKey guest;
  gpu::Ref<gpu::Texture> texture;
  gpu::TextureView* shader_view = nullptr;  // A 2D array or a cube.
  gpu::TextureView* plain_view = nullptr;   // Layer 0 as a 2D texture; null for a cube.
  uint32_t host_width = 0;
  uint32_t host_height = 0;
  gpu::Format host_format = gpu::Format::kUnknown;
  Scale scale;

  uint32_t length = 0;       // The bytes of guest memory that the last resolve covered.
  bool invalidated = false;  // The guest has put something else there since.
  bool watched = false;
  uint64_t data_hash = 0;  // Of that memory. Refresh it after writing the texture back there.
  uint64_t resolve_sequence = 0;
  uint64_t last_resolve_frame = 0;
  uint64_t last_use_frame = 0;  // Whoever reads the texture sets it to ResolvedTextures::frame().

  // A depth resolve's words as RGBA8, for games that sample them so. The texture binding asks for
  // the copy, and the next resolve fills it.
  bool read_as_packed = false;
  bool has_packed_copy = false;
  gpu::Ref<gpu::Texture> packed;
  gpu::TextureView* packed_shader_view = nullptr;
};

}  // namespace kestrane
