// The context's clears, uploads, copies and read-backs.

#include <fmt/core.h>

#include <algorithm>

#include "kestrane/src/gpu/format.h"
#include "kestrane/src/gpu/vulkan/context.h"
#include "kestrane/src/gpu/vulkan/convert.h"

namespace kestrane::gpu::vulkan {
namespace {

// Vulkan wants a copy's buffer offset to be a multiple of the texel block's size. A multiple of 16
// suits blocks of 1, 2, 4, 8 and 16 bytes.
constexpr uint64_t kLevelAlignment = 16;
// Used for a depth texel in a buffer in place of the format's block_bytes.
constexpr uint32_t kDepthBytes = 4;

// A region cut to its level, in Vulkan's terms.
struct Box {
  VkImageSubresourceLayers level;
  VkOffset3D offset;
  VkExtent3D extent;
};

// Nothing when no texel is left.
std::optional<Box> BoxOf(const TextureDesc& desc, const TextureRegion& region,
                         VkImageAspectFlags aspects) {
  if (region.mip >= desc.mip_levels || region.layer >= desc.layers()) return std::nullopt;
  const Extent level = MipExtent(desc, region.mip);
  // Gives what is left of a span inside the level: from 60, a size of 10 in a level 64 wide gives
  // 4. A start at or past the end gives 0, and testing that first keeps the subtraction from
  // wrapping.
  const auto cut = [](uint32_t start, uint32_t size, uint32_t end) {
    return start < end ? std::min(size, end - start) : 0;
  };
  const VkExtent3D extent = {cut(region.x, region.size.width, level.width),
                             cut(region.y, region.size.height, level.height),
                             cut(region.z, region.size.depth, level.depth)};
  if (!extent.width || !extent.height || !extent.depth) return std::nullopt;
  return Box{{aspects, region.mip, region.layer, 1},
             {static_cast<int32_t>(region.x), static_cast<int32_t>(region.y),
              static_cast<int32_t>(region.z)},
             extent};
}

// A copy with a buffer takes one aspect.
std::optional<Box> BufferBoxOf(const TextureDesc& desc, const TextureRegion& region,
                               Aspect aspect = Aspect::kColorOrDepth) {
  const VkImageAspectFlags all = AspectsOf(desc.format);
  const VkImageAspectFlags one = aspect == Aspect::kStencil ? all & VK_IMAGE_ASPECT_STENCIL_BIT
                                                            : all & ~VK_IMAGE_ASPECT_STENCIL_BIT;
  // Asking for stencil in a format without it leaves no aspect, and so no box.
  return one ? BoxOf(desc, region, one) : std::nullopt;
}

// A box's texels when they are tightly packed.
struct Packing {
  Packing(Format format, const Box& box) {
    const FormatInfo& info = Describe(format);
    uint32_t block_bytes = info.has_depth ? kDepthBytes : info.block_bytes;
    if (box.level.aspectMask == VK_IMAGE_ASPECT_STENCIL_BIT) block_bytes = 1;
    // Widened before the multiplication, so that large rows do not overflow 32 bits.
    row_bytes = uint64_t{info.Blocks(box.extent.width)} * block_bytes;
    rows = info.Blocks(box.extent.height);
    slices = box.extent.depth;
  }

  uint64_t bytes() const { return row_bytes * rows * slices; }

  // Copies the box row by row and drops the source's padding. With rows of 12 bytes and a pitch of
  // 16, rows are read at 0, 16 and 32 and written at 0, 12 and 24. A pitch of 0 means tightly
  // packed. Of the last row only row_bytes are read, so the source need not hold its padding.
  void Pack(const void* texels, TexelLayout layout, uint8_t* packed) const {
    const uint64_t row_pitch = layout.row_pitch ? layout.row_pitch : row_bytes;
    const uint64_t slice_pitch = layout.slice_pitch ? layout.slice_pitch : row_pitch * rows;
    for (uint32_t slice = 0; slice < slices; ++slice) {
      const uint8_t* source = static_cast<const uint8_t*>(texels) + slice * slice_pitch;
      for (uint32_t row = 0; row < rows; ++row, source += row_pitch, packed += row_bytes) {
        std::memcpy(packed, source, row_bytes);
      }
    }
  }

