// The fetch constants of the frame's recent draws, one for each of the binder's recent bindings. A
// draw mostly binds what a recent draw bound, with the same words in the slots that its shaders
// read; it then points the buffer back at what that draw wrote instead of writing its own, and
// touches no memory that the GPU reads.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <optional>

#include "kestrane/src/device/device.h"
#include "kestrane/src/renderer/draw/device_operations.h"
#include "kestrane/src/renderer/draw/pipeline_binder.h"
#include "qorlith-sdk/src/graphics/xenos.h"

namespace kestrane {

class FetchConstantUploads {
 public:
  using Slot = std::array<uint32_t, sizeof(qor::graphics::xenos::TextureFetchConstant) /
                                        sizeof(uint32_t)>;
  static constexpr size_t kSlots = qor::graphics::xenos::kTextureFetchConstantCount;
  using Slots = std::array<Slot, kSlots>;

  FetchConstantUploads(Device& device, gpu::Buffer& buffer) : device_(device), buffer_(buffer) {}

  // Gives the buffer the slots of `mask` of `slots`, the register file's fetch constants, for a
  // draw bound with the binder's recent binding `kept_index`. The index only says where to look:
  // what was written is read again only for the same mask and the same words. Only the slots that
  // the shaders read are written: a few words of many, and the memory is slow to write.
  void Upload(const Slots& slots, uint32_t mask, uint32_t kept_index) {
    RecordQueue& queue = device_.record_queue();
    Recent* const recent = kept_index < recent_.size() ? &recent_[kept_index] : nullptr;
    if (recent && recent->mapping && recent->mask == mask && Same(recent->slots, slots, mask) &&
        Remap(queue, buffer_, *recent->mapping)) {
      return;
    }
    BufferWrite write(queue, buffer_);
    Copy(*static_cast<Slots*>(write.data()), slots, mask);
    write.End();
    if (!recent) return;
    // A write with no place in the heap (recorded, or made when the heap was full) keeps nothing.
    recent->mapping = LastMapping(queue, buffer_);
    if (!recent->mapping) return;
    recent->mask = mask;
    Copy(recent->slots, slots, mask);
  }

 private:
  struct Recent {
    std::optional<gpu::Context::Mapping> mapping;  // None until a write with a place.
    uint32_t mask = 0;
    Slots slots;
  };

  static void Copy(Slots& to, const Slots& from, uint32_t mask) {
    for (; mask != 0; mask &= mask - 1) {
      const uint32_t slot = std::countr_zero(mask);
      to[slot] = from[slot];
    }
  }
  static bool Same(const Slots& kept, const Slots& slots, uint32_t mask) {
    for (; mask != 0; mask &= mask - 1) {
      const uint32_t slot = std::countr_zero(mask);
      if (kept[slot] != slots[slot]) return false;
    }
    return true;
  }

  Device& device_;
  gpu::Buffer& buffer_;
  std::array<Recent, PipelineBinder::kKeptCount> recent_{};
};

}  // namespace kestrane
