#pragma once

// Monitors and graphics cards. Call these on the main thread.

#include <compare>
#include <string>
#include <vector>

#include "platform/paths.h"

namespace platform {

inline constexpr int kDefaultDpi = 96;

// In pixels. Sizes order by width, then by height.
struct Size {
  int width = 0;
  int height = 0;
  auto operator<=>(const Size&) const = default;
};

struct MonitorInfo {
  std::string name;  // Such as its model; empty when the system has none.
  bool primary = false;
  Size size;       // Of the current display mode.
  Size work_area;  // What task bars leave free.
  int dpi = kDefaultDpi;
  std::vector<Size> modes;  // The sizes it can show in full colour, each once, largest first.
  int refresh = 60;         // Hertz.
};

// Never empty. The primary monitor comes first, as in the game's window system.
std::vector<MonitorInfo> ListMonitors();

struct MonitorRefresh {
  bool primary = false;  // False too when the monitor's information cannot be read.
  double hertz = 0;      // Exact, as the display configuration gives it; 0 when it cannot be found.
};

// In the system's order, which may put the primary monitor anywhere. May be empty.
std::vector<MonitorRefresh> ListMonitorRefreshRates();

// What the title bar and the borders add to a window's size.
Size WindowFrameSize(int dpi);

struct GpuAdapter {
  std::string name;
  std::string id;  // The PCI vendor and device, like "10DE:2782".
};

// Hardware adapters only; cards of one model are listed once.
std::vector<GpuAdapter> ListGpuAdapters();

// The file name of the system's Vulkan loader, for Library::LoadFromSystem.
inline constexpr const char* kVulkanLoader = kIsWindows ? "vulkan-1.dll" : "libvulkan.so.1";

// Whether the system's Vulkan loader can be loaded.
bool VulkanLoaderPresent();

}  // namespace platform
