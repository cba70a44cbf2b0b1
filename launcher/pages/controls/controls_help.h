// The tips that Y opens on the Controls page.
#pragma once

#include "launcher/pages/controls/device_list.h"

#include <string>
#include <string_view>

namespace launcher {

// A title in capitals shows capitalised: "GUITAR" as "Guitar". Others stay as they are.
std::string RecaseTitle(std::string_view title);

InfoDialog ControlsHelp(ControlsDevice device, const LauncherOptions& options, const Texts& texts);

}  // namespace launcher
