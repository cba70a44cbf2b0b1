/*
 * Checks how the launcher lists, maps and names controllers, and how GameInput is installed and
 * read. Virtual gamepads play the devices, while the fixture's replaced SDL calls derive serial
 * numbers and GameInput's mark from their names. Tests of the page press keys as a player would
 * and then read the options back from disk.
 */
#include "launcher/controls/controllers.h"

#include <SDL3/SDL_hints.h>

#include "launcher/controls/game_input.h"
#include "launcher/pages/controls/controller_view.h"
#include "tests/doubles/game_input/state.h"
#include "tests/launcher/controls/controls_fixture.h"

namespace launcher {
namespace {

using test::VirtualGamepad;

// SDL maps only its virtual gamepads by itself.
void GiveMapping(const VirtualGamepad& instrument) {
  // An instrument counts as a gamepad for SDL only once it has a mapping, and the launcher's
  // gamepad calls need that.
  SDL_SetGamepadMapping(instrument.id(), "0,Instrument,a:b0,rightx:a2,righty:a3,");
  ASSERT_TRUE(SDL_IsGamepad(instrument.id()));
}

TEST_F(ControlsTest, GameInputsTwinIsLeftOutButNeverAGuitar) {
  EXPECT_EQ(DescribeControllers(), "none");
  VirtualGamepad pad, twin({.name = kGameInputPadName}), second({.name = kGameInputPadName});
  launcher.Frames();
  // One ordinary pad accounts for one twin. The second GameInput pad has no partner left, so it is
  // a controller in its own right and stays.
  EXPECT_EQ(ListGamepadsWithoutTwins(), (std::vector{pad.id(), second.id()}));
  // A twin that is left out must not be opened either.
  EXPECT_EQ(SDL_GetGamepadFromID(twin.id()), nullptr);
  EXPECT_NE(DescribeControllers().find(", GameInput's twin: left out), 3."), std::string::npos);

  VirtualGamepad guitar({.name = kGameInputPadName, .type = SDL_JOYSTICK_TYPE_GUITAR});
  GiveMapping(guitar);
  EXPECT_FALSE(IsGameInputTwin(guitar.id()));
}

TEST_F(ControlsTest, APs3GuitarsYellowAndBlueAreSwappedOnce) {
  VirtualGamepad guitar({.vendor = 0x12BA, .product = 0x0100});
  // The second refresh meets the mapping that the first one changed. Swapping again would undo the
  // first swap.
  for (int refresh = 0; refresh < 2; ++refresh) {
    RefreshControllers();
    // SDL allocates the mapping text and leaves it to the caller to free.
    const std::unique_ptr<char, decltype(&SDL_free)> mapping(
        SDL_GetGamepadMappingForID(guitar.id()), SDL_free);
    EXPECT_NE(std::string_view(mapping.get()).find(",x:b3,y:b2,"), std::string::npos)
        << mapping.get();
  }
}

// A guitar that plays drums keeps its entry at five lanes; a drum kit needs none.
TEST_F(ControlsTest, TheKitRowKeepsTheDrumsOfAnInstrumentThatIsNoKit) {
  for (const auto& [type, five_lanes] : {std::pair{SDL_JOYSTICK_TYPE_GUITAR, "aa:bb:cc=8"},
                                         std::pair{SDL_JOYSTICK_TYPE_DRUM_KIT, ""}}) {
    // Set anew in each round, because the key presses below change it.
    app.options.gamepad_device_subtypes = "aa:bb:cc=8:1";
    // The "#" makes the fixture report the rest of the name as the serial number, which ties this
    // device to the entry above.
    VirtualGamepad instrument({.name = "#aa:bb:cc", .type = type});
    GiveMapping(instrument);
    ASSERT_EQ(PartOfController(app.options, instrument.id()), Instrument::kDrums);
    Focus(DeviceOf(instrument), 0);
    Press({SDLK_RETURN, SDLK_UP, SDLK_RETURN});
    // Choosing five lanes drops the ":1". The guitar still needs "=8" to count as drums, whereas
    // the kit is drums without an entry.
    EXPECT_EQ(Saved().gamepad_device_subtypes, five_lanes) << type;
  }
}

// Points the launcher's shared GameInput at a temporary folder that holds a package, with a double
// in place of the installer. The destructor points it at nothing again, so that no later test
// finds this folder.
class GameInputTest : public ControlsTest {
 protected:
  GameInputTest() {
    test::WriteFile(package, "package");
    TheGameInput().ProbeGameInput(folder.path(),
                                  doubles / platform::ProgramFileName("package_installer_double"));
  }
  ~GameInputTest() override { TheGameInput().ProbeGameInput({}, {}); }

