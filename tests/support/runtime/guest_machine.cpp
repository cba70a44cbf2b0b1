/*
 * Sets up a runtime around a game image that carries the test's own function table, ready for
 * guest calls.
 */
#include "tests/support/runtime/guest_machine.h"

#include <algorithm>
#include <stdexcept>

#include "src/game_image.h"

namespace test {

GuestMachine::GuestMachine(std::span<const qor::GuestFunctionEntry> functions,
                           qor::RuntimeConfig config, const std::filesystem::path& user_data_root)
    : functions_(functions.begin(), functions.end()), runtime_({}, user_data_root, {}, {}, {}) {
  std::ranges::sort(functions_, {}, &qor::GuestFunctionEntry::guest_address);
  // The empty closing row is added after sorting, since its zero address would otherwise move it
  // to the front.
  functions_.emplace_back();
  if (runtime_.Setup(halvorn::GameImageWith(functions_.data()), std::move(config)) >= 0x40000000) {
    throw std::runtime_error("the runtime could not be set up");
  }
  context_ = runtime_.dispatcher()->CreateContext();
}

}  // namespace test
