#pragma once

// Memory that can be seen at several addresses at once, page protection, and page faults.

#include <cstddef>
#include <cstdint>
#include <span>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/result.h"

namespace platform {

inline constexpr size_t kPageSize = 4096;
// Views begin at multiples of this, both in the address space and in the memory behind it.
inline constexpr size_t kViewAlignment = 65536;

enum class PageAccess { kNone, kRead, kReadWrite };

// One run of addresses whose views show a common, zero-filled memory. Pages take up physical memory
// only once touched. Addresses outside every view must not be used.
class AliasedMemory {
 public:
  struct View {
    size_t address_offset;  // From base().
    size_t memory_offset;
    size_t size;
  };

  // Views may overlap in memory but not in address. They start readable and writable.
  static Result<AliasedMemory> Create(std::span<const View> views);

  AliasedMemory(AliasedMemory&& other) noexcept
      : base_(std::exchange(other.base_, nullptr)), views_(std::exchange(other.views_, {})) {}
  AliasedMemory& operator=(AliasedMemory&& other) noexcept {
    std::swap(base_, other.base_);
    std::swap(views_, other.views_);
    return *this;
  }
  ~AliasedMemory();

  uint8_t* base() const { return base_; }

 private:
  AliasedMemory() = default;

  // How far the views reach, in addresses and in memory.
  struct Extent {
    size_t addresses = 0;
    size_t memory = 0;
  };
  static Extent ExtentOf(std::span<const View> views);

  uint8_t* base_ = nullptr;
  std::vector<View> views_;
};

// Whole pages of one view; other views of the same memory keep their access.
[[nodiscard]] std::error_code ProtectPages(void* address, size_t size, PageAccess access);

// Whether every page of the range is committed and may be read: neither reserved only, nor
// inaccessible, nor a guard page. It may still be read-only.
bool PagesCommitted(const void* address, size_t size);

// Copies `source`, but fails rather than faults when some of it cannot be read.
[[nodiscard]] bool TryReadMemory(std::span<const uint8_t> source, uint8_t* destination);

// Called on the faulting thread (on POSIX inside a signal handler). Returning true retries the
// access; false passes the fault on to whoever handled faults before.
using FaultHandler = bool (*)(void* context, void* address, bool is_write);

// One handler at a time; null removes it.
void SetFaultHandler(FaultHandler handler, void* context);

// Physical memory that this process holds now.
size_t ResidentBytes();

}  // namespace platform
