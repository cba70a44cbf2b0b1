// How the translated game describes itself to the runtime, and how its functions are found.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "qor/export.h"
#include "qor/ppc/context.h"

namespace qor {

namespace system {
class KernelState;
}

// A row of the guest function table. Where a native function overrides a guest function, the row
// names the override.
struct GuestFunctionEntry {
  uint64_t guest_address = 0;
  PPCFunc* function = nullptr;
};
static_assert(sizeof(GuestFunctionEntry) == 16 && offsetof(GuestFunctionEntry, function) == 8);

struct PPCImageInfo {
  uint32_t code_base = 0;
  uint32_t code_size = 0;
  uint32_t image_base = 0;
  uint32_t image_size = 0;
  // In ascending order of address, ending with a row of zeros.
  const GuestFunctionEntry* function_table = nullptr;
  bool guest_crt_heap = false;
  // When set, called once the runtime is set up.
  void (*kernel_state_callback)(system::KernelState*) = nullptr;
  std::array<uint8_t, 8> runtime_switches = {};
  std::array<uint8_t, 8> reserved = {};
};
static_assert(offsetof(PPCImageInfo, function_table) == 16 &&
              offsetof(PPCImageInfo, guest_crt_heap) == 24 &&
              offsetof(PPCImageInfo, kernel_state_callback) == 32 &&
              offsetof(PPCImageInfo, runtime_switches) == 40 &&
              offsetof(PPCImageInfo, reserved) == 48 && sizeof(PPCImageInfo) == 56);

namespace runtime {

// The table's function for a guest address; null when it has none or no runtime is set up.
QOR_API PPCFunc* ResolveIndirectFunction(uint32_t guest_address);

}  // namespace runtime
}  // namespace qor
