/*
 * Drives the launcher's controls page with keys and virtual gamepads, then compares the options it
 * saves, down to the exact text of the mappings. The usual path is to put the focus on a device's
 * row with Focus, start a capture with a press, feed it input and read the outcome through Saved.
 * Captures and notices move on as frames are drawn, so the order of presses, waits and checks
 * matters. Some tests skip the page and draw one view, or call one helper, on its own.
 */
#include "launcher/controls/controllers.h"
#include "launcher/options/device_parts.h"
#include "launcher/pages/controls/controller_view.h"
#include "launcher/pages/controls/controls_help.h"
#include "launcher/pages/controls/device_list.h"
#include "tests/launcher/controls/controls_fixture.h"

namespace launcher {
namespace {

using test::VirtualGamepad;

// What follows the # becomes the pad's key in the saved lists, as in aa:bb:cc:a=east, so two pads
// made from this model share one set of mappings.
constexpr VirtualGamepad::Model kPad{.name = "#aa:bb:cc"};
constexpr ControlsDevice kKeyboard{ControlsDevice::Kind::kKeyboard};
constexpr ControlsDevice kMicrophone{ControlsDevice::Kind::kMicrophone};
// The row numbers count from the top of a device's panel. When rows are added or moved there,
// these must follow, or Focus lands on a different control.
constexpr int kWhammyRow = 2;
constexpr int kPadGreenRow = 4;
constexpr int kKeyboardInstrumentRow = 2;
constexpr int kKeyboardGreenRow = 3;
constexpr size_t kA = static_cast<size_t>(KeyboardControl::kA);

// A virtual trigger runs over the whole range of an axis.
Sint16 RawTrigger(int value) {
  // Maps 0 to -32767 and 32767 to 32767; a half pull of 16000 becomes -767. Any value from 0 to
  // 32767 gives a result that fits Sint16.
  return static_cast<Sint16>(2 * value - 32767);
}

// Sends one edge of a key by itself, so that a modifier can stay held while other keys are
// pressed.
void SendKey(App& app, SDL_Scancode scancode, bool down) {
  SDL_Event event{};
  event.type = down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP;
  event.key.scancode = scancode;
  app.HandleEvent(event);
}

TEST_F(ControlsTest, APressOfTheCapturingPadAloneAssignsAndDoesNothingElse) {
  VirtualGamepad pad(kPad), other;
  Focus(DeviceOf(pad), kPadGreenRow);
  // South on the focused row starts the capture. Start on the second pad must neither be taken nor
  // end it; the next button of the first pad does both.
  const auto assign = [&](SDL_GamepadButton button) {
    launcher.Press(pad, SDL_GAMEPAD_BUTTON_SOUTH);
    launcher.Press(other, SDL_GAMEPAD_BUTTON_START);
    EXPECT_TRUE(page.CapturesInput());
    launcher.Press(pad, button);
    EXPECT_FALSE(page.CapturesInput());
    return Saved().gamepad_device_remap;
  };
  // The new button trades places with the old one: green takes east, and b, which loses east, gets
  // south but keeps its paddle2.
  EXPECT_EQ(assign(SDL_GAMEPAD_BUTTON_EAST), "aa:bb:cc:a=east,b=south|paddle2");
  // Giving south back restores the default mapping, which is saved as no entry at all.
  EXPECT_EQ(assign(SDL_GAMEPAD_BUTTON_SOUTH), "");
  EXPECT_EQ(assign(SDL_GAMEPAD_BUTTON_WEST), "aa:bb:cc:a=west,x=south|paddle3");
  assign(SDL_GAMEPAD_BUTTON_SOUTH);
  launcher.Press(pad, SDL_GAMEPAD_BUTTON_WEST);
  // Outside a capture, west clears the row. The entry stays with nothing after the equals sign,
  // which differs from a missing entry, the sign of the default.
  EXPECT_EQ(Saved().gamepad_device_remap, "aa:bb:cc:a=");
  assign(SDL_GAMEPAD_BUTTON_NORTH);
  // North opens the help dialog when no capture is running, so a captured press must not leak
  // through to it.
  EXPECT_FALSE(app.dialogs.info());
  EXPECT_EQ(app.request, AppRequest::kNone);
}

TEST_F(ControlsTest, AReconnectedPadGoesOnFromItsOwnMapping) {
  // Each pass plugs in a new pad with the same key and unplugs it at the end. The second pass must
  // build on the first: a goes from east to west, x gets the freed east, and b keeps south.
  for (const auto button : {SDL_GAMEPAD_BUTTON_EAST, SDL_GAMEPAD_BUTTON_WEST}) {
    VirtualGamepad pad(kPad);
    Focus(DeviceOf(pad), kPadGreenRow);
    Press({SDLK_RETURN});
    launcher.Press(pad, button);
  }
  EXPECT_EQ(Saved().gamepad_device_remap, "aa:bb:cc:a=west,b=south|paddle2,x=east|paddle3");
}

TEST_F(ControlsTest, ATriggerCountsWhenPulledFullyFromItsRest) {
  VirtualGamepad pad(kPad);
  const auto pull = [&](int value) {
    pad.SetAxis(SDL_GAMEPAD_AXIS_LEFT_TRIGGER, RawTrigger(value));
    launcher.Frames(3);
    return Saved().gamepad_device_remap;
  };
  Focus(DeviceOf(pad), kPadGreenRow);
  // The capture starts with the trigger half pulled. Even after a release to 0, a full pull is
  // then not taken; a new capture, started with the trigger at rest, is needed.
  pull(16000);
  Press({SDLK_RETURN});
  pull(0);
  EXPECT_EQ(pull(32767), "");
  pull(0);
  Press({SDLK_ESCAPE, SDLK_RETURN});
  // The two values sit on either side of the threshold, about nine tenths of a full pull.
  EXPECT_EQ(pull(29491), "");
  EXPECT_EQ(pull(29492), "aa:bb:cc:a=lt,lt=south");
}

TEST_F(ControlsTest, TheWhammyBarIsLearnedAndAFailedAttemptKeepsIt) {
  // Held in an optional so that the pad can be unplugged in the middle of a capture and plugged in
  // again.
  std::optional<VirtualGamepad> pad(std::in_place, kPad);
  // The bar must be at its resting end before the capture starts, since that position is saved
  // first in rx:-32768:32767, followed by the pushed one.
  pad->SetAxis(SDL_GAMEPAD_AXIS_RIGHTX, -32768);
  Focus(DeviceOf(*pad), kWhammyRow);
  Press({SDLK_RETURN});
  pad->SetAxis(SDL_GAMEPAD_AXIS_RIGHTX, 32767);
  Wait(0.85);
  pad->SetAxis(SDL_GAMEPAD_AXIS_RIGHTX, -32768);
  Wait(0.65);
  EXPECT_EQ(Saved().gamepad_whammy_calibration, "aa:bb:cc=rx:-32768:32767");

  Press({SDLK_RETURN});
  // With no movement of the bar the attempt runs out and fails, and the calibration learned before
  // must survive.
  Wait(10);
  EXPECT_EQ(page.state().capture.calibration.calibration_state(), Calibration::State::kFailed);
  EXPECT_EQ(Saved().gamepad_whammy_calibration, "aa:bb:cc=rx:-32768:32767");
  app.SetPage(PageId::kPlay, true);
  Wait(2.5);
  EXPECT_EQ(app.busy.DescribeBusy(), "");

  app.SetPage(PageId::kControls, true);
  Focus(DeviceOf(*pad), kWhammyRow);
  Press({SDLK_RETURN});
  EXPECT_TRUE(page.CapturesInput());
  // Unplugging the pad has to end its capture, or the page would go on holding all input for a
  // device that is gone.
  pad.reset();
  launcher.Frames(2);
  EXPECT_FALSE(page.CapturesInput());

  pad.emplace(kPad);
  Focus(DeviceOf(*pad), kWhammyRow);
  Press({SDLK_DELETE});
  EXPECT_EQ(Saved().gamepad_whammy_calibration, "");
}

TEST_F(ControlsTest, KeysBindWithTheirModifiersAndAModifierAlone) {
  Focus(kKeyboard, kKeyboardGreenRow);
  Press({SDLK_RETURN});
  // Shift goes down without coming up, so A arrives with the modifier held and both are saved as
  // one binding.
  SendKey(app, SDL_SCANCODE_LSHIFT, true);
  Press({SDLK_A});
  EXPECT_EQ(Saved().guitar_keybinds[kA], "Shift+A");

  // Right moves to the row's second binding, where Shift pressed and released alone counts as a
  // key of its own.
  Press({SDLK_RIGHT, SDLK_RETURN, SDLK_LSHIFT});
  EXPECT_EQ(Saved().guitar_keybinds[kA], "Shift+A,LShift");
  // The two waits bracket the life of the notice: still shown after 5.8 seconds, gone 0.3 seconds
  // later.
  Wait(5.8);
  EXPECT_TRUE(page.controls_notice().starts_with("Left Shift is a button now"));
  Wait(0.3);
  EXPECT_EQ(page.controls_notice(), "");

  // Escape ends the capture without binding Escape. Left then returns to the first binding, and
  // Delete removes that one alone.
  Press({SDLK_RETURN, SDLK_ESCAPE, SDLK_LEFT, SDLK_DELETE});
  EXPECT_EQ(Saved().guitar_keybinds[kA], "LShift");
}

TEST_F(ControlsTest, TheKeyboardBecomesAFourLaneKitAndKeepsItsGuitarKeys) {
  Focus(kKeyboard, kKeyboardInstrumentRow);
  EXPECT_EQ(launcher.Hints(), "Change value, Clear, Tips, Back");
  // Leaving the list with Escape must not apply the highlighted choice.
  Press({SDLK_RETURN, SDLK_DOWN, SDLK_ESCAPE});
  EXPECT_EQ(app.options.gamepad_device_subtypes, "");
  Press({SDLK_RETURN, SDLK_DOWN, SDLK_RETURN, SDLK_DOWN, SDLK_RETURN, SDLK_DOWN, SDLK_RETURN});
  const std::string file = test::ReadFile(launcher.folder() / "halvorn_options.toml");
  // The leading line break matters: without it, keybind_a would also be found inside
  // launcher_guitar_keybind_a.
  for (const char* line :
       {"\ngamepad_device_subtypes = \"keyboard=8:1\"", "\nkeybind_a = \"K\"",
        "\nkeybind_right_shoulder = \"\"", "\nlauncher_guitar_keybind_a = \"D\""}) {
    EXPECT_NE(file.find(line), std::string::npos) << line;
  }
}

TEST_F(ControlsTest, SensitivityStepsInPlaceAndWithinItsRange) {
  app.options.mnk_mouse = true;
  app.options.mnk_sensitivity = 7;
  Focus(kKeyboard, kKeyboardGreenRow + kKeyboardControlCount + 1);
  // The start value of 7 lies outside the range, so the step right is held at the upper end and
  // the two steps left count from there. A maximum of 5 with steps of 0.1 would give 5, 4.9, 4.8.
  Press({SDLK_RIGHT, SDLK_LEFT, SDLK_LEFT});
  EXPECT_FLOAT_EQ(Saved().mnk_sensitivity, 4.8f);
}

TEST_F(ControlsTest, TheMicrophoneIsChosenMeteredAndReset) {
  app.options.usb_microphones[1] = "Second";
  app.options.usb_microphone_gains = {-13, 3};
  Focus(kMicrophone, 0);
  Press({SDLK_RETURN, SDLK_RIGHT, SDLK_RETURN, SDLK_DOWN, SDLK_RETURN});
  EXPECT_TRUE(page.state().microphone.IsOpen());
  // The channel wraps round: 1, 2, then back to 0.
  for (const int channel : {1, 2, 0}) {
    Press({SDLK_RIGHT});
    EXPECT_EQ(Saved().usb_microphone_channels[0], channel);
  }
  Press({SDLK_RETURN, SDLK_DOWN, SDLK_RETURN, SDLK_RIGHT, SDLK_RETURN});
  EXPECT_EQ(Saved().usb_microphone_gains[0], -6);

  app.SetPage(PageId::kPlay, true);
  launcher.Frames();
  EXPECT_FALSE(page.state().microphone.IsOpen());

  app.SetPage(PageId::kControls, true);
  Focus(kMicrophone, 0);
  Press({SDLK_UP, SDLK_RETURN});
  EXPECT_EQ(Saved().usb_microphones, LauncherOptions().usb_microphones);
  EXPECT_EQ(Saved().usb_microphone_gains, LauncherOptions().usb_microphone_gains);
}

TEST_F(ControlsTest, EnterWorksWhileTheFocusRingIsHidden) {
  launcher.Settle();
  RequestFocus(RowId(kKeyboard), /*show_ring=*/false);
  launcher.Settle();
  // Were the ring visible, the test would pass without touching the case it is for.
  ASSERT_FALSE(ImGui::GetIO().NavVisible);
  const bool was_on = app.options.mnk_mode;
  for (int press = 0; press < 2; ++press) {  // Into the panel, then its first switch.
    Press({SDLK_RETURN});
    launcher.Settle();
  }
  EXPECT_EQ(Saved().mnk_mode, !was_on);
}

TEST_F(ControlsTest, AGamepadAloneFindsItsWay) {
  VirtualGamepad pad(kPad);
  launcher.Settle();
  const ImGuiID device_row = RowId(DeviceOf(pad));
  // Both left on the D-pad and east must lead from the panel back to the row of the device.
  for (const auto way_back : {SDL_GAMEPAD_BUTTON_DPAD_LEFT, SDL_GAMEPAD_BUTTON_EAST}) {
    launcher.Press(pad, SDL_GAMEPAD_BUTTON_DPAD_RIGHT);
    EXPECT_NE(ImGui::GetFocusID(), device_row);
    launcher.Press(pad, way_back);
    EXPECT_EQ(ImGui::GetFocusID(), device_row);
  }
  launcher.Press(pad, SDL_GAMEPAD_BUTTON_NORTH);
  EXPECT_EQ(app.dialogs.info().value().title, "Play with a controller");
}

TEST_F(ControlsTest, ASerialThatWouldBreakTheListsGivesWayToTheGuid) {
  // The key would hold a quote and a comma. A comma parts the entries of a saved list, so the
  // GUID's text is used as the key instead.
  VirtualGamepad pad({.name = "#a\",b"});
  Focus(DeviceOf(pad), 0);
  Press({SDLK_RETURN, SDLK_DOWN, SDLK_RETURN});
  EXPECT_EQ(Saved().gamepad_device_subtypes, ControllerGuidText(pad.id()) + "=8");
}

// By SDL's name, not by the type that the row falls back to; a guitar never sings.
TEST_F(ControlsTest, TheSingersLineNamesEachPadAsSdlDoes) {
  const VirtualGamepad named({.name = "#singer"});
  const VirtualGamepad unnamed({.name = ""});
  const VirtualGamepad guitar({.name = "#guitar", .type = SDL_JOYSTICK_TYPE_GUITAR});
  std::string& parts = app.options.gamepad_device_subtypes;
  for (const std::string& key : {std::string("singer"), ControllerGuidText(unnamed.id()),
                                 std::string("guitar"), std::string(kKeyboardDevice)}) {
    parts = SetDeviceSubtype(parts, key, Instrument::kVocals, /*four_lanes=*/false);
  }
  app.options.mnk_mode = true;
  const auto rows = ListDeviceRows(app.options, app.texts);
  EXPECT_EQ(SingersLine(rows, app.options, app.texts),
            "Singing: #singer, Controller, Keyboard and mouse");
  app.options.mnk_mode = false;
  // This reference points into app.options, so clearing it changes what SingersLine reads,
  // although the rows were listed earlier.
  parts.clear();
  EXPECT_EQ(SingersLine(rows, app.options, app.texts), app.texts[Text::kNobodySings]);
}

TEST_F(ControlsTest, OpeningAChoiceListEndsACapture) {
  VirtualGamepad pad(kPad);
  ControlsState state{Capture(app.options, [](std::string_view) {})};
  ImGuiID instrument_row = 0;
  const auto draw = [&](bool press) {
    // The panel is rebuilt in each frame; what must last from one frame to the next lives in
    // state.
    Panel panel(app, state, {}, /*width=*/800);
    ControllerMappingView(panel, pad.id());
    instrument_row = panel.controls_row_ids[0].main;
    if (press) ImGui::ActivateItemByID(instrument_row);
  };
  launcher.DrawAlone([&] { draw(false); });
  state.capture.Toggle(PadSlot::kA, pad.id());
  ASSERT_TRUE(state.capture.IsActive());
  // ImGui acts on ActivateItemByID in a later frame, so the request is made once and further
  // frames are drawn to let it take effect.
  for (int frame = 0; frame < 3; ++frame) launcher.DrawAlone([&] { draw(frame == 0); });
  EXPECT_EQ(state.choice_list.owner(), instrument_row);
  EXPECT_FALSE(state.capture.IsActive());
}

TEST(ControlsHelpTest, ATitleInCapitalsShowsCapitalised) {
  // Recasing needs at least two letters and no small ones: X and McGUITAR stay as they are.
  for (const auto& [title, shown] : std::initializer_list<std::pair<const char*, const char*>>{
           {"GUITAR", "Guitar"},
           {"DRUM KIT", "Drum kit"},
           {"Guitar", "Guitar"},
           {"McGUITAR", "McGUITAR"},
           {"X", "X"},
           {"", ""},
       }) {
    EXPECT_EQ(RecaseTitle(title), shown) << title;
  }
}

TEST_F(ControlsTest, ASongActionTakesAStick) {
  VirtualGamepad pad(kPad);
  ControlsState state{Capture(app.options, [](std::string_view) {})};
  const auto draw = [&] {
    Panel panel(app, state, {}, /*width=*/800);
    SongActionsView(panel, pad.id());
    ImGui::ActivateItemByID(panel.controls_row_ids[0].alternative);
  };
  for (int frame = 0; frame < 2; ++frame) launcher.DrawAlone(draw);
  SDL_Event push{};
  push.gaxis.type = SDL_EVENT_GAMEPAD_AXIS_MOTION;
  push.gaxis.which = pad.id();
  push.gaxis.axis = SDL_GAMEPAD_AXIS_LEFTY;
  // Far enough to count as a push. It is saved as the whole stick, lstick, and not as the Y axis
  // or its direction.
  push.gaxis.value = -29492;
  EXPECT_TRUE(state.capture.HandleEvent(push));
  EXPECT_EQ(app.options.gamepad_action_mapping, "aa:bb:cc:green=lt|lstick,whammy=rstick");
}

}  // namespace
}  // namespace launcher
