// The tips that Y opens on the Controls page.
#pragma once

#include "launcher/pages/controls/device_list.h"

namespace launcher {

InfoDialog ControlsHelp(ControlsDevice device, const LauncherOptions& options, const Texts& texts);

}  // namespace launcher
