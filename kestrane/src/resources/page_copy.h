// A CPU copy of some pages of guest memory, each at its own physical address within one
// reservation. Memory is committed only where it is asked for.

#pragma once

#include <bitset>
#include <cstdint>
#include <optional>

#include "platform/reserved_memory.h"
#include "platform/virtual_memory.h"
#include "qorlith-sdk/src/graphics/xenos.h"

namespace kestrane {

class PageCopy {
 public:
  // Without address space there is no copy, which is logged.
  void Reserve();
  // Makes a page usable. When that fails the whole copy is given up for good, which is logged.
  [[nodiscard]] bool CommitCopy(uint32_t page);

  bool exists() const { return memory_.has_value(); }
  uint8_t* Page(uint32_t page) const { return memory_->base() + page * platform::kPageSize; }
  uint64_t committed_bytes() const { return committed_.count() * kChunkBytes; }

 private:
  static constexpr size_t kChunkBytes = 64 << 10;

  std::optional<platform::ReservedMemory> memory_;
  std::bitset<qor::graphics::xenos::kPhysicalMemorySize / kChunkBytes> committed_;
};

}  // namespace kestrane
