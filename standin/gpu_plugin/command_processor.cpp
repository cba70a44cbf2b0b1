/*
 * Walks command buffers packet by packet and turns them into register writes, shader hashes and
 * listener calls. Execute opens a Stream over the buffer, ExecutePacket cuts a packet's data out
 * of it as a Stream of its own, and ExecuteOperation handles type 3 packets, which may lead back
 * into ExecuteBuffer for an indirect buffer. Errors travel upwards as false until Execute drops
 * the rest. Registers, hashes, tile selection and gamma entries persist between calls, so buffers
 * must be executed in order.
 */
#include "standin/gpu_plugin/command_processor.h"

#include <xxhash.h>

#include <bit>

#include "qorlith-sdk/src/graphics/registers.h"
#include "standin/runtime/base/own_log.h"
#include "standin/runtime/system/memory_layout.h"
#include "standin/support/byte_order.h"

namespace qor::gpu {
namespace {

namespace reg = graphics::reg;
using pm4::Opcode;

// The plug-in does not look into microcode. Claiming that a shader reads every constant makes a
// verification stricter than an analysis would.
constexpr system::ConstantUsage kEveryConstant = [] {
  system::ConstantUsage usage{.loops = ~0u, .float_count = 256};
  usage.floats.fill(~uint64_t{0});
  usage.bools.fill(~0u);
  usage.vertex_fetches.fill(~0u);
  return usage;
}();

// The upper 16 bits choose the register bank and the low 11 bits the dword within it. A type
// without a case gives the bare offset.
uint32_t RegisterOfConstant(uint32_t type_and_offset) {
  const uint32_t offset = type_and_offset & 0x7FF;
  switch (static_cast<pm4::ConstantType>(type_and_offset >> 16)) {
    case pm4::ConstantType::kAlu:
      return reg::SHADER_CONSTANT_000_X + offset;
    case pm4::ConstantType::kFetch:
      return reg::SHADER_CONSTANT_FETCH_00_0 + offset;
    case pm4::ConstantType::kBool:
      return reg::SHADER_CONSTANT_BOOL_000_031 + offset;
    case pm4::ConstantType::kLoop:
      return reg::SHADER_CONSTANT_LOOP_00 + offset;
    case pm4::ConstantType::kRegister:
      return reg::RB_SURFACE_INFO + offset;
  }
  return offset;
}

}  // namespace

// Dwords of physical memory. Taking more than there are gives zeros and spoils the stream.
class CommandProcessor::Stream {
 public:
  Stream(const uint8_t* memory, uint32_t address, uint32_t dwords)
      : memory_(memory), address_(address), left_(dwords) {}

  bool good() const { return good_; }
  uint32_t left() const { return left_; }
  uint32_t address() const { return address_; }
  const uint8_t* bytes() const { return memory_ + address_; }

  // Cuts the next dwords off as a stream of their own and moves past them. After an overrun left_
  // is 0, so loops over the stream end, and the copy returned is spoiled too, so a callee that
  // receives it can tell.
  Stream Take(uint32_t dwords) {
    if (dwords > left_) {
      good_ = false;
      left_ = 0;
    }
    if (!good_) return *this;
    const Stream taken(memory_, address_, dwords);
    address_ += 4 * dwords;
    left_ -= dwords;
    return taken;
  }

  uint32_t Next() {
    const Stream word = Take(1);
    return good_ ? support::LoadBig<uint32_t>(word.bytes()) : 0;
  }

