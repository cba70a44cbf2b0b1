#include "platform/displays.h"

#include <fmt/core.h>

#include <algorithm>
#include <functional>

#include "platform/displays_internal.h"
#include "platform/library.h"

namespace platform {

std::vector<MonitorInfo> ListMonitors() {
  std::vector<MonitorInfo> monitors = internal::EnumerateMonitors();
  for (MonitorInfo& monitor : monitors) {
    std::ranges::sort(monitor.modes, std::greater());
    monitor.modes.erase(std::ranges::unique(monitor.modes).begin(), monitor.modes.end());
  }
  std::ranges::stable_partition(monitors, &MonitorInfo::primary);

  if (monitors.empty()) {
    MonitorInfo& screen = monitors.emplace_back();
    screen.primary = true;
    screen.size = screen.work_area = internal::FallbackScreenSize();
  }
  return monitors;
}

std::vector<GpuAdapter> ListGpuAdapters() {
  std::vector<GpuAdapter> adapters;
  for (const internal::PciAdapter& found : internal::EnumerateHardwareAdapters()) {
    const std::string id = fmt::format("{:04X}:{:04X}", found.vendor, found.device);
    if (std::ranges::count(adapters, id, &GpuAdapter::id) == 0)
      adapters.push_back({found.name, id});
  }
  return adapters;
}

bool VulkanLoaderPresent() {
  return static_cast<bool>(Library::LoadFromSystem(kVulkanLoader));
}

}  // namespace platform
