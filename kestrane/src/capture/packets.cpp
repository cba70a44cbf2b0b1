/*
 * Decodes a guest address range of PM4 packets into the lists of a Packets object. ReadPackets
 * hands the range to a Reader, whose Read steps from header to header while ReadPacket sorts by
 * packet type and ReadOperation by opcode. Data that a packet only points at is first checked by
 * InPhysicalWindow and then fetched through PacketData, except for an indirect buffer, which goes
 * back through Read. Whatever cannot be read clears `complete`, and what was collected up to then
 * stays.
 */
#include "kestrane/src/capture/packets.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>

#include "kestrane/src/capture/register_ranges.h"
#include "qorlith-sdk/src/base/flags.h"
#include "qor/memory/memory.h"
#include "qor/system/kernel_state.h"
#include "qorlith-sdk/src/memory/guest_memory.h"

QOR_DEFINE_BOOL(kestrane_packet_data_physical, true, "Kestrane",
                "Read the data that a command buffer packet points at (a shader's microcode, its "
                "literal constants) through the SDK's view of physical memory, as the GPU does. "
                "false = through the guest's view, where a game that frees a shader its frame "
                "still uses faults");

namespace kestrane {
namespace {

using qor::guest::kPhysicalAddressMask;
using qor::guest::kPhysicalMemorySize;
using qor::guest::kPhysicalWindow;

// The order is the encoding: the value is the top two bits of the header.
enum class PacketType : uint32_t { kRegisterRun, kRegisterPair, kFiller, kOperation };

enum class Opcode : uint32_t {
  kDrawIndx = 0x22,
  kImLoad = 0x27,
  kImLoadImmediate = 0x2B,
  kSetConstant = 0x2D,
  kLoadAluConstant = 0x2F,
  kDrawIndx2 = 0x36,
  kIndirectBuffer = 0x3F,
  kSetConstant2 = 0x55,
  kSetShaderConstants = 0x56,
};

constexpr uint32_t Bits(uint32_t word, int first, int count) {
  // `count` must stay below 32, since a shift by 32 is undefined. Shifts bind tighter than &, so
  // the word is shifted first and masked after.
  return word >> first & ((1u << count) - 1);
}

struct Header {
  uint32_t word;

  PacketType type() const { return PacketType{word >> 30}; }
  // The count field holds one less than the number of dwords. 0xC0012D00 is an operation (top bits
  // 3) with count field 1, so 2 data dwords, and opcode 0x2D, kSetConstant.
  uint32_t DataDwords() const {
    // A zero word would otherwise pass for a register run with one value and swallow the dword
    // after it.
    if (word == 0 || type() == PacketType::kFiller) return 0;
    return type() == PacketType::kRegisterPair ? 2 : Bits(word, 16, 14) + 1;
  }
  // Of a register run.
  uint32_t first_register() const { return Bits(word, 0, 15); }
  bool one_register() const { return Bits(word, 15, 1); }
  // Of an operation.
  Opcode opcode() const { return Opcode{Bits(word, 8, 7)}; }
  bool predicated() const { return Bits(word, 0, 1); }
};

// A packet's data dwords.
struct Data {
  qor::GuestView guest;
  uint32_t address;
  uint32_t size;

  uint32_t operator[](uint32_t index) const { return guest.Read<uint32_t>(address + 4 * index); }
  // `index` must not exceed `size`, or the remaining size wraps around. ReadPacket's check against
  // RequiredDwords ensures this for the operations.
  Data From(uint32_t index) const { return {guest, address + 4 * index, size - index}; }
  // Holds only for data that starts right behind its header, not for the result of From.
  uint32_t PacketAddress() const { return address - 4; }
};

// How many data dwords an operation is read from.
uint32_t RequiredDwords(Opcode opcode) {
  switch (opcode) {
    case Opcode::kLoadAluConstant:
      return 3;
    case Opcode::kImLoad:
    case Opcode::kImLoadImmediate:
    case Opcode::kIndirectBuffer:
      return 2;
    // An operation has at least one data dword by its encoding, so this minimum is always met.
    default:
      return 1;
  }
}

// The register that a "constant type and offset" dword names.
uint32_t ConstantRegister(uint32_t word) {
  constexpr uint32_t kBases[] = {reg::SHADER_CONSTANT_000_X, reg::SHADER_CONSTANT_FETCH_00_0,
                                 reg::SHADER_CONSTANT_BOOL_000_031, reg::SHADER_CONSTANT_LOOP_00,
                                 reg::RB_SURFACE_INFO};
  const uint32_t type = Bits(word, 16, 8);
  // The word 0x00010005 has type 1 and offset 5, so it names SHADER_CONSTANT_FETCH_00_0 + 5. For a
  // type beyond the table the offset itself is the register number.
  return (type < std::size(kBases) ? kBases[type] : 0) + Bits(word, 0, 11);
}

void AppendRun(std::vector<RegisterWrite>& writes, uint32_t first_register, Data values) {
  for (uint32_t i = 0; i < values.size; ++i) writes.push_back({first_register + i, values[i]});
}

class Reader {
 public:
  Reader(uint8_t* base, ReadOptions options, Packets& packets)
      : guest_(base), options_(options), packets_(packets) {}

