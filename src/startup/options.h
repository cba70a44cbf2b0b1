// The launcher's options file, and the settings that follow from the player's choices.
#pragma once

#include <filesystem>
#include <functional>

#include "qor/ui/window.h"

namespace halvorn {

// The first build of the GPU plug-in that lies beside the executable, else where it should be.
std::filesystem::path FindGpuPluginDll();

// Loads the plug-in so that its flags exist, applies the file, derives the frame rate, the back end
// and the letterbox, and logs a summary. `monitor_refresh_hz` gives 0 for an unknown rate.
void LoadLauncherOptions(
    const std::filesystem::path& options_file, const std::filesystem::path& plugin_library,
    const std::function<double(int)>& monitor_refresh_hz = qor::ui::Window::QueryMonitorRefreshHz);

}  // namespace halvorn
