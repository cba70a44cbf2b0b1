// Headers for hand-written PM4 packets, in host byte order:
//
//   const uint32_t packets[] = {RegisterRun(reg::RB_COLOR_MASK, 1), 0xF,
//                               Operation(Opcode::kDrawIndx2, 1), initiator};
#pragma once

#include <cstdint>

#include "qor/graphics/command_stream.h"

namespace authoring {

using qor::pm4::ConstantType;
using qor::pm4::Opcode;

inline constexpr uint32_t kMaxPacketDataDwords = 0x4000;

constexpr uint32_t RegisterRun(uint32_t first_register, uint32_t values) {
  return (values - 1) << 16 | first_register;
}

constexpr uint32_t Operation(Opcode opcode, uint32_t data_dwords) {
  return 3u << 30 | (data_dwords - 1) << 16 | static_cast<uint32_t>(opcode) << 8;
}

// The data dword by which SET_CONSTANT and LOAD_ALU_CONSTANT name their first register.
constexpr uint32_t ConstantOffset(ConstantType type, uint32_t dword_offset) {
  return static_cast<uint32_t>(type) << 16 | dword_offset;
}

}  // namespace authoring
