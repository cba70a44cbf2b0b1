/*
 * Resolves a hook once, at construction, by scanning the binding table for its guest address and
 * place.
 */
#include "standin/title/hook_site.h"

#include <fmt/core.h>

#include <stdexcept>

#include "src/hooks/bindings.h"

namespace sample {

HookSite::HookSite(uint32_t guest_function, std::string_view place) {
  // With duplicates, the last match wins.
  for (const halvorn::HookBinding& binding : halvorn::HookBindings()) {
    if (binding.guest_function == guest_function && binding.place == place) call_ = binding.call;
  }
  if (!call_) throw std::logic_error(fmt::format("no hook at {:08X} {}", guest_function, place));
}

}  // namespace sample
