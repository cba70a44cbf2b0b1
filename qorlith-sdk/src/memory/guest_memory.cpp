/*
 * Finds the running kernel's memory afresh on each call, keeping no view of its own between calls.
 */
#include "qorlith-sdk/src/memory/guest_memory.h"

#include "platform/virtual_memory.h"
#include "qor/system/kernel_state.h"

namespace qor {

std::optional<GuestView> GuestView::Current() {
  const system::KernelState* const kernel = system::kernel_state();
  if (!kernel || !kernel->memory() || !kernel->memory()->virtual_membase()) return std::nullopt;
  return GuestView(kernel->memory()->virtual_membase());
}

namespace guest {

// Without a runtime the view is empty, and the short circuit returns false before it is
// dereferenced.
bool IsCommitted(uint32_t address, uint32_t size) {
  const auto view = GuestView::Current();
  return view && address >= kLowestDataAddress &&
         platform::PagesCommitted(view->Host(address), size);
}

}  // namespace guest
}  // namespace qor
