// The launcher's options file, and the settings that follow from the player's choices.
#pragma once

#include <filesystem>
#include <functional>
#include <vector>

#include "platform/displays.h"

namespace halvorn {

// The first build of the GPU plug-in that lies beside the executable, else where it should be.
std::filesystem::path FindGpuPluginDll();

// In hertz, of the display that the `monitor` flag numbers from 1 with the primary one first; 0, a
// negative or too large a number is the primary one. 0 when the rate cannot be found.
double QueryMonitorRefreshHz(int monitor);
// The same choice among monitors in the system's order.
double RefreshOfMonitor(std::vector<platform::MonitorRefresh> monitors, int monitor);

// Loads the plug-in so that its flags exist, applies the file, derives the frame rate, the back end
// and the letterbox, and logs a summary. `monitor_refresh_hz` gives 0 for an unknown rate.
void LoadLauncherOptions(
    const std::filesystem::path& options_file, const std::filesystem::path& plugin_library,
    const std::function<double(int)>& monitor_refresh_hz = QueryMonitorRefreshHz);

}  // namespace halvorn
