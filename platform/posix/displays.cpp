/*
 * Describes the displays through SDL and the graphics cards through the kernel's files. Both
 * monitor queries start SDL's video subsystem themselves and quit it at the end; SDL counts the
 * starts, so this leaves a caller's own use of it running. When it cannot start, they return an
 * empty list. Cards are found in /sys/class/drm, where small text files hold the vendor and device
 * numbers from which a name is made.
 */
#include "platform/displays.h"

#include <SDL3/SDL_init.h>
#include <SDL3/SDL_video.h>
#include <fmt/core.h>

#include <cmath>
#include <cstdlib>

#include "platform/displays_internal.h"
#include "platform/files.h"

namespace platform {
namespace {

// The window manager draws the frame, and does not say how large before there is a window.
constexpr Size kTypicalFrame = {2, 38};

MonitorInfo DescribeDisplay(SDL_DisplayID display) {
  MonitorInfo monitor;
  monitor.primary = display == SDL_GetPrimaryDisplay();
  if (const char* name = SDL_GetDisplayName(display)) monitor.name = name;

  if (const SDL_DisplayMode* mode = SDL_GetDesktopDisplayMode(display)) {
    monitor.size = {mode->w, mode->h};
    // SDL gives 0 for an unknown rate, which leaves the field as it was. Rounding turns 59.94 into
    // 60.
    if (mode->refresh_rate > 1) monitor.refresh = static_cast<int>(std::lround(mode->refresh_rate));
  }
  SDL_Rect usable;
  // Without usable bounds the whole desktop mode stands in for the work area.
  monitor.work_area =
      SDL_GetDisplayUsableBounds(display, &usable) ? Size{usable.w, usable.h} : monitor.size;
  if (const float scale = SDL_GetDisplayContentScale(display); scale > 0) {
    monitor.dpi = static_cast<int>(std::lround(scale * kDefaultDpi));
  }

  int count = 0;
  SDL_DisplayMode** modes = SDL_GetFullscreenDisplayModes(display, &count);
  // A size comes back once for each refresh rate it supports, so the list may repeat it. On
  // failure the count is 0 and the null list is not read.
  for (int i = 0; i < count; ++i) monitor.modes.push_back({modes[i]->w, modes[i]->h});
  // The pointers and the modes share one allocation, so a single free releases both.
  SDL_free(modes);
  return monitor;
}

// 0 when the device is not on the PCI bus.
uint32_t ReadPciId(const Path& file) {
  // Base 16 accepts the 0x prefix and stops at the line end: "0x10de\n" reads as 0x10DE.
  return std::strtoul(ReadFileText(file).value_or("").c_str(), nullptr, 16);
}

// The kernel knows a card's numbers but not its model's name.
std::string AdapterName(uint32_t vendor, uint32_t device) {
  constexpr std::pair<uint32_t, const char*> kVendors[] = {
      {0x1002, "AMD"}, {0x10DE, "NVIDIA"}, {0x8086, "Intel"}};
  for (const auto& [id, name] : kVendors) {
    if (id == vendor) return fmt::format("{} GPU {:04X}", name, device);
  }
  // An unlisted vendor shows both numbers, padded to four digits: 0x1234 and 0x1 give "GPU
  // 1234:0001".
  return fmt::format("GPU {:04X}:{:04X}", vendor, device);
}

}  // namespace

std::vector<MonitorInfo> internal::EnumerateMonitors() {
  if (!SDL_InitSubSystem(SDL_INIT_VIDEO)) return {};
  std::vector<MonitorInfo> monitors;
  int count = 0;
  SDL_DisplayID* displays = SDL_GetDisplays(&count);
  for (int i = 0; i < count; ++i) monitors.push_back(DescribeDisplay(displays[i]));
  SDL_free(displays);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return monitors;
}

std::vector<MonitorRefresh> ListMonitorRefreshRates() {
  if (!SDL_InitSubSystem(SDL_INIT_VIDEO)) return {};
  const SDL_DisplayID primary = SDL_GetPrimaryDisplay();
  std::vector<MonitorRefresh> monitors;
  int count = 0;
  SDL_DisplayID* displays = SDL_GetDisplays(&count);
  for (int i = 0; i < count; ++i) {
    const SDL_DisplayMode* mode = SDL_GetCurrentDisplayMode(displays[i]);
    // The fraction is exact where a rounded rate is not: 60000 / 1001 gives about 59.94. A missing
    // mode or a zero denominator is reported as 0.
    const bool known = mode && mode->refresh_rate_denominator != 0;
    monitors.push_back(
        {.primary = displays[i] == primary,
         .hertz = known ? static_cast<double>(mode->refresh_rate_numerator) /
                              mode->refresh_rate_denominator
                        : 0});
  }
  SDL_free(displays);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return monitors;
}

Size internal::FallbackScreenSize() {
  return {1920, 1080};
}

Size WindowFrameSize(int dpi) {
  // Multiplying before the integer division keeps the precision: twice kDefaultDpi gives {4, 76}.
  return {kTypicalFrame.width * dpi / kDefaultDpi, kTypicalFrame.height * dpi / kDefaultDpi};
}

std::vector<internal::PciAdapter> internal::EnumerateHardwareAdapters() {
  const Path drm = "/sys/class/drm";
  std::vector<PciAdapter> adapters;
  for (const FolderEntry& entry : ListFolder(drm).value_or({})) {
    // The folder also lists card nodes and their connectors; a card has one render node, so it is
    // counted once.
    if (!entry.name.native().starts_with("renderD")) continue;
    const uint32_t vendor = ReadPciId(drm / entry.name / "device/vendor");
    const uint32_t device = ReadPciId(drm / entry.name / "device/device");
    if (vendor != 0) adapters.push_back({AdapterName(vendor, device), vendor, device});
  }
  return adapters;
}

}  // namespace platform
