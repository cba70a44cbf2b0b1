// Where the hooks attach to the game's code. This is what a recompiler must be told, and what the
// sample title calls the hooks through.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "qor/ppc/context.h"

namespace halvorn {

struct HookBinding {
  std::string_view hook;
  uint32_t guest_function;
  // The point within the function, named after the nearest guest calls by their return addresses.
  // No two bindings of a function have the same.
  std::string_view place;
  // Calls the hook with the registers that it takes there. True: the game skips what the place
  // says.
  bool (*call)(PPCContext& context);
};

std::span<const HookBinding> HookBindings();

}  // namespace halvorn
