// The members of the interfaces that are written in terms of their other members.

#include "kestrane/src/gpu/instance.h"

namespace kestrane::gpu {

// Doubles the count until one share of `size`, by whole division, is within the limit, so the
// result is a power of two: 300 bytes with a limit of 100 give 300, 150, then 75, so 4.
uint32_t Limits::StorageRangesFor(uint64_t size) const {
  uint32_t ranges = 1;
  while (size / ranges > max_storage_buffer_range) ranges *= 2;
  return ranges;
}

std::optional<size_t> Instance::DefaultAdapter() const {
  const std::span<const AdapterInfo> all = adapters();
  std::optional<size_t> best;
  for (size_t i = 0; i < all.size(); ++i) {
    // The strict comparison keeps the earlier of two equal types, and `!best` must come first
    // because `best` is empty until a usable adapter is found.
    if (all[i].usable && (!best || all[i].type > all[*best].type)) best = i;
  }
  return best;
}

Slot BindingLayout::Find(ShaderStage stage, std::string_view name) const {
  const std::span<const Resource> all = resources();
  for (Slot slot = 0; slot < all.size(); ++slot) {
    // The stage counts too: one name in two stages is two slots.
    if (all[slot].stage == stage && all[slot].name == name) return slot;
  }
  return kNoSlot;
}

Ref<Buffer> Device::CreateConstantBuffer(std::string_view name, uint64_t size) {
  return CreateBuffer(
      {.name = std::string(name), .size = size, .usage = Usage::kConstants, .dynamic = true});
}

void Context::SetViewportAndScissor(const Rect& rect) {
  SetViewport({static_cast<float>(rect.x), static_cast<float>(rect.y),
               static_cast<float>(rect.width), static_cast<float>(rect.height)});
  SetScissor(rect);
}

}  // namespace kestrane::gpu
