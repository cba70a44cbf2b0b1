/*
 * Adds a strum to a pad state when a fret goes down, so that one press does both. Apply gets the
 * buttons held now and compares them with those of its previous call. A new press of a source
 * button opens a strum if the gate allows it, and until that strum ends the target button is added
 * to what Apply returns. The gate is shared by the users, while the history and the strum's end
 * belong to one TapStrum.
 */
#include "standin/runtime/input/tap_strum.h"

#include <atomic>
#include <utility>

#include "qor/input/input_system.h"
#include "standin/runtime/base/own_flags.h"
#include "standin/support/strings.h"

namespace qor::input {
namespace {

QOR_DEFINE_STRING(mnk_tap_sources, "", "Input",
                  "The keyboard's buttons that strum, such as a,b,lb");
QOR_DEFINE_STRING(mnk_tap_target, "", "Input", "The button that they press too; empty = off");
QOR_DEFINE_STRING(gamepad_tap_sources, "", "Input", "A gamepad's buttons that strum");
QOR_DEFINE_STRING(gamepad_tap_target, "", "Input", "The button that they press too; empty = off");
QOR_DEFINE_INT32(mnk_tap_window_ms, 40, "Input", "Frets pressed within this time make one strum");

constexpr std::pair<std::string_view, Button> kButtonNames[] = {
    {"a", kButtonA},
    {"b", kButtonB},
    {"x", kButtonX},
    {"y", kButtonY},
    {"lb", kButtonLeftShoulder},
    {"rb", kButtonRightShoulder},
    {"dpad_up", kButtonDpadUp},
    {"dpad_down", kButtonDpadDown},
};

std::atomic<bool (*)()> tap_gate = nullptr;

uint16_t ButtonsNamed(const std::string& list) {
  uint16_t buttons = 0;
  for (const std::string_view item : support::Split(list, ',')) {
    for (const auto& [name, button] : kButtonNames) {
      if (support::Trim(item) == name) buttons |= button;
    }
  }
  return buttons;
}

}  // namespace

void mnk::SetTapGate(bool (*gate)()) {
  tap_gate = gate;
}

uint16_t TapStrum::Apply(uint16_t buttons, bool from_keyboard,
                         std::chrono::steady_clock::time_point now) {
  // The exchange has to run before the early returns, or a held fret would count as new later.
  // With A held before and A and B now, this leaves B.
  const uint16_t pressed = buttons & ~std::exchange(previous_buttons_, buttons);
  if (now >= strum_end_) {
    const auto gate = tap_gate.load();
    if (pressed == 0 || !gate || !gate()) return buttons;
    const auto frets =
        cvar::GetFlagByName(from_keyboard ? "mnk_tap_sources" : "gamepad_tap_sources");
    if (!(pressed & ButtonsNamed(frets))) return buttons;
    // With a window of 40 ms, a second fret at 30 ms joins this strum without prolonging it; one
    // at 40 ms starts another.
    strum_end_ = now + std::chrono::milliseconds(cvar::Query<int32_t>("mnk_tap_window_ms"));
  }
  return buttons |
         ButtonsNamed(cvar::GetFlagByName(from_keyboard ? "mnk_tap_target" : "gamepad_tap_target"));
}

}  // namespace qor::input
