// The left half of the Controls page: everything that can be played with.
#pragma once

#include <span>

#include "launcher/pages/controls/microphone_view.h"

namespace launcher {

struct ControlsDevice {
  enum class Kind { kController, kKeyboard, kMicrophone, kGameInput };

  Kind kind = Kind::kController;
  SDL_JoystickID id = 0;  // Of a controller.
  bool operator==(const ControlsDevice&) const = default;
};

struct DeviceRow {
  ControlsDevice device;
  IconId icon;
  std::string title;
  DeviceStatus status;
};

// The controllers, the keyboard, the microphone, and GameInput if it can be installed.
std::vector<DeviceRow> ListDeviceRows(const LauncherOptions& options, const Texts& texts);

// The chosen device while it is connected; else a guitar, a drum kit, any pad or the keyboard.
const DeviceRow& ShownDeviceRow(std::span<const DeviceRow> rows, ControlsDevice chosen);

ImGuiID DeviceRowId(ControlsDevice device);

// Returns the row that was pressed, if any.
const DeviceRow* DrawDeviceRows(ImVec2 top_left, std::span<const DeviceRow> rows,
                                ControlsDevice shown, const Texts& texts);

// Names those whose instrument is Vocals.
std::string SingersLine(std::span<const DeviceRow> rows, const LauncherOptions& options,
                        const Texts& texts);

}  // namespace launcher