 private:
  const uint8_t* memory_;
  uint32_t address_;
  uint32_t left_;
  bool good_ = true;
};

CommandProcessor::CommandProcessor(const memory::Memory& memory, Listener& listener)
    : memory_(memory), listener_(listener), registers_(reg::kCount) {}

system::GammaRamp CommandProcessor::LinearGammaRamp() {
  system::GammaRamp ramp;
  for (uint32_t i = 0; i < ramp.table.size(); ++i) {
    // Scales 8 bits to 10, rounding to nearest: 128 gives (130944 + 127) / 255 = 514, and 255
    // gives 1023.
    const uint32_t level = (i * 1023 + 127) / 255;
    ramp.table[i] = level << 20 | level << 10 | level;
  }
  constexpr uint32_t kSegmentRise = 8 << 6;  // Eight 10-bit steps, with six fractional bits.
  // The upper half of a segment is its rise and the lower half its base: segment 3 starts at 3 *
  // 512 = 1536.
  for (uint32_t i = 0; i < ramp.pwl.size(); ++i)
    ramp.pwl[i].fill(kSegmentRise << 16 | i * kSegmentRise);
  return ramp;
}

void CommandProcessor::Execute(uint32_t address, uint32_t dwords) {
  if (!ExecuteBuffer(Open(address, dwords))) {
    QOR_GPU_LOG_ERROR("Malformed packet in the {} dwords at {:08X}: the rest is skipped", dwords,
                      address);
  }
}

CommandProcessor::Stream CommandProcessor::Open(uint32_t address, uint32_t dwords) const {
  // Dropping the low two bits aligns the address, and lets shader loads carry the stage in them.
  const uint32_t start = address & memory::kPhysicalAddressMask & ~3u;
  // Taking from a stream that spans the rest of physical memory spoils a buffer that would run
  // past its end.
  return Stream(memory_.physical_membase(), start, (memory::kPhysicalMemorySize - start) / 4)
      .Take(dwords);
}

bool CommandProcessor::ExecuteBuffer(Stream stream) {
  while (stream.left() > 0) {
    if (!ExecutePacket(stream)) return false;
  }
  // An overrun also empties the stream and so ends the loop; good() tells that apart from a buffer
  // read to its end.
  return stream.good();
}

bool CommandProcessor::ExecutePacket(Stream& stream) {
  const uint32_t address = stream.address();
  const uint32_t header = stream.Next();
  const uint32_t type = header >> 30;
  // A zero header is skipped as one dword of filler, although its bits would otherwise read as a
  // type 0 write to register 0.
  if (header == 0 || type == 2) return true;

  // Takes the data before anything is executed: a truncated packet has no effect, and a skipped
  // one is still stepped over. Header 0x00012104 is type 0 with a count field of 1, so two values
  // go to registers 0x2104 and 0x2105.
  Stream data = stream.Take(type == 1 ? 2 : (header >> 16 & 0x3FFF) + 1);
  if (!data.good()) return false;
  if (type == 1) {
    WriteRegister(header & 0x7FF, data.Next());
    WriteRegister(header >> 11 & 0x7FF, data.Next());
  } else if (type == 0) {
    const uint32_t step = header & pm4::kSameRegister ? 0 : 1;
    for (uint32_t index = header & 0x7FFF; data.left() > 0; index += step) {
      WriteRegister(index, data.Next());
    }
  } else if (!(header & pm4::kPredicated) || (tile_mask_ & selected_tile_) != 0) {
    return ExecuteOperation(static_cast<Opcode>(header >> 8 & 0x7F), data, address);
  }
  return true;
}

bool CommandProcessor::ExecuteOperation(Opcode opcode, Stream data, uint32_t packet_address) {
  // This packet starts with the initiator. The one for kDrawIndx has a dword before it, which the
  // next line consumes.
  if (opcode == Opcode::kDrawIndx2) return Draw(data, packet_address);
  const uint32_t first = data.Next();
  switch (opcode) {
    case Opcode::kDrawIndx:
      return Draw(data, packet_address);
    case Opcode::kImLoad: {
      const Stream microcode = Open(first, data.Next() & 0xFFFF);
      return data.good() && LoadShader(first & 3, microcode);
    }
    case Opcode::kImLoadImmediate:
      return LoadShader(first & 3, data.Take(data.Next() & 0xFFFF));
    case Opcode::kSetConstant:
      return WriteRegisters(RegisterOfConstant(first), data);
    case Opcode::kSetConstant2:
    case Opcode::kSetShaderConstants:
      return WriteRegisters(first & 0xFFFF, data);
    case Opcode::kLoadAluConstant: {
      const uint32_t target = RegisterOfConstant(data.Next());
      // A missing size dword reads as 0, so nothing is written before data.good() reports the
      // packet.
      return WriteRegisters(target, Open(first, data.Next() & 0xFFF)) && data.good();
    }
    case Opcode::kIndirectBuffer:
      return ExecuteIndirectBuffer(Open(first, data.Next() & 0xFFFFF)) && data.good();
    case Opcode::kWriteFence:
      // Checked ahead of the call, so that a truncated packet cannot signal a fence with a made-up
      // value of 0.
      if (data.left() == 0) return false;
      listener_.OnFence(first, data.Next());
      return true;
    case Opcode::kWriteSampleCount:
      listener_.OnSampleCountWanted(registers_[reg::RB_SAMPLE_COUNT_ADDR]);
      return true;
    case Opcode::kSetTileMask:
      tile_mask_ = first;
      return true;
    case Opcode::kSelectTile:
      selected_tile_ = first;
      return true;
    case Opcode::kSwap:
      listener_.OnSwap();
      return true;
    default:
      // The caller has already stepped over the data, so an opcode without a case is passed by
      // without losing the place.
      return true;
  }
}

// Like the hardware, it has room to remember one buffer to return to.
bool CommandProcessor::ExecuteIndirectBuffer(Stream buffer) {
  // A nested buffer fails its packet, and that failure ends the outer buffers as well.
  if (in_indirect_buffer_) return false;
  in_indirect_buffer_ = true;
  const bool well_formed = ExecuteBuffer(buffer);
  in_indirect_buffer_ = false;
  return well_formed;
}

bool CommandProcessor::LoadShader(uint32_t stage, const Stream& microcode) {
  if (!microcode.good() || stage >= shader_hashes_.size()) return false;
  // Hash 0 stands for no shader; Draw then passes no constant usage for that stage. The hash
  // covers the bytes as they lie in guest memory.
  shader_hashes_[stage] =
      microcode.left() == 0 ? 0 : XXH3_64bits(microcode.bytes(), 4 * microcode.left());
  return true;
}

bool CommandProcessor::Draw(Stream& data, uint32_t packet_address) {
  const uint32_t initiator = registers_[reg::VGT_DRAW_INITIATOR] = data.Next();
  // Only indices from memory bring a base and a size along. The registers are set before the check
  // below, so a truncated draw leaves them changed but is not reported.
  if (std::bit_cast<reg::DrawInitiator>(initiator).source ==
      graphics::xenos::SourceSelect::kMemory) {
    registers_[reg::VGT_DMA_BASE] = data.Next();
    registers_[reg::VGT_DMA_SIZE] = data.Next();
  }
  if (!data.good()) return false;
  const auto [vertex_hash, pixel_hash] = shader_hashes_;
  // The registers are passed as a pointer into the live register file, which later packets
  // overwrite.
  listener_.OnDraw({.packet_address = packet_address,
                    .registers = registers_.data(),
                    .vertex_hash = vertex_hash,
                    .pixel_hash = pixel_hash,
                    .vertex_usage = vertex_hash ? &kEveryConstant : nullptr,
                    .pixel_usage = pixel_hash ? &kEveryConstant : nullptr});
  return true;
}

bool CommandProcessor::WriteRegisters(uint32_t first, Stream values) {
  while (values.left() > 0) WriteRegister(first++, values.Next());
  return values.good();
}

void CommandProcessor::WriteRegister(uint32_t index, uint32_t value) {
  if (index >= registers_.size()) return;
  registers_[index] = value;

  // Read after the store above. The modulo keeps an index set by the guest within the tables;
  // entry 7 of the PWL data is channel 1 of segment 2.
  const uint32_t entry = registers_[pm4::kGammaIndexRegister];
  if (index == pm4::kGammaTableDataRegister) {
    gamma_.table[entry % gamma_.table.size()] = value;
    FinishGammaEntry(gamma_.table.size());
  } else if (index == pm4::kGammaPwlDataRegister) {
    gamma_.pwl[entry / 3 % gamma_.pwl.size()][entry % 3] = value;
    FinishGammaEntry(gamma_.pwl.size() * 3);
  }
}

// The display takes a ramp over when its last entry has been written.
void CommandProcessor::FinishGammaEntry(size_t entries) {
  uint32_t& entry = registers_[pm4::kGammaIndexRegister];
  // The index register itself moves on, so the guest can write a whole ramp through one data
  // register. After the last entry it returns to 0 for the next ramp.
  if (++entry < entries) return;
  entry = 0;
  ++gamma_.version;
  listener_.OnGammaRamp(gamma_);
}

}  // namespace qor::gpu
