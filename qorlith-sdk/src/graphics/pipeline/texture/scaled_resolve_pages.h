// The pages of guest memory that hold resolution-scaled resolve data. A page stops being one when
// the processor writes to it. Any thread.

#pragma once

#include "qorlith-sdk/src/graphics/pages.h"
#include "qorlith-sdk/src/graphics/shared_memory.h"

namespace qor::graphics {

class ScaledResolvePages {
 public:
  explicit ScaledResolvePages(SharedMemory& shared_memory);
  ScaledResolvePages(const ScaledResolvePages&) = delete;
  ScaledResolvePages& operator=(const ScaledResolvePages&) = delete;
  ~ScaledResolvePages();

  void Mark(MemoryRange range);
  bool ContainsAny(MemoryRange range) const;

 private:
  void OnScaledResolveWrite(uint32_t address_first, uint32_t address_last);

  SharedMemory& shared_memory_;
  const bool clear_only_written_pages_;
  PageSet pages_;  // Guarded by the global critical region.
  GlobalWatchEntry* watch_;
};

}  // namespace qor::graphics
