// Whether the game's pipelines must be prepared before it starts: the stamp that the game's
// preparation wrote, compared with the files and the GPUs as they are now. For the UI thread.
#pragma once

#include <string>
#include <vector>

#include "platform/paths.h"

namespace launcher {

// The game's pipeline files: `game folder`/userdata/cache/kestrane, or the fallback folder.
platform::Path PipelinesFolder(const platform::Path& game_folder);
// The list that ships beside the game program.
platform::Path PipelineListPath(const platform::Path& game_folder);

// True when the pipelines must be prepared first; the reason is logged.
bool PipelinesStampCheck(const platform::Path& game_folder);
// The same against a given list of device identities.
bool PipelinesStampCheck(const platform::Path& game_folder,
                         const std::vector<std::string>& device_identities);

// The identity of every Vulkan device of this machine, as the stamp writes it. Probed once per
// run; empty without Vulkan.
const std::vector<std::string>& VulkanDeviceIdentities();
// The probe itself, with the machine's implicit layers kept out.
std::vector<std::string> ProbeVulkanDevices();

}  // namespace launcher
