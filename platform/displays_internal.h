#pragma once

// What the back ends of displays.h report, before it is put in order.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/displays.h"

namespace platform::internal {

// In the system's order; a monitor's modes may repeat.
std::vector<MonitorInfo> EnumerateMonitors();

// The size to assume when no monitor is reported.
Size FallbackScreenSize();

struct PciAdapter {
  std::string name;
  uint32_t vendor;
  uint32_t device;
};

std::vector<PciAdapter> EnumerateHardwareAdapters();

}  // namespace platform::internal