  uint64_t row_bytes;
  uint32_t rows;
  uint32_t slices;
};

VkBufferImageCopy PackedCopy(uint64_t buffer_offset, const Box& box) {
  // Zero for the row length and the image height tells Vulkan that the buffer is tightly packed.
  return {buffer_offset, 0, 0, box.level, box.offset, box.extent};
}

VkImageSubresourceRange RangeOf(const TextureView& target, VkImageAspectFlags aspects) {
  return {aspects, target.desc().first_mip, 1, target.desc().first_layer, 1};
}

// Vulkan reads the member of the union that fits the image's format, so integer formats need whole
// numbers in uint32. There 7.9 becomes 7 and -2.5 becomes 0.
VkClearColorValue ClearValue(Format format, const Color& color) {
  const bool is_integer =
      format == Format::kR8Uint || format == Format::kR32Uint || format == Format::kRgba32Uint;
  VkClearColorValue value;
  for (size_t i = 0; i < color.size(); ++i) {
    if (is_integer) {
      value.uint32[i] = static_cast<uint32_t>(std::max(color[i], 0.0f));
    } else {
      value.float32[i] = color[i];
    }
  }
  return value;
}

}  // namespace

// For a buffer that the GPU has not used yet, so no barrier comes before the copy. The contents
// must hold buffer.size() bytes; they are copied at once, and the caller may free them afterwards.
bool VulkanContext::FillNew(VulkanBuffer& buffer, const void* contents) {
  const std::shared_ptr source =
      BufferMemory::Create(core_, buffer.size(), Usage::kNone, BufferMemory::Place::kUpload);
  if (!source) return false;
  std::memcpy(source->mapped(), contents, buffer.size());

  // Set now to what the barrier in the preamble will leave behind. The closure shares the source
  // memory and holds a Ref to the buffer, so both live until it has been recorded.
  buffer.set_state(ResourceState::kRead);
  stream_.AddPreamble([this, source, target = Ref(&buffer)](VkCommandBuffer commands) {
    const VkBufferCopy copy = {0, 0, target->size()};
    vk_.vkCmdCopyBuffer(commands, source->handle(), target->handle, 1, &copy);
    RecordBarrier(*core_, commands, *target, ResourceState::kCopyDest, ResourceState::kRead);
  });
  return true;
}

// Expects every level of the first layer, then every level of the second, and so on: with 3
// levels, entry 7 is mip 1 of layer 2. Everything is packed into one upload buffer and copied by a
// single command.
bool VulkanContext::FillNew(VulkanTexture& texture, std::span<const TextureData> contents) {
  const TextureDesc& desc = texture.desc();
  if (contents.size() != desc.layers() * desc.mip_levels) {
    core_->Error(fmt::format("'{}' is not given every level", desc.name), "CreateTexture");
    return false;
  }
  const std::shared_ptr source =
      BufferMemory::Create(core_, TextureBytes(desc) + contents.size() * kLevelAlignment,
                           Usage::kNone, BufferMemory::Place::kUpload);
  if (!source) return false;

  std::vector<VkBufferImageCopy> copies;
  uint64_t offset = 0;
  for (uint32_t i = 0; i < contents.size(); ++i) {
    // The count was checked above, so the mip and the layer derived from i both exist.
    const Box box = *BufferBoxOf(desc, {.mip = i % desc.mip_levels, .layer = i / desc.mip_levels});
    const Packing packing(desc.format, box);
    packing.Pack(contents[i].texels, contents[i].layout, source->mapped() + offset);
    copies.push_back(PackedCopy(offset, box));
    // A level of 10 bytes at offset 0 puts the next one at 16.
    offset = AlignUp(offset + packing.bytes(), kLevelAlignment);
  }

  // A texture that cannot be sampled has no use for the read state and stays a copy destination.
  const ResourceState filled =
      Has(desc.usage, Usage::kSampled) ? ResourceState::kRead : ResourceState::kCopyDest;
  texture.set_state(filled);
  stream_.AddPreamble([=, this, target = Ref(&texture)](VkCommandBuffer commands) {
    RecordBarrier(*core_, commands, *target, ResourceState::kUndefined, ResourceState::kCopyDest);
    vk_.vkCmdCopyBufferToImage(commands, source->handle(), target->image,
                               VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                               static_cast<uint32_t>(copies.size()), copies.data());
    RecordBarrier(*core_, commands, *target, ResourceState::kCopyDest, filled);
  });
  return true;
}

// A bound target is cleared without leaving the pass, if the pass covers all of it.
bool VulkanContext::ClearInPass(const TextureView& target, const VkClearAttachment& clear) {
  const Rect whole = {0, 0, static_cast<int32_t>(target.width()),
                      static_cast<int32_t>(target.height())};
  // vkCmdClearAttachments reaches no further than the pass's area, so a target larger than that
  // would be cleared only in part. False sends the caller to a clear outside the pass.
  if (whole != target_area_) return false;
  BeginPass();
  const VkClearRect rect = {{{0, 0}, {target.width(), target.height()}}, 0, 1};
  vk_.vkCmdClearAttachments(commands(), 1, &clear, 1, &rect);
  return true;
}

void VulkanContext::ClearColor(TextureView* target, const Color& color) {
  if (!target) return;
  const VkClearColorValue value = ClearValue(target->format(), color);
  // A target that is not bound gives the end of the array, which the test below rejects. Bound
  // targets are found by pointer, which works because a texture returns the same view for equal
  // requests.
  const auto place =
      static_cast<uint32_t>(std::ranges::find(targets_.colors, target) - targets_.colors.begin());
  if (place < kMaxColorTargets &&
      ClearInPass(*target, {VK_IMAGE_ASPECT_COLOR_BIT, place, {.color = value}})) {
    return;
  }
  VulkanTexture& texture = Own(target->texture());
  // Not clearable in the pass, so the image is cleared by a transfer command, which needs the copy
  // layout.
  Require(texture, ResourceState::kCopyDest);
  const VkImageSubresourceRange range = RangeOf(*target, VK_IMAGE_ASPECT_COLOR_BIT);
  vk_.vkCmdClearColorImage(commands(), texture.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, &value,
                           1, &range);
}

void VulkanContext::ClearDepthStencil(TextureView* target, std::optional<float> depth,
                                      std::optional<uint8_t> stencil) {
  if (!target) return;
  // Keeps the aspects that were both asked for and present in the format. One that is not given
  // keeps its contents, and its placeholder value below is not used.
  const VkImageAspectFlags aspects =
      AspectsOf(target->format()) &
      ((depth ? VK_IMAGE_ASPECT_DEPTH_BIT : 0) | (stencil ? VK_IMAGE_ASPECT_STENCIL_BIT : 0));
  if (!aspects) return;
  // Written so that a NaN becomes 0.
  const float clamped = depth > 0.0f ? std::min(*depth, 1.0f) : 0.0f;
  const VkClearDepthStencilValue value = {clamped, stencil.value_or(0)};
  if (target == targets_.depth && ClearInPass(*target, {aspects, 0, {.depthStencil = value}})) {
    return;
  }
  VulkanTexture& texture = Own(target->texture());
  Require(texture, ResourceState::kCopyDest);
  const VkImageSubresourceRange range = RangeOf(*target, aspects);
  vk_.vkCmdClearDepthStencilImage(commands(), texture.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                                  &value, 1, &range);
}

// Shared start of the buffer writes: checks the range, leaves the pass and brings the buffer into
// the copy state. Dynamic buffers are refused, as their handle is the heap's and not their own.
bool VulkanContext::PrepareCopyTo(Buffer& buffer, uint64_t offset, uint64_t size, WriteOrder order,
                                  const char* call) {
  // Written with a subtraction because offset + size could wrap. For a buffer of 256 bytes, offset
  // 200 leaves 56, so a size of 100 is refused.
  if (buffer.desc().dynamic || offset > buffer.size() || size > buffer.size() - offset) {
    core_->Error(fmt::format("'{}' has no such bytes", buffer.desc().name), call);
    return false;
  }
  // Outside the condition below, because a copy may not be recorded inside a render pass even when
  // no barrier is needed.
  EndPass();
  // Writes that the caller declares disjoint need no barrier between them. The first brings the
  // buffer to kCopyDest, and the next ones skip Require while it stays there.
  if (order != WriteOrder::kDisjoint || buffer.state() != ResourceState::kCopyDest) {
    Require(Own(buffer), ResourceState::kCopyDest);
  }
  return true;
}

// Hands out staging memory for the caller to fill and later pass to CopyStaged. An empty result
// means that the size is above one chunk or that there was no room. The submission number is
// recorded because the bytes serve only until the next submission.
Context::Staged VulkanContext::Stage(uint64_t size) {
  static_assert(kMostStagedBytes == StagingMemory::kChunkSize);
  if (size > kMostStagedBytes) return {};
  const std::optional<HostSpan> span = readable_staging_.Allocate(size);
  if (!span) return {};
  return {.bytes = span->bytes,
          .size = size,
          .handle = reinterpret_cast<uint64_t>(span->buffer),
          .offset = span->offset,
          .submission = submissions_};
}

void VulkanContext::CopyStaged(const Staged& staged, uint64_t from, Buffer& buffer, uint64_t offset,
                               uint64_t size, WriteOrder order) {
  if (!StillStaged(staged)) {
    return core_->Error("the bytes were staged before a submission", "CopyStaged");
  }
  if (from > staged.size || size > staged.size - from) {
    return core_->Error("the staged bytes end before the copy", "CopyStaged");
  }
  if (!PrepareCopyTo(buffer, offset, size, order, "CopyStaged")) return;
  // from counts within the staged bytes, so it is added to their place in the staging buffer:
  // bytes staged at 512 and copied from 64 are read at 576.
  const VkBufferCopy copy = {staged.offset + from, offset, size};
  vk_.vkCmdCopyBuffer(commands(), reinterpret_cast<VkBuffer>(staged.handle), Own(buffer).handle, 1,
                      &copy);
}

void VulkanContext::UpdateBuffer(Buffer& buffer, uint64_t offset, const void* data, uint64_t size,
                                 WriteOrder order) {
  if (!PrepareCopyTo(buffer, offset, size, order, "UpdateBuffer")) return;
  // An allocation is at most one chunk, so larger data goes in pieces. The pieces do not overlap,
  // and the one barrier above serves them all. If an allocation fails, the earlier pieces stay
  // recorded and the rest is dropped.
  for (uint64_t done = 0; done < size; done += StagingMemory::kChunkSize) {
    const uint64_t piece = std::min(size - done, StagingMemory::kChunkSize);
    const std::optional<HostSpan> source = staging_.Allocate(piece);
    if (!source) return;
    std::memcpy(source->bytes, static_cast<const uint8_t*>(data) + done, piece);
    const VkBufferCopy copy = {source->offset, offset + done, piece};
    vk_.vkCmdCopyBuffer(commands(), source->buffer, Own(buffer).handle, 1, &copy);
  }
}

void VulkanContext::UpdateTexture(Texture& texture, const TextureRegion& region, const void* data,
                                  TexelLayout layout) {
  const std::optional<Box> box = BufferBoxOf(texture.desc(), region);
  if (!box) return;
  // Built from the cut box. If the layout gives no row pitch, the rows of the data are therefore
  // taken to be as wide as the box after cutting.
  const Packing packing(texture.format(), *box);
  const std::optional<HostSpan> source = staging_.Allocate(packing.bytes());
  if (!source) return;
  packing.Pack(data, layout, source->bytes);

  Require(Own(texture), ResourceState::kCopyDest);
  const VkBufferImageCopy copy = PackedCopy(source->offset, *box);
  vk_.vkCmdCopyBufferToImage(commands(), source->buffer, Own(texture).image,
                             VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &copy);
}

void VulkanContext::CopyBufferToTexture(Buffer& source, uint64_t source_offset, TexelLayout layout,
                                        Texture& texture, const TextureRegion& region) {
  const std::optional<Box> box = BufferBoxOf(texture.desc(), region);
  if (!box) return;
  const FormatInfo& format = Describe(texture.format());
  const uint64_t row_pitch =
      layout.row_pitch ? layout.row_pitch : Packing(texture.format(), *box).row_bytes;
  VkBufferImageCopy copy = PackedCopy(source_offset, *box);
  // Vulkan counts these in texels, not bytes. With blocks of 8 bytes and 4x4 texels, a row pitch
  // of 512 gives 512 / 8 * 4 = 256 texels, and a slice pitch of 8192 gives 8192 / 512 * 4 = 64
  // rows. A pitch of 0 stays 0, which means packed.
  copy.bufferRowLength = layout.row_pitch / format.block_bytes * format.block_size;
  copy.bufferImageHeight =
      static_cast<uint32_t>(layout.slice_pitch / row_pitch * format.block_size);

  Require(Own(source), ResourceState::kCopySource);
  Require(Own(texture), ResourceState::kCopyDest);
  vk_.vkCmdCopyBufferToImage(commands(), Own(source).handle, Own(texture).image,
                             VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &copy);
}

void VulkanContext::CopyTexture(Texture& source, Texture& dest, const TextureRegion& source_region,
                                const TextureRegion& dest_region) {
  // The one image would have to be in the source and the destination state at once.
  if (&source == &dest) return core_->Error("a texture cannot be copied to itself", "CopyTexture");
  const std::optional<Box> from = BoxOf(source.desc(), source_region, AspectsOf(source.format()));
  const std::optional<Box> to = BoxOf(dest.desc(), dest_region, AspectsOf(dest.format()));
  if (!from || !to) return;
  // Each side was cut to its own level, so the smaller extent of the two fits both.
  const VkImageCopy copy = {from->level,
                            from->offset,
                            to->level,
                            to->offset,
                            {std::min(from->extent.width, to->extent.width),
                             std::min(from->extent.height, to->extent.height),
                             std::min(from->extent.depth, to->extent.depth)}};

  Require(Own(source), ResourceState::kCopySource);
  Require(Own(dest), ResourceState::kCopyDest);
  vk_.vkCmdCopyImage(commands(), Own(source).image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                     Own(dest).image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &copy);
}

// Stalls until the GPU is idle, so it is costly. The callback records its copy into the given
// buffer while this call runs, and may therefore capture by reference. An empty result means no
// memory or a lost device.
std::vector<uint8_t> VulkanContext::ReadBack(uint64_t size,
                                             const std::function<void(VkBuffer)>& copy) {
  const auto memory =
      BufferMemory::Create(core_, size, Usage::kNone, BufferMemory::Place::kReadBack);
  if (!memory) return {};
  EndPass();
  copy(memory->handle());
  // Waiting alone does not make the GPU's writes visible to the CPU; this barrier does, and it
  // must follow the copy.
  const VkMemoryBarrier to_host = {VK_STRUCTURE_TYPE_MEMORY_BARRIER, nullptr,
                                   VK_ACCESS_TRANSFER_WRITE_BIT, VK_ACCESS_HOST_READ_BIT};
  vk_.vkCmdPipelineBarrier(commands(), VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_HOST_BIT,
                           0, 1, &to_host, 0, nullptr, 0, nullptr);
  WaitIdle();
  if (core_->lost()) return {};
  return {memory->mapped(), memory->mapped() + size};
}

std::vector<uint8_t> VulkanContext::ReadBuffer(const BufferRange& range) {
  if (!range.buffer || range.buffer->desc().dynamic || range.offset >= range.buffer->size() ||
      range.size == 0) {
    return {};
  }
  VulkanBuffer& buffer = Own(*range.buffer);
  // The range is cut to the buffer: 50 bytes asked at 90 of 100 give 10. The caller must look at
  // the size of the result.
  const VkBufferCopy copy = {range.offset, 0, std::min(range.size, buffer.size() - range.offset)};
  return ReadBack(copy.size, [&](VkBuffer dest) {
    Require(buffer, ResourceState::kCopySource);
    vk_.vkCmdCopyBuffer(commands(), buffer.handle, dest, 1, &copy);
  });
}

std::vector<uint8_t> VulkanContext::ReadTexture(Texture& texture, const TextureRegion& region,
                                                Aspect aspect) {
  const std::optional<Box> box = BufferBoxOf(texture.desc(), region, aspect);
  // Vulkan copies only single-sampled images to a buffer.
  if (!box || texture.desc().samples > 1) return {};
  const VkBufferImageCopy copy = PackedCopy(0, *box);
  // The result is tightly packed and covers the cut box, so it can be smaller than the region
  // asked for.
  return ReadBack(Packing(texture.format(), *box).bytes(), [&](VkBuffer dest) {
    Require(Own(texture), ResourceState::kCopySource);
    vk_.vkCmdCopyImageToBuffer(commands(), Own(texture).image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                               dest, 1, &copy);
  });
}

}  // namespace kestrane::gpu::vulkan
