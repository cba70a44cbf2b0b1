#pragma once

// A run of addresses that takes up memory only where it is committed.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <system_error>

#include "platform/result.h"

namespace platform {

class ReservedMemory {
 public:
  static Result<ReservedMemory> Create(size_t size);

  // Makes whole pages readable and writable. They start as zeros.
  [[nodiscard]] std::error_code Commit(size_t offset, size_t size);

  uint8_t* base() const { return base_.get(); }

 private:
  struct Release {
    void operator()(uint8_t* base) const;
    size_t size;
  };

  ReservedMemory(void* base, size_t size) : base_(static_cast<uint8_t*>(base), Release{size}) {}

  std::unique_ptr<uint8_t, Release> base_;
};

}  // namespace platform