  // GameInput's row comes last while it is on offer. Once installed, the row is gone and the
  // microphone's is last.
  std::string LastRowStatus() { return ListDeviceRows(app.options, app.texts).back().status.text; }

  // Goes through one installation from the page. The package is removed only after the row has
  // shown the installing state, and is written back at the end so that a test can install again.
  void Install() {
    launcher.Settle();
    RequestFocus(RowId({ControlsDevice::Kind::kGameInput}), /*show_ring=*/true);
    launcher.Settle();
    Press({SDLK_RETURN, SDLK_RIGHT, SDLK_RETURN});
    ASSERT_EQ(LastRowStatus(), "Installing GameInput…");
    std::filesystem::remove(package);
    ASSERT_TRUE(launcher.FramesUntil([] {
      // Called by hand in every round, so that the end of the installer is noticed while the
      // frames run.
      RestartControllersAfterInstaller();
      return TheGameInput().GameInputStatus() != GameInput::Status::kInstalling;
    }));
    test::WriteFile(package, "package");
  }

  const test::TempFolder folder;
  const platform::Path package = folder / "GameInputRedist.msi";
  const platform::Path library = folder / platform::LibraryFileName("gameinput");
  const platform::Path doubles = platform::ExecutableFolder();
};

TEST_F(GameInputTest, IsOfferedUntilInstalledAndThenGivesAGuitarsTilt) {
  EXPECT_EQ(LastRowStatus(), "GameInput missing · Install");
  // This first run ends without a library in the folder, which counts as a failed installation.
  Install();
  EXPECT_EQ(LastRowStatus(), "Did not install · Try again");
  EXPECT_STREQ(SDL_GetHint("SDL_JOYSTICK_GAMEINPUT_RAW"), "0");

  std::filesystem::copy_file(doubles / platform::LibraryFileName("game_input_double"), library);
  Install();
  EXPECT_EQ(ListDeviceRows(app.options, app.texts).back().title, "Microphone");
  EXPECT_STREQ(SDL_GetHint("SDL_JOYSTICK_GAMEINPUT_RAW"), "1");

  // The double's state lives inside the library. Holding it loaded here gives the test the state
  // that the launcher reads, and keeps it readable after the launcher lets go at the end.
  const auto loaded = platform::Library::Load(library);
  test::GameInputState& state = *loaded.Find<test::GameInputDoubleState>("GameInputDoubleState")();
  VirtualGamepad guitar({kGameInputPadName, 0x0E6F, 0x0248, SDL_JOYSTICK_TYPE_GUITAR});
  GiveMapping(guitar);
  Focus(DeviceOf(guitar), 1);
  Press({SDLK_RETURN});
  // Full tilt comes first, then rest, each held for a second. The saved entry lists rest before
  // full: 10:200.
  for (const uint8_t tilt : {200, 10}) {
    state.report[2] = tilt;
    Wait(1);
  }
  EXPECT_EQ(Saved().gamepad_tilt_calibration, ControllerGuidText(guitar.id()) + "=gip:10:200");

  state.report.resize(9);
  // A report of the wrong length gives no tilt rather than a wrong one.
  EXPECT_EQ(TheGameInput().ReadGameInputTilt(guitar.id()), std::nullopt);
  TheGameInput().ProbeGameInput({}, {});
  // Everything that the launcher took from GameInput must have been given back.
  EXPECT_EQ(state.references, 0);
}

}  // namespace
}  // namespace launcher
