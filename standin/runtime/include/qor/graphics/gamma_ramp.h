// The display controller's gamma ramp, as IGraphicsSystem::GetGammaRamp reports it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace qor::system {

struct GammaRamp {
  // Entry i is the output for i/255: red in bits 20-29, green in bits 10-19, blue in bits 0-9.
  std::array<uint32_t, 256> table{};
  // For 10-bit pictures. Segment s covers the inputs 8s to 8s + 7 with one word each for red,
  // green and blue: the base in bits 0-15, the delta in bits 16-31.
  std::array<std::array<uint32_t, 3>, 128> pwl{};
  uint64_t version = 0;  // How many times the guest has written a ramp.
};
static_assert(offsetof(GammaRamp, table) == 0);
static_assert(offsetof(GammaRamp, pwl) == 1024);
static_assert(offsetof(GammaRamp, version) == 2560);
static_assert(sizeof(GammaRamp) == 2568);

}  // namespace qor::system
