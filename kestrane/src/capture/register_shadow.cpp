/*
 * Keeps a copy of the GPU registers in step with the game and puts what changed on a write list.
 * Ordinary calls apply their packets one register at a time; draws also compare blocks of the
 * device's memory with the copy. Both ways drop what the copy already holds. Within a draw the
 * order matters: dirty float constants, then packets, then render state and fetch constants from
 * the device, with the packets' overriding fetch values put back on top.
 */
#include "kestrane/src/capture/register_shadow.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <span>

#include "common/byte_order.h"

namespace kestrane {
namespace {

// The game puts these together from the shaders and the draw's arguments, straight into packets.
constexpr uint32_t kPacketOnlyRegisters[] = {reg::SQ_PROGRAM_CNTL, reg::SQ_CONTEXT_MISC,
                                             reg::SQ_INTERPOLATOR_CNTL, reg::VGT_INDX_OFFSET};

constexpr uint32_t kMaxGapInGroup = 64;  // Bytes.
// The 64 bits of a mask times 16 registers make 1024, the size of the vertex and of the pixel
// float constants.
constexpr uint32_t kChunkDwords = 16;    // The unit of comparison, and of a constant's dirty bit.
constexpr uint64_t kTopBit = uint64_t{1} << 63;

bool IsPacketOnly(uint32_t reg) {
  return std::ranges::find(kPacketOnlyRegisters, reg) != std::end(kPacketOnlyRegisters);
}

// Calls visit(first, count) for each run of set bits; the most significant bit is number 0.
template <typename Visit>
void ForEachBitRun(uint64_t mask, Visit visit) {
  // With only bits 1 and 2 set, first is 1 and count is 2; both bits are then cleared and the loop
  // ends.
  while (mask != 0) {
    const uint32_t first = std::countl_zero(mask);
    const uint32_t count = std::countl_one(mask << first);
    visit(first, count);
    // A shift by 64 is undefined, so a run that reaches the last bit sets the mask to 0 directly.
    mask = first + count < 64 ? mask & (~uint64_t{0} >> (first + count)) : 0;
  }
}

// Brings `cache` up to date and says whether it had to.
bool Refresh(std::span<uint8_t> cache, const uint8_t* source) {
  if (std::memcmp(cache.data(), source, cache.size()) == 0) return false;
  std::memcpy(cache.data(), source, cache.size());
  return true;
}

}  // namespace

RegisterShadow::RegisterShadow(const Profile& profile) : profile_(profile) {
  for (const Profile::RegisterBlock& block : profile.register_blocks) {
    const uint32_t count = RegistersInFile(block.first_register, block.count);
    uint32_t start = 0;
    // One step past the last register closes a run that reaches the block's end. In a block of 10
    // with a packet-only register at index 4, the runs are 0 to 3 and 5 to 9.
    for (uint32_t i = 0; i <= count; ++i) {
      if (i < count && !IsPacketOnly(block.first_register + i)) continue;
      if (i > start) AddRun({block.first_register + start, block.offset + 4 * start, i - start});
      start = i + 1;
    }
  }
}

// Looks only at the last group, so runs have to come in rising device offset to share one.
void RegisterShadow::AddRun(const Run& run) {
  const auto follows = [&](const Group& group) {
    const size_t end = group.offset + group.cache.size();
    return run.offset >= end && run.offset - end <= kMaxGapInGroup;
  };
  if (groups_.empty() || !follows(groups_.back())) groups_.push_back({run.offset, {}, {}});
  Group& group = groups_.back();
  group.runs.push_back(run);
  // The cache covers the gaps as well: a run of 4 registers at offset 148, in a group that starts
  // at 100, makes it 148 + 16 - 100 = 64 bytes.
  group.cache.resize(run.offset + 4 * run.count - group.offset);
  for (uint32_t i = 0; i < run.count; ++i) device_registers_.set(run.first_register + i);
}

void RegisterShadow::LoadEverything(const uint8_t* device) {
  for (const Profile::RegisterBlock& block : profile_.register_blocks) {
    LoadDeviceBlock(block.first_register, device + block.offset, block.count);
  }
  const auto load = [&](RegisterRange range, uint32_t offset) {
    LoadDeviceBlock(range.first, device + offset, range.count);
  };
  load(kFetchConstants, profile_.device.fetch_constants);
  load(kVertexFloatConstants, profile_.device.vs_float_constants);
  load(kPixelFloatConstants, profile_.device.ps_float_constants);
  load(kBoolLoopConstants, profile_.device.bool_loop_constants);
  // The comparison caches are not filled here, so both flags make the next draw check every block
  // against the shadow.
  device_block_changed_ = true;
  bool_loop_changed_ = true;
}

void RegisterShadow::CommitCall(const Packets& packets) {
  for (const RegisterWrite write : packets.writes) {
    // Outside a draw the device is not read, so the packet's value overrides it even if the two
    // are equal.
    if (kFetchConstants.Contains(write.reg)) SetFetchOverride(write, true);
    Apply(write);
  }
  for (const RegisterWrite write : packets.alu_loads) Apply(write);
}

void RegisterShadow::CommitDraw(const Packets& packets, const uint8_t* device,
                                const DirtyMasks& dirty) {
  const Profile::DeviceLayout& layout = profile_.device;
  LoadDirtyFloatConstants(dirty.vs_constants, kVertexFloatConstants.first,
                          device + layout.vs_float_constants);
  LoadDirtyFloatConstants(dirty.ps_constants, kPixelFloatConstants.first,
                          device + layout.ps_float_constants);

  // Moves slot 0's bit to the top, where ForEachBitRun starts counting, and drops the bits beyond
  // the last slot. If slot 0 is bit 40, the shift is 23.
  const uint64_t dirty_slots = (dirty.fetch_constants << (63 - layout.fetch_dirty_slot0_bit)) &
                               ~(~uint64_t{0} >> kFetchSlots);
  // The device's copy of a dirty slot is newer than what earlier packets wrote.
  ForEachBitRun(dirty_slots & fetch_written_slots_, [&](uint32_t first, uint32_t count) {
    std::fill_n(&fetch_written_[first], count, 0);
  });
  fetch_written_slots_ &= ~dirty_slots;

  for (const RegisterWrite write : packets.writes) ApplyDrawWrite(write, device);
  for (const RegisterWrite write : packets.alu_loads) Apply(write);

  LoadRenderState(device);
  LoadFetchConstants(dirty_slots, device);
  LoadBoolAndLoopConstants(device);
}

void RegisterShadow::Apply(RegisterWrite write) {
  const uint32_t guest_value = common::ByteSwap(write.value);
  if (write.reg >= reg::kCount || shadow_[write.reg] == guest_value) return;
  shadow_[write.reg] = guest_value;
  write_list_.Add(write.reg, write.value);
  if (device_registers_[write.reg]) device_block_changed_ = true;
  if (kBoolLoopConstants.Contains(write.reg)) bool_loop_changed_ = true;
}

void RegisterShadow::ApplyDrawWrite(RegisterWrite write, const uint8_t* device) {
  // Plain writes to float constants are left to the blocks that the dirty masks name, and those to
  // device registers to LoadRenderState.
  if (write.reg >= reg::kCount || kFloatConstants.Contains(write.reg)) return;
  if (device_registers_[write.reg]) return;
  if (kFetchConstants.Contains(write.reg)) {
    const uint8_t* device_copy =
        device + profile_.device.fetch_constants + 4 * (write.reg - kFetchConstants.first);
    // A value equal to the device's copy needs no override, and an older override of this dword is
    // lifted.
    SetFetchOverride(write, write.value != common::LoadBig<uint32_t>(device_copy));
  }
  Apply(write);
}

void RegisterShadow::SetFetchOverride(RegisterWrite write, bool overrides) {
  const uint32_t index = write.reg - kFetchConstants.first;
  // With 6 dwords to a slot, index 13 is slot 2, bit 1.
  const uint32_t slot = index / kFetchSlotDwords;
  const uint8_t bit = 1 << index % kFetchSlotDwords;
  if (overrides) {
    fetch_values_[index] = write.value;
    fetch_written_[slot] |= bit;
    fetch_written_slots_ |= kTopBit >> slot;
  } else {
    fetch_written_[slot] &= ~bit;
  }
}

// Each stretch of differing chunks becomes one run of the write list.
void RegisterShadow::LoadDeviceBlock(uint32_t first_register, const uint8_t* source,
                                     uint32_t count) {
  // A profile's block may reach past the register file, or lie wholly beyond it.
  count = RegistersInFile(first_register, count);
  // Returns before a first register beyond the file could index the shadow.
  if (count == 0) return;
  uint32_t* shadow = &shadow_[first_register];
  const auto differs = [&](uint32_t chunk) {
    const uint32_t dwords = std::min(kChunkDwords, count - chunk);
    return std::memcmp(shadow + chunk, source + 4 * chunk, 4 * dwords) != 0;
  };
  for (uint32_t chunk = 0; chunk < count; chunk += kChunkDwords) {
    // Stops at a chunk that is equal or past the end, which the outer step then skips. With count
    // 40 and the chunks at 16 and 32 differing, begin is 16 and chunk ends at 48, so 24 dwords are
    // copied.
    const uint32_t begin = chunk;
    while (chunk < count && differs(chunk)) chunk += kChunkDwords;
    if (chunk == begin) continue;
    const uint32_t dwords = std::min(chunk, count) - begin;
    std::memcpy(shadow + begin, source + 4 * begin, 4 * dwords);
    write_list_.AddGuestBlock(first_register + begin, {shadow + begin, dwords});
  }
}

void RegisterShadow::LoadDirtyFloatConstants(uint64_t mask, uint32_t first_register,
                                             const uint8_t* source) {
  // Bits 3 and 4 make a run of 32 registers from register 48 of the block, byte 192 of the source.
  ForEachBitRun(mask, [&](uint32_t first, uint32_t count) {
    const uint32_t start = first * kChunkDwords;
    LoadDeviceBlock(first_register + start, source + 4 * start, count * kChunkDwords);
  });
}

void RegisterShadow::LoadRenderState(const uint8_t* device) {
  for (Group& group : groups_) {
    // Refresh stands first so that the cache is updated even when the flag alone forces the load.
    // A change in a gap costs only comparisons, as just the runs are loaded.
    if (!Refresh(group.cache, device + group.offset) && !device_block_changed_) continue;
    for (const Run& run : group.runs) {
      LoadDeviceBlock(run.first_register, device + run.offset, run.count);
    }
  }
  // Cleared only after the loop, because the flag does not say which group was touched.
  device_block_changed_ = false;
}

void RegisterShadow::LoadFetchConstants(uint64_t dirty_slots, const uint8_t* device) {
  ForEachBitRun(dirty_slots, [&](uint32_t first, uint32_t count) {
    const uint32_t start = first * kFetchSlotDwords;
    LoadDeviceBlock(kFetchConstants.first + start,
                    device + profile_.device.fetch_constants + 4 * start, count * kFetchSlotDwords);
  });
  // The blocks just loaded may have overwritten what this draw's own packets put in dirty slots,
  // so the overriding values are applied again.
  ForEachBitRun(fetch_written_slots_, [&](uint32_t first, uint32_t count) {
    for (uint32_t i = first * kFetchSlotDwords; i < (first + count) * kFetchSlotDwords; ++i) {
      const bool written = fetch_written_[i / kFetchSlotDwords] >> i % kFetchSlotDwords & 1;
      if (written) Apply({kFetchConstants.first + i, fetch_values_[i]});
    }
  });
}

void RegisterShadow::LoadBoolAndLoopConstants(const uint8_t* device) {
  const uint8_t* source = device + profile_.device.bool_loop_constants;
  if (Refresh(bool_loop_cache_, source) || bool_loop_changed_) {
    LoadDeviceBlock(kBoolLoopConstants.first, source, kBoolLoopConstants.count);
  }
  bool_loop_changed_ = false;
}

}  // namespace kestrane
