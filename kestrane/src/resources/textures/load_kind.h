// The conversions from guest blocks to host texels. Each has a compute shader, built from
// kestrane/shaders/texture_load.

#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace kestrane {

enum class LoadKind : uint8_t {
  // Blocks of so many bits, copied.
  k8Bpb = 0,
  k16Bpb = 1,
  k32Bpb = 2,
  k64Bpb = 3,
  k128Bpb = 4,
  // Repacked.
  kR5G5B5A1ToB5G5R5A1 = 5,
  kR5G6B5ToRgba8 = 7,
  kR5G5B6ToB5G6R5 = 8,
  kR4G4B4A4ToRgba8 = 11,
  kGbgr8ToRgb8 = 13,
  kBgrg8ToRgb8 = 15,
  kR10G11B11ToRgba16 = 16,
  kR11G11B10ToRgba16 = 18,
  // Decompressed.
  kDxt1ToRgba8 = 26,
  kDxt3ToRgba8 = 27,
  kDxt5ToRgba8 = 28,
  kDxnToRg8 = 29,
  kDxt3aToR8 = 30,
  kDxt5aToR8 = 33,
  kCtx1ToRg8 = 34,
  // To 32-bit floats.
  kDepthUnorm = 35,
  kDepthFloat = 36,

  kNone = 37,  // Above every other.
};

struct LoadShader {
  static constexpr uint32_t kGroupThreadsX = 4;
  static constexpr uint32_t kGroupThreadsY = 32;

  LoadKind kind;
  std::string_view name;       // Also of its file in TextureLoadShaders.
  uint32_t blocks_per_thread;  // Guest blocks, along a row.
};

std::span<const LoadShader> LoadShaders();
// Not for LoadKind::kNone.
const LoadShader& LoadShaderOf(LoadKind kind);

}  // namespace kestrane
