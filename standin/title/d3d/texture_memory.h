// Lays textures out in guest memory.
#pragma once

#include <cstdint>
#include <span>

#include "qor/memory/memory.h"
#include "standin/title/d3d/resources.h"
#include "standin/title/d3d/texture_layout.h"
#include "standin/title/guest_memory.h"

namespace sample::d3d {

// Allocates zeroed memory for all levels.
xenos::TextureFetchConstant AllocateTexture(qor::memory::Memory& memory,
                                            const TextureDescription& description);

TextureLayout LayoutOf(const xenos::TextureFetchConstant& fetch);

// `blocks` is one level of one slice or face, or of the whole volume: rows without padding, in host
// byte order. It is written through the guest's view, where the renderer notices it.
void StoreTextureLevel(GuestView guest, const xenos::TextureFetchConstant& fetch, uint32_t level,
                       uint32_t slice, std::span<const uint8_t> blocks);

}  // namespace sample::d3d
