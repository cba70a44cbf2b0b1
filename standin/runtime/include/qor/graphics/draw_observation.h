// What a graphics system tells its draw observer about one executed draw packet. The layouts are
// the plug-in's binary interface; everything pointed to is valid only during the callback.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace qor::system {

// The constants a shader reads, as bitmaps, least significant bit first.
struct ConstantUsage {
  std::array<uint64_t, 4> floats{};  // Counted from the shader's constant base.
  uint32_t loops = 0;
  std::array<uint32_t, 8> bools{};
  std::array<uint32_t, 3> vertex_fetches{};
  uint32_t float_count = 0;
  bool floats_addressed_dynamically = false;  // Then all 256 count as read.
};
static_assert(offsetof(ConstantUsage, floats) == 0);
static_assert(offsetof(ConstantUsage, loops) == 32);
static_assert(offsetof(ConstantUsage, bools) == 36);
static_assert(offsetof(ConstantUsage, vertex_fetches) == 68);
static_assert(offsetof(ConstantUsage, floats_addressed_dynamically) == 84);

struct DrawObservation {
  uint32_t packet_address = 0;          // Guest physical.
  const uint32_t* registers = nullptr;  // By register number, in host byte order.
  std::array<uint8_t, 32> reserved{};
  uint64_t vertex_hash = 0;  // XXH3-64 of the microcode; 0 without a shader.
  uint64_t pixel_hash = 0;
  const ConstantUsage* vertex_usage = nullptr;  // Null without an analysis of the shader.
  const ConstantUsage* pixel_usage = nullptr;
  bool vertex_exports_memory = false;
  bool pixel_exports_memory = false;
};
static_assert(offsetof(DrawObservation, packet_address) == 0);
static_assert(offsetof(DrawObservation, registers) == 8);
static_assert(offsetof(DrawObservation, vertex_hash) == 48);
static_assert(offsetof(DrawObservation, pixel_hash) == 56);
static_assert(offsetof(DrawObservation, vertex_usage) == 64);
static_assert(offsetof(DrawObservation, pixel_usage) == 72);
static_assert(offsetof(DrawObservation, vertex_exports_memory) == 80);
static_assert(offsetof(DrawObservation, pixel_exports_memory) == 81);

}  // namespace qor::system
