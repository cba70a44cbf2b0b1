/*
 * Works out the sizes of mip levels and whole textures from a TextureDesc, and lets a view report
 * its format and its first level's size by the same arithmetic.
 */
#include "kestrane/src/gpu/texture.h"

#include <algorithm>

#include "kestrane/src/gpu/format.h"

namespace kestrane::gpu {

// Level 7 of a 256 by 64 texture is 2 by 1, since 64 >> 7 is 0 and is raised to 1. Array layers do
// not shrink, so only a 3D texture has a depth here.
Extent MipExtent(const TextureDesc& desc, uint32_t level) {
  const auto reduced = [level](uint32_t size) { return std::max(size >> level, 1u); };
  return {reduced(desc.width), reduced(desc.height),
          desc.type == TextureType::k3D ? reduced(desc.depth_or_layers) : 1};
}

uint64_t MipBytes(const TextureDesc& desc, uint32_t level) {
  const FormatInfo& format = Describe(desc.format);
  const Extent extent = MipExtent(desc, level);
  // The first factor is widened so that the whole product is 64-bit.
  return uint64_t{format.Blocks(extent.width)} * format.Blocks(extent.height) * extent.depth *
         format.block_bytes;
}

uint64_t TextureBytes(const TextureDesc& desc) {
  uint64_t bytes = 0;
  for (uint32_t level = 0; level < desc.mip_levels; ++level) bytes += MipBytes(desc, level);
  // A 3D texture's slices are already in MipBytes, and its layers() is 1.
  return bytes * desc.layers() * desc.samples;
}

TextureView::TextureView(Texture& texture, const ViewDesc& desc)
    : Object(&texture), texture_(texture), desc_(desc) {}

Format TextureView::format() const {
  return desc_.kind == ViewKind::kSigned ? texture_.desc().signed_format : texture_.format();
}

uint32_t TextureView::width() const {
  return MipExtent(texture_.desc(), desc_.first_mip).width;
}

uint32_t TextureView::height() const {
  return MipExtent(texture_.desc(), desc_.first_mip).height;
}

}  // namespace kestrane::gpu
