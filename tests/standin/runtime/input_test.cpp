/*
 * Checks two translations of player input: keys into pad buttons and stick positions, and fret
 * presses into an added strum. The flags that configure each are set before the object that uses
 * them is built.
 */
#include <gtest/gtest.h>

#include "qor/input/input_system.h"
#include "standin/runtime/input/keyboard_pad.h"
#include "standin/runtime/input/tap_strum.h"
#include "tests/support/runtime/scoped_flag.h"

namespace qor::input {
namespace {

using namespace std::chrono_literals;

TEST(KeyboardPad, AlternativesAndChordsPressTheirControls) {
  const test::ScopedFlag a("keybind_a", "Numpad4, Backtick");
  const test::ScopedFlag up("keybind_lstick_up", "Shift+Up");
  KeyboardPad pad;
  const auto press = [&](const char* key, bool down) {
    return pad.SetKey(ui::ParseKeyName(key), down);
  };

  EXPECT_TRUE(press("Numpad4", true));
  press("Backtick", true);
  press("Numpad4", false);
  EXPECT_EQ(pad.state().buttons, kButtonA);
  EXPECT_FALSE(press("Up", true));
  EXPECT_EQ(pad.state().thumb_ly, 0);
  // The right shift key counts as Shift, and it completes the chord although Up went down first.
  press("RShift", true);
  EXPECT_EQ(pad.state().thumb_ly, 32767);
}

TEST(TapStrum, FretsPressedTogetherMakeOneStrumAndOnlyThroughTheGate) {
  const test::ScopedFlag frets("mnk_tap_sources", "a,b");
  const test::ScopedFlag strum("mnk_tap_target", "dpad_down");
  static bool gate_open;
  mnk::SetTapGate([] { return gate_open; });
  // The time is passed in, so no step has to sleep. The strum begins at 20 ms; B joins at 50 ms
  // without starting it again, so it is over at 60 ms. Start is not among the sources and adds
  // nothing.
  const struct {
    std::chrono::milliseconds time;
    bool gate;
    uint16_t buttons;
    bool strums;
  } kSteps[] = {
      {0ms, false, kButtonA, false},
      {10ms, true, 0, false},
      {20ms, true, kButtonA, true},
      {50ms, true, kButtonA | kButtonB, true},
      {60ms, true, kButtonA | kButtonB, false},
      {70ms, true, kButtonStart, false},
  };
  TapStrum tap;
  const auto start = std::chrono::steady_clock::now();
  for (const auto& step : kSteps) {
    gate_open = step.gate;
    EXPECT_EQ(tap.Apply(step.buttons, true, start + step.time),
              step.buttons | (step.strums ? kButtonDpadDown : 0))
        << step.time.count();
  }
}

}  // namespace
}  // namespace qor::input
