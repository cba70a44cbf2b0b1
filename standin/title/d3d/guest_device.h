// The device and its objects as one running function of the D3D library sees them. These are views:
// all state lies in guest memory, at the offsets of layout.h.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "standin/authoring/pm4.h"
#include "standin/title/d3d/layout.h"
#include "standin/title/guest_frame.h"
#include "standin/title/guest_memory.h"

namespace sample::d3d {

using authoring::Opcode;

// T is any structure of 32-bit fields, here and below.
template <typename T = uint32_t>
T ReadWords(GuestView guest, uint32_t address) {
  T value;
  CopyWords(&value, guest.Host(address), sizeof(T));
  return value;
}

class GuestObject {
 public:
  // `function` is the address of the running function, which owns `frame`.
  GuestObject(GuestFrame& frame, uint32_t function, uint32_t address)
      : frame_(frame), function_(function), address_(address) {}

  uint32_t address() const { return address_; }
  GuestFrame& frame() const { return frame_; }
  GuestView guest() const { return frame_.guest(); }

  template <typename T = uint32_t>
  T Get(uint32_t offset) const {
    return ReadWords<T>(guest(), address_ + offset);
  }
  template <typename T>
  void Set(uint32_t offset, const T& value) const {
    static_assert(sizeof(T) % 4 == 0);
    CopyWords(guest().Host(address_ + offset), &value, sizeof(T));
  }

  // Another object, seen from the same function.
  template <typename View = GuestObject>
  View At(uint32_t address) const {
    return View(frame_, function_, address);
  }

  // Calls a library function with this object as its first argument.
  template <typename... Args>
  uint32_t Call(uint32_t function, Args... arguments) const {
    constexpr uint32_t kReturnOffset = 0x20;
    return frame_.Call(function, function_ + kReturnOffset, address_, arguments...);
  }

 private:
  GuestFrame& frame_;
  uint32_t function_;
  uint32_t address_;
};

class GuestDevice : public GuestObject {
 public:
  using GuestObject::GuestObject;

  static GuestDevice Of(const GuestObject& object) {
    return object.At<GuestDevice>(object.Get(object_field::kDevice));
  }

  // State waits in the device, marked dirty, for the next draw.

  void MarkDirty(uint32_t mask_field, uint64_t bits) const;
  uint64_t TakeDirty(uint32_t mask_field) const;
  void MarkEverythingDirty() const;
  void MarkFetchSlotDirty(uint32_t slot) const;
  void MarkConstantsDirty(uint32_t mask_field, uint32_t first, uint32_t count) const;
  // For the registers of kStateBlocks; any other is a programming error.
  uint32_t GetRegister(uint32_t index) const;
  void SetRegister(uint32_t index, uint32_t value) const;

  // Packets go into the command buffer at once. Each of these makes room first, through NewSegment.

  // Keeps the next `dwords` in one segment.
  void Reserve(uint32_t dwords) const;
  void WriteRegisters(uint32_t first, std::initializer_list<uint32_t> values) const;
  void WriteRegistersFromField(uint32_t first, uint32_t offset, uint32_t count) const;
  // `flags` go into the header. Returns where the `trailing_dwords` after `data` lie.
  uint32_t WriteOperation(Opcode opcode, std::initializer_list<uint32_t> data, uint32_t flags = 0,
                          uint32_t trailing_dwords = 0) const;
  // Returns the address of `dwords` for the caller to fill.
  uint32_t Claim(uint32_t dwords) const;

  TilingPhase tiling() const { return Get<TilingPhase>(device_field::kFlags); }
  // The header flag of a packet that SetPredication applies to.
  uint32_t Predication() const {
    return tiling() == TilingPhase::kRecording ? qor::pm4::kPredicated : 0;
  }
};

}  // namespace sample::d3d
