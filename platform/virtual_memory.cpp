/*
 * Finds the furthest end of the views in addresses and in memory separately, since different views
 * may reach furthest in each.
 */
#include "platform/virtual_memory.h"

#include <algorithm>

namespace platform {

AliasedMemory::Extent AliasedMemory::ExtentOf(std::span<const View> views) {
  Extent extent;
  for (const View& view : views) {
    extent.addresses = std::max(extent.addresses, view.address_offset + view.size);
    extent.memory = std::max(extent.memory, view.memory_offset + view.size);
  }
  return extent;
}

}  // namespace platform