  void Read(AddressRange range) {
    uint32_t position = range.begin;
    // The sum is made in 64 bits so that a position near the top of the address space cannot wrap
    // and pass the test.
    while (uint64_t{position} + 4 <= range.end) {
      const Header header{guest_.Read<uint32_t>(position)};
      const Data data{guest_, position + 4, header.DataDwords()};
      // The loop condition guarantees data.address <= range.end, so the subtraction cannot wrap. A
      // packet that claims more than is left ends the walk, because no later header can be located
      // without it.
      if (4 * data.size > range.end - data.address) {
        packets_.complete = false;
        return;
      }
      if (data.size != 0) ReadPacket(header, data);
      position = data.address + 4 * data.size;
    }
  }

 private:
  void ReadPacket(Header header, Data data) {
    if (header.type() == PacketType::kRegisterPair) {
      // A pair packs two 11-bit register numbers into its header, the first in bits 0 to 10 and
      // the second in bits 11 to 21.
      packets_.writes.push_back({Bits(header.word, 0, 11), data[0]});
      packets_.writes.push_back({Bits(header.word, 11, 11), data[1]});
    } else if (header.type() == PacketType::kRegisterRun) {
      ReadRegisterRun(header, data);
    } else if (header.predicated()) {
      // Handled before the size check, which is harmless: the predicated operations that are read
      // at all need just one dword.
      ReadPredicatedOperation(header.opcode(), data);
    } else if (data.size < RequiredDwords(header.opcode())) {
      packets_.complete = false;
    } else {
      ReadOperation(header.opcode(), data);
    }
  }

  void ReadRegisterRun(Header header, Data values) {
    const uint32_t first = header.first_register();
    if (!header.one_register()) return WriteRegisters(first, values);
    if (Skips({first, 1})) return;
    // Every value goes to the same register, and all are kept in order, so the last one is what
    // remains in it.
    for (uint32_t i = 0; i < values.size; ++i) packets_.writes.push_back({first, values[i]});
  }

  void ReadOperation(Opcode opcode, Data data) {
    switch (opcode) {
      case Opcode::kDrawIndx:
        // If the packet has only the query dword, the rest is empty and ReadDraw merely counts the
        // draw.
        return ReadDraw(data.From(1));  // After the visibility query.
      case Opcode::kDrawIndx2:
        return ReadDraw(data);
      case Opcode::kSetConstant:
        return WriteRegisters(ConstantRegister(data[0]), data.From(1));
      case Opcode::kSetConstant2:
      case Opcode::kSetShaderConstants:
        return WriteRegisters(Bits(data[0], 0, 16), data.From(1));
      case Opcode::kLoadAluConstant:
        return ReadConstantLoad(data);
      case Opcode::kImLoad:
      case Opcode::kImLoadImmediate:
        return ReadProgramLoad(data, opcode == Opcode::kImLoadImmediate);
      case Opcode::kIndirectBuffer:
        return ReadIndirectBuffer(data);
    }
  }

  // Only draws and kSetConstant are looked into; anything else just raises the count, so a
  // predicated indirect buffer is not followed. Draws join the ordinary writes, while constants
  // stay apart in predicated_writes and ignore skip_constants.
  void ReadPredicatedOperation(Opcode opcode, Data data) {
    ++packets_.predicated_count;
    if (opcode == Opcode::kDrawIndx || opcode == Opcode::kDrawIndx2) {
      ReadOperation(opcode, data);
    } else if (opcode == Opcode::kSetConstant) {
      AppendRun(packets_.predicated_writes, ConstantRegister(data[0]), data.From(1));
    }
  }

  void ReadDraw(Data data) {
    ++packets_.draw_packets;
    if (data.size == 0) return;
    packets_.writes.push_back({reg::VGT_DRAW_INITIATOR, data[0]});
    const auto source = std::bit_cast<reg::DrawInitiator>(data[0]).source;
    // The two index buffer dwords are present only when the indices come from memory.
    if (data.size >= 3 && source == qor::graphics::xenos::SourceSelect::kMemory) {
      packets_.writes.push_back({reg::VGT_DMA_BASE, data[1]});
      packets_.writes.push_back({reg::VGT_DMA_SIZE, data[2]});
    }
  }

