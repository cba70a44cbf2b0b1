// Executes command buffers as far as synchronisation needs: it keeps the register file, the loaded
// shaders' hashes and the gamma ramp, and draws nothing.
//
// The renderer's state tracker is verified against this parser, so the two must share no code.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "qor/graphics/command_stream.h"
#include "qor/graphics/draw_observation.h"
#include "qor/graphics/gamma_ramp.h"
#include "qor/memory/memory.h"

namespace qor::gpu {

class CommandProcessor {
 public:
  // Whatever reaches beyond the register file. Addresses are physical.
  class Listener {
   public:
    virtual void OnDraw(const system::DrawObservation& draw) = 0;
    virtual void OnFence(uint32_t address, uint32_t value) = 0;
    virtual void OnSampleCountWanted(uint32_t address) = 0;
    virtual void OnSwap() = 0;
    virtual void OnGammaRamp(const system::GammaRamp& ramp) = 0;

   protected:
    ~Listener() = default;
  };

  CommandProcessor(const memory::Memory& memory, Listener& listener);

  // A malformed packet is logged and ends its buffer.
  void Execute(uint32_t address, uint32_t dwords);

  static system::GammaRamp LinearGammaRamp();

 private:
  class Stream;

  Stream Open(uint32_t address, uint32_t dwords) const;
  bool ExecuteBuffer(Stream stream);
  bool ExecutePacket(Stream& stream);
  bool ExecuteOperation(pm4::Opcode opcode, Stream data, uint32_t packet_address);
  bool ExecuteIndirectBuffer(Stream buffer);
  bool LoadShader(uint32_t stage, const Stream& microcode);
  bool Draw(Stream& data, uint32_t packet_address);
  bool WriteRegisters(uint32_t first, Stream values);
  void WriteRegister(uint32_t index, uint32_t value);
  void FinishGammaEntry(size_t entries);

  const memory::Memory& memory_;
  Listener& listener_;
  std::vector<uint32_t> registers_;
  std::array<uint64_t, 2> shader_hashes_{};  // By pm4::Stage.
  uint32_t tile_mask_ = ~0u;
  uint32_t selected_tile_ = ~0u;
  bool in_indirect_buffer_ = false;
  system::GammaRamp gamma_ = LinearGammaRamp();
};

}  // namespace qor::gpu
