// The PM4 packet reader: collects what the packets of one D3D call say.
#pragma once

#include <cstdint>
#include <vector>

namespace kestrane {

struct RegisterWrite {
  uint32_t reg;
  uint32_t value;  // Host byte order.

  bool operator==(const RegisterWrite&) const = default;
};

struct AddressRange {
  uint32_t begin;
  uint32_t end;

  bool Contains(uint32_t address) const { return address >= begin && address < end; }
  bool operator==(const AddressRange&) const = default;
};

// One IM_LOAD or IM_LOAD_IMMEDIATE packet.
struct ProgramLoad {
  static constexpr uint32_t kNotCopied = 0xFFFFFFFF;

  uint32_t kind = 0;     // 0 vertex, 1 pixel.
  uint32_t address = 0;  // Guest address of the microcode.
  uint32_t dwords = 0;
  uint32_t packet_position = 0;
  bool immediate = false;                 // The microcode lies inside the packet.
  uint32_t microcode_index = kNotCopied;  // Into Packets::microcode.
};

struct Packets {
  // In packet order. A draw packet counts as a write of VGT_DRAW_INITIATOR and, with an index
  // buffer, of VGT_DMA_BASE and VGT_DMA_SIZE.
  std::vector<RegisterWrite> writes;
  std::vector<RegisterWrite> predicated_writes;
  std::vector<RegisterWrite> alu_loads;  // Constants that LOAD_ALU_CONSTANT took from memory.
  std::vector<ProgramLoad> program_loads;
  std::vector<uint32_t> microcode;  // Guest byte order.
  std::vector<AddressRange> indirect_buffers;
  uint32_t draw_packets = 0;
  uint32_t indirect_count = 0;
  uint32_t predicated_count = 0;
  bool complete = true;  // False when something could not be read; the rest still holds.

  // Keeps the vectors' storage.
  void Clear();
};

struct ReadOptions {
  // Leave out float, bool and loop constants: a draw takes those from the device's memory.
  bool skip_constants = false;
  // The command buffer may be reused before the program loads are looked at.
  bool copy_microcode = false;
};

// Appends the packets in the guest address range to `packets`, following indirect buffers one
// level deep. `base` is the host address of guest address 0.
void ReadPackets(uint8_t* base, AddressRange range, ReadOptions options, Packets& packets);

// The host address of data that a packet points at. The GPU reads physical memory, which stays
// readable when the game frees a shader that its frame still uses; the guest's view does not.
const uint8_t* PacketData(uint8_t* base, uint32_t address);

}  // namespace kestrane
