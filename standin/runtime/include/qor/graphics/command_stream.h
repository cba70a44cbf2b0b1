// The packets that a graphics system executes: the agreement between the guest's D3D library,
// which writes them, and the plug-in's command processor.
//
// A stream is big-endian dwords. The top two bits of a header give its type: 0 writes a run of
// registers, 1 writes two registers, 2 is filler and 3 is an operation followed by its data.
#pragma once

#include <cstdint>

namespace qor::pm4 {

// Type-3 operations and their data dwords. Addresses are physical.
enum class Opcode : uint8_t {
  kNop = 0x10,                 // Anything.
  kDrawIndx = 0x22,            // Visibility query, draw initiator[, index base, index size].
  kImLoad = 0x27,              // Address | stage, dwords.
  kImLoadImmediate = 0x2B,     // Stage, dwords, microcode.
  kSetConstant = 0x2D,         // Constant type << 16 | offset, values.
  kLoadAluConstant = 0x2F,     // Address, constant type << 16 | offset, dwords.
  kDrawIndx2 = 0x36,           // Draw initiator[, index base, index size].
  kIndirectBuffer = 0x3F,      // Address, dwords.
  kSetConstant2 = 0x55,        // First register, values.
  kSetShaderConstants = 0x56,  // First register, values.
  kWriteFence = 0x58,          // Address, value.
  kWriteSampleCount = 0x5B,    // Ignored; the 32-bit count goes to RB_SAMPLE_COUNT_ADDR.
  kSetTileMask = 0x60,         // The tiles that predicated packets apply to.
  kSelectTile = 0x62,          // The bit of the tile being drawn.
  kSwap = 0x64,                // The front buffer's address.
};

// Header bits.
inline constexpr uint32_t kSameRegister =
    0x8000;                                   // Type 0: every value goes to the first register.
inline constexpr uint32_t kPredicated = 0x1;  // Type 3: only for the tiles in the tile mask.

enum class ConstantType : uint8_t { kAlu, kFetch, kBool, kLoop, kRegister };
enum class Stage : uint8_t { kVertex, kPixel };

// Writing the index selects the entry that the next data write fills; data writes advance it.
// The piecewise-linear ramp has three entries a segment: red, green, blue.
inline constexpr uint32_t kGammaIndexRegister = 0x1922;
inline constexpr uint32_t kGammaPwlDataRegister = 0x1924;
inline constexpr uint32_t kGammaTableDataRegister = 0x1925;

// Fences count up and wrap around.
constexpr bool FencePassed(uint32_t written, uint32_t fence) {
  return static_cast<int32_t>(written - fence) >= 0;
}

}  // namespace qor::pm4
