// Where the game's executable lies in guest memory.
#pragma once

#include "qor/ppc/image_info.h"

namespace sample {

constexpr qor::PPCImageInfo ImageWith(const qor::GuestFunctionEntry* function_table) {
  return {.code_base = 0x820E0000,
          .code_size = 0x0072BFF4,
          .image_base = 0x82000000,
          .image_size = 0x00DB0000,
          .function_table = function_table,
          .runtime_switches = {0, 1, 1, 1, 1, 1, 0, 1}};
}

}  // namespace sample
