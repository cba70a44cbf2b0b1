// Where the game's executable lies in guest memory, as the program describes it to the runtime.
#pragma once

#include "qor/ppc/image_info.h"

namespace halvorn {

constexpr qor::PPCImageInfo GameImageWith(const qor::GuestFunctionEntry* function_table) {
  return {.code_base = 0x820E0000,
          .code_size = 0x0072BFF4,
          .image_base = 0x82000000,
          .image_size = 0x00DB0000,
          .function_table = function_table,
          .guest_crt_heap = false,
          .kernel_state_callback = nullptr,
          .runtime_switches = {0, 1, 1, 1, 1, 1, 0, 1},
          .reserved = {}};
}

// The translated game, over the table that the recompiler generated beside its functions.
extern const qor::PPCImageInfo kGameImage;

}  // namespace halvorn

// The guest function table of the translated game, which the recompiler generates beside the
// functions under this name. The runtime never names it: it finds the table through kGameImage.
extern "C" const qor::GuestFunctionEntry qor_guest_function_table[];
