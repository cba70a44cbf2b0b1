// Finds and calls guest functions by address. The runtime owns one; any thread may use it.
#pragma once

#include <cstdint>
#include <memory>

#include "qor/export.h"
#include "qor/memory/memory.h"
#include "qor/ppc/image_info.h"

namespace qor::runtime {

class QOR_API FunctionDispatcher {
 public:
  // Lays the table of host pointers for indirect calls behind the image.
  // Null when there is no memory there or a function lies outside the image's code.
  static std::unique_ptr<FunctionDispatcher> Create(memory::Memory& memory,
                                                    const PPCImageInfo& image);

  // Null for an address without a function.
  PPCFunc* Resolve(uint32_t guest_address) const;
  // The first function's address; 0 for an image without functions.
  uint32_t entry_point() const;

  // The registers of a new guest thread, with r1 at the top of a stack of its own; null when guest
  // memory is full.
  std::unique_ptr<PPCContext> CreateContext() const;
  // False, and an error in the log, for an address without a function.
  bool Execute(PPCContext& context, uint32_t guest_address) const;

 private:
  FunctionDispatcher(memory::Memory& memory, const PPCImageInfo& image)
      : memory_(memory), image_(image) {}

  PPCFunc** Slot(uint32_t guest_address) const;

  memory::Memory& memory_;
  PPCImageInfo image_;
};

}  // namespace qor::runtime
