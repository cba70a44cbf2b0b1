/*
 * Stores register values and dirty bits in the device, and appends packets to its command buffer.
 * A setter leaves its change for a later draw, which takes the mask and writes the packets. The
 * packet writers get their space from Claim, which moves the write pointer before anything is
 * filled in, so all that is claimed has to be filled.
 */
#include "standin/title/d3d/guest_device.h"

#include <cstring>
#include <stdexcept>

#include "standin/title/d3d/functions.h"

namespace sample::d3d {
namespace {

namespace field = device_field;

struct RegisterHome {
  uint32_t offset;
  uint64_t dirty_bit;
};

RegisterHome HomeOf(uint32_t index) {
  uint64_t dirty_bit = 1;
  for (const StateBlock& block : kStateBlocks) {
    // Unsigned, so a register below the block wraps to a huge position and fails the same test.
    // The fourth register of the second block gives position 3, offset 0x28D8 and dirty bit 2.
    const uint32_t position = index - block.first_register;
    if (position < block.count) return {block.offset + 4 * position, dirty_bit};
    dirty_bit <<= 1;
  }
  throw std::invalid_argument("the D3D device keeps no copy of this register");
}

}  // namespace

void GuestDevice::MarkDirty(uint32_t mask_field, uint64_t bits) const {
  const uint32_t mask = address() + mask_field;
  guest().Write<uint64_t>(mask, guest().Read<uint64_t>(mask) | bits);
}

uint64_t GuestDevice::TakeDirty(uint32_t mask_field) const {
  const auto bits = guest().Read<uint64_t>(address() + mask_field);
  guest().Write<uint64_t>(address() + mask_field, 0);
  return bits;
}

void GuestDevice::MarkEverythingDirty() const {
  for (const uint32_t mask :
       {field::kDirtyVertexConstants, field::kDirtyPixelConstants, field::kDirtyState}) {
    MarkDirty(mask, ~uint64_t{0});
  }
  MarkDirty(field::kDirtyFetchSlots, ~0u);
}

void GuestDevice::MarkFetchSlotDirty(uint32_t slot) const {
  MarkDirty(field::kDirtyFetchSlots, 0x80000000u >> slot);
}

void GuestDevice::MarkConstantsDirty(uint32_t mask_field, uint32_t first, uint32_t count) const {
  if (count == 0) return;
  const uint32_t last = first + count - 1;
  // The first mask clears the units above the range, the second those below it. Constants 6 to 10
  // lie in units 1 and 2, so bits 62 and 61 are set.
  MarkDirty(mask_field, ~uint64_t{0} >> first / 4 & ~uint64_t{0} << (63 - last / 4));
}

uint32_t GuestDevice::GetRegister(uint32_t index) const {
  return Get(HomeOf(index).offset);
}

void GuestDevice::SetRegister(uint32_t index, uint32_t value) const {
  const RegisterHome home = HomeOf(index);
  Set(home.offset, value);
  MarkDirty(field::kDirtyState, home.dirty_bit);
}

void GuestDevice::Reserve(uint32_t dwords) const {
  // The pointer is at the last dword written, so it may reach the limit exactly: with 16 bytes
  // left, 4 dwords fit and 5 need a new segment.
  if (Get(field::kWritePointer) + 4 * dwords > Get(field::kWriteLimit)) {
    Call(function::kNewSegment, dwords);
  }
}

uint32_t GuestDevice::Claim(uint32_t dwords) const {
  Reserve(dwords);
  // Read after Reserve, since a new segment may move it.
  const uint32_t last_written = Get(field::kWritePointer);
  Set(field::kWritePointer, last_written + 4 * dwords);
  return last_written + 4;
}

void GuestDevice::WriteRegisters(uint32_t first, std::initializer_list<uint32_t> values) const {
  const uint32_t packet = Claim(1 + values.size());
  guest().Write<uint32_t>(packet, authoring::RegisterRun(first, values.size()));
  CopyWords(guest().Host(packet + 4), values.begin(), 4 * values.size());
}

void GuestDevice::WriteRegistersFromField(uint32_t first, uint32_t offset, uint32_t count) const {
  const uint32_t packet = Claim(1 + count);
  guest().Write<uint32_t>(packet, authoring::RegisterRun(first, count));
  // Copied as it is, since both sides are big-endian guest memory; the values in WriteRegisters
  // come from the host and go through CopyWords.
  std::memcpy(guest().Host(packet + 4), guest().Host(address() + offset), 4 * count);
}

uint32_t GuestDevice::WriteOperation(Opcode opcode, std::initializer_list<uint32_t> data,
                                     uint32_t flags, uint32_t trailing_dwords) const {
  const uint32_t dwords = data.size() + trailing_dwords;
  const uint32_t packet = Claim(1 + dwords);
  guest().Write<uint32_t>(packet, authoring::Operation(opcode, dwords) | flags);
  CopyWords(guest().Host(packet + 4), data.begin(), 4 * data.size());
  return packet + 4 * (1 + data.size());
}

}  // namespace sample::d3d
