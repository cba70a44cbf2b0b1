// A point in a guest function where the game program's hook runs:
//
//   static const HookSite hook(kBuildFrustum, "entry");
//   hook(context);
#pragma once

#include <cstdint>
#include <string_view>

#include "qor/ppc/context.h"

namespace sample {

class HookSite {
 public:
  // Throws unless src/hooks/bindings.cpp has such a binding.
  HookSite(uint32_t guest_function, std::string_view place);

  // True: skip what the binding names.
  bool operator()(PPCContext& context) const { return call_(context); }

 private:
  bool (*call_)(PPCContext&) = nullptr;
};

}  // namespace sample
