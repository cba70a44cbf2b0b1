#pragma once

#include <gtest/gtest.h>

#include <initializer_list>

#include "qorlith-sdk/src/memory/guest_memory.h"
#include "src/hooks/bindings.h"
#include "src/hooks/clock.h"
#include "tests/support/runtime/captured_log.h"
#include "tests/support/runtime/guest_machine.h"
#include "tests/support/runtime/scoped_flag.h"

namespace halvorn {

// While it lives, the hooks' time passes only when it is told to. It starts late enough for
// everything that they remember of earlier tests to be stale.
class ManualClock {
 public:
  ManualClock() {
    Advance(std::chrono::hours(1));
    clock_source = [] { return now_; };
  }
  ~ManualClock() { clock_source = &Clock::now; }

  void Advance(Seconds time) { now_ += std::chrono::round<Clock::duration>(time); }

 private:
  static inline Clock::time_point now_ = Clock::now();
};

// Guest memory and a register file, and hooks called as the game calls them: through their
// bindings.
class HookTest : public testing::Test {
 protected:
  explicit HookTest(qor::RuntimeConfig config = {}) : machine({}, std::move(config)) {}

  // At the hook's first binding.
  bool Run(std::string_view hook) {
    for (const HookBinding& binding : HookBindings()) {
      if (binding.hook == hook) return binding.call(c);
    }
    ADD_FAILURE() << "no binding of " << hook;
    return false;
  }

  // The guest address of a new array.
  template <typename T = uint32_t>
  uint32_t Array(std::initializer_list<T> values) {
    const uint32_t address = machine.memory().Allocate(values.size() * sizeof(T));
    for (const T& value : values)
      guest.Write<T>(address + (&value - values.begin()) * sizeof(T), value);
    return address;
  }

  test::CapturedLog log;
  test::GuestMachine machine;
  const qor::GuestView guest = machine.guest();
  PPCContext& c = machine.context();
};

}  // namespace halvorn
