// The Controls page in a headless launcher.
#pragma once

#include <gtest/gtest.h>

#include "launcher/pages/controls/controls_page.h"
#include "tests/support/launcher/headless_launcher.h"

namespace launcher {

// SDL's virtual controllers have no serial number, and all come from one driver. In these tests a
// controller's name stands in: "#text" has the serial number "text", and this one is GameInput's.
inline constexpr const char* kGameInputPadName = "Through GameInput";

class ControlsTest : public testing::Test {
 protected:
  ControlsTest() { app.SetPage(PageId::kControls, true); }

  // From wherever the focus is, with the keyboard: to a row of the device list, into its panel, and
  // down that many rows.
  void Focus(ControlsDevice device, int row);
  void Press(std::initializer_list<SDL_Keycode> keys);
  void Wait(double seconds) { launcher.Frames(static_cast<int>(seconds * 60)); }
  LauncherOptions Saved() const {
    return LauncherOptions::Load(launcher.folder().path(), {app.options.monitors, {}});
  }
  ImGuiID RowId(ControlsDevice device);

  test::HeadlessLauncher launcher;
  App& app = launcher.app();
  ControlsPage& page = app.Add<ControlsPage>();
};

inline ControlsDevice DeviceOf(const test::VirtualGamepad& pad) {
  return {ControlsDevice::Kind::kController, pad.id()};
}

}  // namespace launcher
