/*
 * Checks the text formats in which the controls are saved, the labels that a player sees for them,
 * and the calculations behind calibration and the microphone's meter. Most tests pass short
 * strings or made-up readings to plain functions, with odd spacing, case and broken entries mixed
 * in. The last one records through SDL's disk audio driver.
 */
#include <SDL3/SDL_hints.h>
#include <SDL3/SDL_init.h>
#include <gtest/gtest.h>

#include <cmath>

#include "launcher/controls/action_mapping.h"
#include "launcher/controls/calibration.h"
#include "launcher/controls/device_settings_text.h"
#include "launcher/controls/microphone.h"
#include "launcher/controls/pad_labels.h"
#include "launcher/pages/controls/input_labels.h"
#include "launcher/pages/controls/keyboard_view.h"
#include "platform/files.h"
#include "tests/support/files.h"
#include "tests/support/wait.h"

namespace launcher {
namespace {

// The pad's type and its serial number, the two keys under which its bindings are looked up.
const PadIdentity kPad{"ps4", "aa:bb"};

TEST(PadBindings, ThePadTypeWinsOverAllPadsAndTheDeviceOverBoth) {
  LauncherOptions options;
  // Only the first two sections count: the unknown "bogus" is skipped, and so is the section
  // without a type.
  options.gamepad_remap = "PS4: a = north|bogus ;; *:a=east,B=west;:x=lt";
  // Only the middle entry is this pad's: serial numbers must match whole, though in any case. Its
  // empty value leaves Y without a button.
  options.gamepad_device_remap = "aa:x=rt; AA:BB:y= ;aa:bb:cc:a=lt";
  const PadMasks masks = ReadPadMasks(options, kPad);
  // Each mask has bit 1 << button. A is north, 1 << 3 = 8, from the pad's type. B is west, 1 << 2
  // = 4, from the entry for all pads. X keeps its default, west and a paddle, bit 18.
  EXPECT_EQ(std::vector(masks.begin(), masks.begin() + 4),
            (std::vector<ControlMask>{8, 4, 4 | 1 << 18, 0}));
  // Another type of pad sees only the entry for all pads: east, 1 << 1 = 2.
  EXPECT_EQ(ParseRemap(options.gamepad_remap, "xbox360")[0], 2u);

  options.gamepad_tilt_calibration = "AA:bb=ry:0:9, other=ry:0:9";
  ResetPad(options, kPad);
  // The pad's own Y entry is gone. Its A now has east, the value for all pads, which must be
  // written out because its type still says north. Entries of other devices stay.
  EXPECT_EQ(options.gamepad_device_remap, "aa:x=rt;aa:bb:cc:a=lt;aa:bb:a=east");
  EXPECT_EQ(options.gamepad_tilt_calibration, "other=ry:0:9");
}

TEST(PadBindings, APaddleGivenAwayLeavesItsOldFret) {
  LauncherOptions options;
  EXPECT_TRUE(AssignPadButton(options, kPad, PadSlot::kX, SDL_GAMEPAD_BUTTON_LEFT_PADDLE2));
  // The paddle was one of A's defaults. Giving it to X makes A's remaining button explicit;
  // otherwise the default would bring the paddle back and one press would play two frets.
  EXPECT_EQ(options.gamepad_device_remap, "aa:bb:a=south,x=paddle4");
  // Nothing changes the second time, and the result says so.
  EXPECT_FALSE(AssignPadButton(options, kPad, PadSlot::kX, SDL_GAMEPAD_BUTTON_LEFT_PADDLE2));
}

TEST(ActionMapping, AControlLeavesEveryPlaceThatItOverlaps) {
  // Place 1 of the first action gets "dpup" beside "lt". The star action had it too and is written
  // out with what it keeps, "back". The other device's section is untouched.
  const std::string mapping = AssignAction("other:red=", "K", {0, 1}, "dpup");
  // The unknown "x" does not use up a place, and "rb" is dropped since the two places are full by
  // then.
  EXPECT_EQ(mapping, "other:red=;K:green=lt|dpup,star=back");
  EXPECT_EQ(ReadSongActions("K:OPEN=x|North|lstick|rb", "k")[5],
            (SongActions::value_type{"North", "lstick"}));
}

TEST(AnalogAssignment, TheLastValidEntryCounts) {
  // The last three are passed over: one has equal rest and full values and so no range, one names
  // an unknown channel and one lacks a number.
  const auto found =
      AnalogAssignment::Find("k=lx:0:1, K = gip:-2:200,k=rx:5:5,k=zz:0:1,k=rx:1", "k");
  EXPECT_EQ(found.value().ToText(), "gip:-2:200");
}

TEST(Calibration, PicksTheUsualChannelAmongThoseThatHeldStill) {
  struct Case {
    AnalogKind kind;
    std::vector<std::pair<AnalogChannel, int>> moved;
    double held;
    const char* expected;
  };
  // The whammy prefers rx even when lx moved further, but 26000 is too little for it and 0.7 s too
  // short a hold. The tilt prefers ry over ly and ay, and takes ay when it alone moved; 5000 is
  // enough there.
  const Case cases[] = {
      {AnalogKind::kWhammy, {{kLx, 32767}, {kRx, 27000}}, 0.9, "rx:0:27000"},
      {AnalogKind::kWhammy, {{kRx, 26000}}, 0.9, ""},
      {AnalogKind::kWhammy, {{kRx, 32767}}, 0.7, ""},
      {AnalogKind::kTilt, {{kLy, -30000}, {kRy, -10000}, {kAy, 19000}}, 0.9, "ry:0:-10000"},
      {AnalogKind::kTilt, {{kAy, 5000}}, 0.9, "ay:0:5000"},
  };
  for (const Case& test : cases) {
    const AnalogReadings rest{.controller_open = true};
    AnalogReadings full = rest;
    for (const auto& [channel, value] : test.moved) full.values[channel] = value;
    Calibration calibration;
    calibration.Start(1, test.kind, rest, 0);
    for (const double time : {0.0, test.held}) calibration.Update(full, "k", time);
    // The control must also come back to rest and stay there: the result is read 0.7 s after the
    // return, and not from this first update.
    calibration.Update(rest, "k", 1);
    const auto result = calibration.Update(rest, "k", 1.7);
    EXPECT_EQ(result ? result->ToText() : "", test.expected);
  }
}

TEST(KeyStrings, NamesFollowScancodesAndEmptiedSlotsCloseUp) {
  EXPECT_EQ(KeyNameTable().size(), 105u);
  for (const auto& [scancode, name] : std::map<int, std::string>{{40, "Return"},
                                                                 {49, "Backslash"},
                                                                 {57, "CapsLock"},
                                                                 {78, "PageDown"},
                                                                 {88, "NumpadEnter"},
                                                                 {115, "F24"}}) {
    EXPECT_EQ(KeyNameTable().at(static_cast<SDL_Scancode>(scancode)), name);
  }
  // Emptying slot 0 moves B and C up, and the spaces go. Filling slot 1 of an empty list puts the
  // key first, so no gap is saved.
  EXPECT_EQ(SetKeySlot("A, B ,C", 0, ""), "B,C");
  EXPECT_EQ(SetKeySlot("", 1, "F"), "F");
}

TEST(ControlLabels, KeysAndButtonsReadAsThePlayerKnowsThem) {
  for (const auto& [entry, text] :
       std::map<std::string, std::string>{{"Control+Alt+F13", "Ctrl + Alt + F13"},
                                          {"RAlt", "Right Alt"},
                                          {"Shift+Up", "Shift + "},
                                          {"shift+A", "shift+A"},
                                          {"LShift+A", "LShift+A"},
                                          {"NumpadEnter", "Num Enter"},
                                          {"NumpadStar", "Num *"},
                                          {"Backtick", "`"},
                                          {"LMB", "Left click"}}) {
    EXPECT_EQ(KeyDisplayText(entry, Texts()).text, text);
  }
  // The same south button is a cross on one pad and "B" on another, so a label needs the type of
  // pad as well as the button.
  const ControlLabel cross = MakeControlLabel(SDL_GAMEPAD_BUTTON_SOUTH, SDL_GAMEPAD_TYPE_PS4);
  EXPECT_EQ(cross.icon, IconId::kPadCross);
  EXPECT_EQ(cross.color, IM_COL32(0x7C, 0xB2, 0xE8, 0xFF));
  EXPECT_EQ(MakeControlLabel(SDL_GAMEPAD_BUTTON_SOUTH, SDL_GAMEPAD_TYPE_NINTENDO_SWITCH_PRO).text,
            "B");
  EXPECT_EQ(FindPadLabel(DrumPadLabels(Language::kGerman, true), KeyboardControl::kY)->label,
            "Gelbes Pad");
}

TEST(KeyWarnings, NameWhatAKeyAlsoMeansToTheGame) {
  LauncherOptions options;
  // The modifier does not hide the key: Shift+F3 still counts as F3 in the warnings below.
  options.guitar_keybinds[static_cast<size_t>(KeyboardControl::kA)] = "Shift+F3,Backtick";
  EXPECT_EQ(ControlsOnDebugKeys(options, Texts()), "");
  EXPECT_EQ(NoticeForBoundKey("F3", options, Texts()), "");
  EXPECT_EQ(NoticeForBoundKey("RCtrl", options, Texts()), "");
  options.mnk_mode = options.debug_hotkeys = true;
  EXPECT_EQ(ControlsOnDebugKeys(options, Texts()), "F3 (Green fret), ` (Green fret)");
  EXPECT_TRUE(NoticeForBoundKey("Alt+F3", options, Texts()).starts_with("F3 is a debug key"));
}

TEST(MicrophoneLevel, FollowsChannelAndGain) {
  // Stereo frames, left then right. The peak is taken by size, so the negative sample counts:
  // 16423 / 32768 is about half, or -6 dB.
  const int16_t left_at_minus_6_db[] = {100, 0, -16423, 0};
  const auto lit = [&](int channel, int gain) {
    return MeterFraction(LevelDecibels(PeakLevel(left_at_minus_6_db, 2, channel, gain)));
  };
  // The meter spans 60 dB: -6 - 12 = -18 dB, and (60 - 18) / 60 = 0.7. Channel 0 mixes both sides,
  // and the silent right one halves the level: -24 dB gives 0.6.
  EXPECT_NEAR(lit(1, -12), 0.7, 0.001);
  EXPECT_NEAR(lit(0, -12), 0.6, 0.001);
  // A channel that the device does not have reads as silence, and a level above full scale stops
  // at 1.
  EXPECT_EQ(lit(8, 0), 0);
  EXPECT_EQ(lit(1, 20), 1);
}

TEST(MicrophoneLevel, IsReadFromTheRecordingDevice) {
  std::vector<int16_t> tone(48000);
  // The same peak as in the test above, so the meter should again show 0.7 at a gain of -12 dB.
  for (size_t i = 0; i < tone.size(); ++i)
    tone[i] = static_cast<int16_t>(16423 * std::sin(i / 50.));
  const test::TempFolder folder;
  test::WriteFile(folder / "tone", std::string_view(reinterpret_cast<const char*>(tone.data()),
                                                    tone.size() * sizeof(int16_t)));
  SDL_SetHint(SDL_HINT_AUDIO_DISK_INPUT_FILE, platform::Utf8FromPath(folder / "tone").c_str());
  // Both hints must be set before SDL opens its audio. The override priority also beats a driver
  // named in the environment.
  SDL_SetHintWithPriority(SDL_HINT_AUDIO_DRIVER, "disk", SDL_HINT_OVERRIDE);

  MicrophoneMeter meter;
  // The recording arrives in the background, so the meter is updated until the level gets there.
  EXPECT_TRUE(test::Eventually([&] {
    meter.UpdateMicrophoneMeter("default", /*channel=*/1, /*gain_db=*/-12, /*now=*/0);
    return std::abs(MeterFraction(LevelDecibels(meter.mic_level())) - 0.7) < 0.005;
  })) << meter.mic_level();
  meter.StopMicrophoneMeter();
  // Shuts SDL down after the meter has stopped, so that the disk driver does not stay in use.
  SDL_Quit();
}

}  // namespace
}  // namespace launcher
