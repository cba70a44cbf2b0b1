/*
 * HalvornTapGateStampHook renews a time stamp, and TapGate lets taps through only while that stamp
 * is fresh.
 */
#include "src/hooks/keyboard.h"

#include "qor/input/input_system.h"
#include "src/hooks/shared_state.h"

namespace halvorn {
namespace {

Stamp tap_stamp;

}  // namespace

bool TapGate() {
  return tap_stamp.IsFresh();
}

void InstallTapGate() {
  qor::input::mnk::SetTapGate(TapGate);
}

}  // namespace halvorn

void HalvornTapGateStampHook() {
  halvorn::tap_stamp.Touch();
}
