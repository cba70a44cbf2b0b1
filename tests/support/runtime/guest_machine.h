#pragma once

#include <memory>
#include <span>
#include <vector>

#include "qor/ppc/function_dispatcher.h"
#include "qor/runtime.h"
#include "qor/system/kernel_state.h"
#include "qorlith-sdk/src/memory/guest_memory.h"

namespace test {

// A runtime without a window, at the game's addresses: kernel_state(), guest memory with its write
// watches, and a register file with a stack for calling guest code on the test's thread.
class GuestMachine {
 public:
  // `functions` is the function table, in any order and without a closing row. `config` may bring
  // a graphics, audio or input system. The other roots are empty.
  explicit GuestMachine(std::span<const qor::GuestFunctionEntry> functions = {},
                        qor::RuntimeConfig config = {},
                        const std::filesystem::path& user_data_root = {});

  qor::Runtime& runtime() { return runtime_; }
  qor::memory::Memory& memory() const { return *runtime_.memory(); }
  qor::GuestView guest() const { return qor::GuestView(memory().virtual_membase()); }
  uint8_t* base() const { return memory().virtual_membase(); }
  PPCContext& context() const { return *context_; }

  // With the registers of context(). False when there is no such function.
  bool Call(uint32_t guest_address) {
    return runtime_.dispatcher()->Execute(*context_, guest_address);
  }

 private:
  std::vector<qor::GuestFunctionEntry> functions_;
  qor::Runtime runtime_;
  std::unique_ptr<PPCContext> context_;
};

}  // namespace test
