// The picture that the game presents, and its way into an image of the window's size.
#pragma once

#include <cstdint>

#include "kestrane/src/renderer/core.h"
#include "kestrane/src/renderer/guest_texture.h"

namespace kestrane::renderer {

struct FrontBuffer {
  gpu::Ref<gpu::TextureView> view;  // Null when no resolve has written the texture.
  xenos::TextureFormat format = {};
  uint32_t swizzle = Blitter::kIdentitySwizzle;
};

// The texture that a Present names, which thereby counts as used.
FrontBuffer FindFrontBuffer(ResolvedTextures& resolved_textures, const Command& present);

// Draws the picture through the display's gamma ramp, as large as fits and centred on black, and
// returns where it landed. For the thread that has the context.
gpu::Rect DrawFrontBuffer(Core& core, const FrontBuffer& picture, gpu::TextureView& target);

// Keeps `image` a texture like the swap chain's own, to draw a frame into. False if it cannot.
[[nodiscard]] bool EnsureFrameImage(Device& device, gpu::Ref<gpu::Texture>& image);

}  // namespace kestrane::renderer
