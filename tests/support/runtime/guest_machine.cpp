#include "tests/support/runtime/guest_machine.h"

#include <algorithm>
#include <stdexcept>

#include "src/game_image.h"

namespace test {

GuestMachine::GuestMachine(std::span<const qor::GuestFunctionEntry> functions,
                           qor::RuntimeConfig config, qor::RootPaths roots)
    : functions_(functions.begin(), functions.end()), runtime_(std::move(roots)) {
  std::ranges::sort(functions_, {}, &qor::GuestFunctionEntry::guest_address);
  functions_.emplace_back();
  if (qor::Failed(runtime_.Setup(halvorn::GameImageWith(functions_.data()), std::move(config)))) {
    throw std::runtime_error("the runtime could not be set up");
  }
  context_ = runtime_.dispatcher()->CreateContext();
}

}  // namespace test