  void ReadConstantLoad(Data data) {
    const uint32_t dwords = Bits(data[2], 0, 12);
    const auto address = InPhysicalWindow(data[0], dwords);
    if (!address) return;
    const uint8_t* values = PacketData(guest_.base(), *address);
    const uint32_t first = ConstantRegister(data[1]);
    for (uint32_t i = 0; i < dwords; ++i) {
      // The values lie in guest memory in big-endian order, so they are converted here; the
      // packet's own dwords are converted by GuestView::Read.
      packets_.alu_loads.push_back({first + i, common::LoadBig<uint32_t>(values + 4 * i)});
    }
  }

  // In memory form the first dword is the microcode's address with the kind in its low two bits.
  // In immediate form the microcode itself starts at the third dword.
  void ReadProgramLoad(Data data, bool immediate) {
    constexpr uint32_t kKindMask = 3;
    ProgramLoad load{.kind = data[0] & kKindMask,
                     .dwords = Bits(data[1], 0, 16),
                     .packet_position = data.PacketAddress(),
                     .immediate = immediate};
    if (immediate) {
      const Data microcode = data.From(2);
      load.address = microcode.address;
      // Keeps a later copy from reading beyond the packet.
      load.dwords = std::min(load.dwords, microcode.size);
    } else if (const auto address = InPhysicalWindow(data[0] & ~kKindMask, load.dwords)) {
      load.address = *address;
    } else {
      return;
    }
    // Must precede push_back, which stores a copy of `load` including the index set here.
    if (options_.copy_microcode) CopyMicrocode(load);
    packets_.program_loads.push_back(load);
  }

  void CopyMicrocode(ProgramLoad& load) {
    // An index rather than a pointer, because growing the vector may move its storage.
    load.microcode_index = static_cast<uint32_t>(packets_.microcode.size());
    // With nothing to copy, the index may equal the vector's size, where taking an element's
    // address would be invalid.
    if (load.dwords == 0) return;
    packets_.microcode.resize(load.microcode_index + load.dwords);
    std::memcpy(&packets_.microcode[load.microcode_index], PacketData(guest_.base(), load.address),
                4 * load.dwords);
  }

  void ReadIndirectBuffer(Data data) {
    const uint32_t dwords = Bits(data[1], 0, 20);
    ++packets_.indirect_count;
    // Recorded with the address as the packet gives it, before the nesting and range checks, so
    // buffers that are not followed are listed too.
    packets_.indirect_buffers.push_back({data[0], data[0] + 4 * dwords});
    if (in_indirect_buffer_) return;
    const auto address = InPhysicalWindow(data[0], dwords);
    if (!address) return;
    in_indirect_buffer_ = true;
    // Read may stop early in a broken buffer, but it returns here, so the flag is reset and the
    // outer range continues.
    Read({*address, *address + 4 * dwords});
    in_indirect_buffer_ = false;
  }

  // The guest address of data that a packet points at, unless it runs past physical memory.
  std::optional<uint32_t> InPhysicalWindow(uint32_t address, uint32_t dwords) {
    const uint32_t physical = address & kPhysicalAddressMask;
    // Callers pass at most 20 bits of dwords, so the multiplication cannot overflow.
    if (4 * dwords <= kPhysicalMemorySize - physical) return kPhysicalWindow + physical;
    packets_.complete = false;
    return std::nullopt;
  }

  // A run is skipped or kept as a whole, never split.
  bool Skips(RegisterRange range) const {
    return options_.skip_constants &&
           (kFloatConstants.Contains(range) || kBoolLoopConstants.Contains(range));
  }

  void WriteRegisters(uint32_t first, Data values) {
    if (!Skips({first, values.size})) AppendRun(packets_.writes, first, values);
  }

  const qor::GuestView guest_;
  const ReadOptions options_;
  Packets& packets_;
  bool in_indirect_buffer_ = false;
};

}  // namespace

void Packets::Clear() {
  writes.clear();
  predicated_writes.clear();
  alu_loads.clear();
  program_loads.clear();
  microcode.clear();
  indirect_buffers.clear();
  draw_packets = 0;
  indirect_count = 0;
  predicated_count = 0;
  complete = true;
}

// Appends without clearing, so a reused Packets needs Clear first; otherwise old entries, counts
// and a false `complete` carry over.
void ReadPackets(uint8_t* base, AddressRange range, ReadOptions options, Packets& packets) {
  Reader(base, options, packets).Read(range);
}

const uint8_t* PacketData(uint8_t* base, uint32_t address) {
  // The flag is read once, at the first call; later changes have no effect.
  static const bool physical = QOR_FLAG(kestrane_packet_data_physical);
  // Unsigned subtraction checks both bounds at once, since an address below the window wraps to a
  // large number. Other addresses, or a missing kernel state, fall through to the guest's view.
  if (physical && address - kPhysicalWindow < kPhysicalMemorySize) {
    if (const auto* kernel = qor::system::kernel_state()) {
      return qor::guest::PhysicalHost(*kernel->memory(), address);
    }
  }
  return qor::GuestView(base).Host(address);
}

}  // namespace kestrane
