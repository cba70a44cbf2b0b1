// The state tracker's copy of the GPU registers, and the list of what changed in it.
//
// Values come from two sources. Packets say everything, but for a draw the constants and render
// state are cheaper to take from the copies that the game's D3D device keeps, a block at a time.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <vector>

#include "kestrane/src/capture/packets.h"
#include "kestrane/src/capture/profile.h"
#include "kestrane/src/capture/register_ranges.h"
#include "kestrane/src/capture/write_list.h"

namespace kestrane {

// The device's masks as they were before a draw flushed and cleared them.
struct DirtyMasks {
  uint64_t vs_constants = 0;
  uint64_t ps_constants = 0;
  uint64_t fetch_constants = 0;
};

// Every `device` below is the host address of the guest's D3D device.
class RegisterShadow {
 public:
  explicit RegisterShadow(const Profile& profile);

  void LoadEverything(const uint8_t* device);
  void CommitCall(const Packets& packets);
  void CommitDraw(const Packets& packets, const uint8_t* device, const DirtyMasks& dirty);

  WriteList& write_list() { return write_list_; }

 private:
  // Consecutive registers that the device's memory is the authority for.
  struct Run {
    uint32_t first_register;
    uint32_t offset;
    uint32_t count;
  };

  // Runs that lie close together in the device, so that one comparison covers them.
  struct Group {
    uint32_t offset;
    std::vector<Run> runs;
    std::vector<uint8_t> cache;  // The device's bytes as last seen.
  };

  void AddRun(const Run& run);
  void Apply(RegisterWrite write);
  void SetFetchOverride(RegisterWrite write, bool overrides);
  void ApplyDrawWrite(RegisterWrite write, const uint8_t* device);
  void LoadDeviceBlock(uint32_t first_register, const uint8_t* source, uint32_t count);
  void LoadDirtyFloatConstants(uint64_t mask, uint32_t first_register, const uint8_t* source);
  void LoadRenderState(const uint8_t* device);
  void LoadFetchConstants(uint64_t dirty_slots, const uint8_t* device);
  void LoadBoolAndLoopConstants(const uint8_t* device);

  const Profile& profile_;
  // In guest byte order, so that device memory compares and copies without conversion.
  std::array<uint32_t, reg::kCount> shadow_{};
  WriteList write_list_;

  std::vector<Group> groups_;
  std::bitset<reg::kCount> device_registers_;
  std::array<uint8_t, kBoolLoopConstants.count * sizeof(uint32_t)> bool_loop_cache_{};
  // A packet changed the shadow, so an unchanged cache no longer proves that the shadow is right.
  bool device_block_changed_ = false;
  bool bool_loop_changed_ = false;

  // Fetch dwords that packets wrote. They override the device's until it marks their slot dirty.
  std::array<uint8_t, kFetchSlots> fetch_written_{};  // A bit for each dword of a slot.
  uint64_t fetch_written_slots_ = 0;  // The slots that may have any; the top bit is slot 0.
  std::array<uint32_t, kFetchConstants.count> fetch_values_{};
};

}  // namespace kestrane
