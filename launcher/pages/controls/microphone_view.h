// The rows for the first of the game's two microphones, with its live level.
#pragma once

#include "launcher/pages/controls/panel.h"

namespace launcher {

struct DeviceStatus {
  std::string text;
  ImU32 color;
};

DeviceStatus MicrophoneStatus(const LauncherOptions& options, const Texts& texts);

void MicrophoneView(Panel& panel);

// Both of them.
void ResetMicrophones(LauncherOptions& options);

}  // namespace launcher
