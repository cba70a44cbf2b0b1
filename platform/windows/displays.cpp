/*
 * Lists monitors with their modes, scale and refresh rates, and the hardware graphics adapters.
 * Monitor facts come from two systems that are joined by the GDI device name: the monitor handles
 * give sizes, modes and DPI, while the display configuration's active paths give the monitors' own
 * names and exact refresh rates. A fact that cannot be read leaves its field at the default. DXGI
 * serves for the adapters alone.
 */
#include "platform/displays.h"

// The other Windows headers need this one first.
#include "platform/windows/win32.h"

#include <dxgi.h>
#include <shellscalingapi.h>
#include <wrl/client.h>

#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/displays_internal.h"

namespace platform {
namespace {

using Microsoft::WRL::ComPtr;

constexpr DWORD kFullColourBits = 32;

// Monitors' own names, by the name of the GDI device that feeds them.
using FriendlyNames = std::map<std::wstring, std::string>;

Size SizeOf(const RECT& rect) {
  return {rect.right - rect.left, rect.bottom - rect.top};
}

Size SizeOf(const DEVMODEW& mode) {
  return {static_cast<int>(mode.dmPelsWidth), static_cast<int>(mode.dmPelsHeight)};
}

// `Info` must be one of the DISPLAYCONFIG structures that begin with a header, and `type` must be
// the request that fills it. The header tells the system the structure's size.
template <typename Info>
std::optional<Info> QueryDevice(DISPLAYCONFIG_DEVICE_INFO_TYPE type, LUID adapter, UINT32 id) {
  Info info = {};
  info.header = {type, sizeof info, adapter, id};
  if (DisplayConfigGetDeviceInfo(&info.header) != ERROR_SUCCESS) return std::nullopt;
  return info;
}

// Empty when the configuration cannot be read.
std::vector<DISPLAYCONFIG_PATH_INFO> ActiveDisplayPaths() {
  UINT32 path_count = 0;
  UINT32 mode_count = 0;
  if (GetDisplayConfigBufferSizes(QDC_ONLY_ACTIVE_PATHS, &path_count, &mode_count) !=
      ERROR_SUCCESS) {
    return {};
  }
  // The counts are those of a moment ago. If a display is added before the query, the buffers may
  // be too small, and the query then fails and gives an empty list.
  std::vector<DISPLAYCONFIG_PATH_INFO> paths(path_count);
  std::vector<DISPLAYCONFIG_MODE_INFO> modes(mode_count);
  if (QueryDisplayConfig(QDC_ONLY_ACTIVE_PATHS, &path_count, paths.data(), &mode_count,
                         modes.data(), nullptr) != ERROR_SUCCESS) {
    return {};
  }
  // The query sets the count to the paths it really filled in, so this drops the blank ones at the
  // end.
  paths.resize(path_count);
  return paths;
}

std::optional<DISPLAYCONFIG_SOURCE_DEVICE_NAME> SourceOf(const DISPLAYCONFIG_PATH_INFO& path) {
  return QueryDevice<DISPLAYCONFIG_SOURCE_DEVICE_NAME>(DISPLAYCONFIG_DEVICE_INFO_GET_SOURCE_NAME,
                                                       path.sourceInfo.adapterId,
                                                       path.sourceInfo.id);
}

FriendlyNames ReadFriendlyNames() {
  FriendlyNames names;
  for (const DISPLAYCONFIG_PATH_INFO& path : ActiveDisplayPaths()) {
    const auto source = SourceOf(path);
    const auto target = QueryDevice<DISPLAYCONFIG_TARGET_DEVICE_NAME>(
        DISPLAYCONFIG_DEVICE_INFO_GET_TARGET_NAME, path.targetInfo.adapterId, path.targetInfo.id);
    if (source && target && target->monitorFriendlyDeviceName[0] != L'\0') {
      // When one source feeds several monitors, as with a duplicated desktop, the first name found
      // stays, since emplace does not replace.
      names.emplace(source->viewGdiDeviceName, Utf8FromWide(target->monitorFriendlyDeviceName));
    }
  }
  return names;
}

std::optional<MonitorInfo> DescribeMonitor(HMONITOR handle, const FriendlyNames& names) {
  MONITORINFOEXW info = {};
  info.cbSize = sizeof info;
  if (!GetMonitorInfoW(handle, &info)) return std::nullopt;

  MonitorInfo monitor;
  monitor.primary = (info.dwFlags & MONITORINFOF_PRIMARY) != 0;
  // The size by the monitor's rectangle is a stand-by: the current mode, when it can be read,
  // replaces it below with the pixels of the mode itself.
  monitor.size = SizeOf(info.rcMonitor);
  monitor.work_area = SizeOf(info.rcWork);
  // `szDevice` is the same GDI device name that ReadFriendlyNames uses as its key. Without a match
  // the name keeps its default.
  if (const auto name = names.find(info.szDevice); name != names.end()) monitor.name = name->second;

  DEVMODEW mode = {};
  mode.dmSize = sizeof mode;
  if (EnumDisplaySettingsW(info.szDevice, ENUM_CURRENT_SETTINGS, &mode)) {
    monitor.size = SizeOf(mode);
    // 0 and 1 stand for "the hardware's default".
    if (mode.dmDisplayFrequency > 1) monitor.refresh = static_cast<int>(mode.dmDisplayFrequency);
  }
  // Ends when the index passes the last mode. A size comes once for each refresh rate or other
  // variant it has, so `modes` can hold duplicates.
  for (DWORD i = 0; EnumDisplaySettingsW(info.szDevice, i, &mode); ++i) {
    if (mode.dmBitsPerPel == kFullColourBits) monitor.modes.push_back(SizeOf(mode));
  }

  UINT dpi_x = 0;
  UINT dpi_y = 0;
  if (SUCCEEDED(GetDpiForMonitor(handle, MDT_EFFECTIVE_DPI, &dpi_x, &dpi_y)) && dpi_x > 0) {
    monitor.dpi = static_cast<int>(dpi_x);
  }
  return monitor;
}

BOOL CALLBACK CollectMonitor(HMONITOR handle, HDC, RECT*, LPARAM list) {
  // `list` is the address of the vector in MonitorHandles, which is still alive because the
  // enumeration calls back before it returns.
  reinterpret_cast<std::vector<HMONITOR>*>(list)->push_back(handle);
  // FALSE would end the enumeration at this monitor.
  return TRUE;
}

std::vector<HMONITOR> MonitorHandles() {
  std::vector<HMONITOR> handles;
  EnumDisplayMonitors(nullptr, nullptr, CollectMonitor, reinterpret_cast<LPARAM>(&handles));
  return handles;
}

// The target refresh rate of the first active path fed by the named GDI device.
double RefreshOf(const wchar_t* device, const std::vector<DISPLAYCONFIG_PATH_INFO>& paths) {
  for (const DISPLAYCONFIG_PATH_INFO& path : paths) {
    const auto source = SourceOf(path);
    // A path whose source cannot be read is passed over like one that belongs to another device.
    if (!source || std::wstring_view(source->viewGdiDeviceName) != device) continue;
    const DISPLAYCONFIG_RATIONAL rate = path.targetInfo.refreshRate;
    // The rate is a fraction, so it keeps what whole hertz would lose: 60000 / 1001 gives about
    // 59.94. A zero denominator gives 0, for an unknown rate.
    return rate.Denominator != 0 ? static_cast<double>(rate.Numerator) / rate.Denominator : 0;
  }
  return 0;
}

}  // namespace

std::vector<MonitorRefresh> ListMonitorRefreshRates() {
  // Read once for all the monitors, so that their rates come from the same configuration.
  const std::vector<DISPLAYCONFIG_PATH_INFO> paths = ActiveDisplayPaths();
  std::vector<MonitorRefresh> monitors;
  for (const HMONITOR handle : MonitorHandles()) {
    MONITORINFOEXW info = {};
    info.cbSize = sizeof info;
    // Added before the query, so a monitor that cannot be described still has an entry, with
    // default values. EnumerateMonitors leaves such a monitor out instead.
    MonitorRefresh& monitor = monitors.emplace_back();
    if (!GetMonitorInfoW(handle, &info)) continue;
    monitor.primary = (info.dwFlags & MONITORINFOF_PRIMARY) != 0;
    monitor.hertz = RefreshOf(info.szDevice, paths);
  }
  return monitors;
}

std::vector<MonitorInfo> internal::EnumerateMonitors() {
  const std::vector<HMONITOR> handles = MonitorHandles();
  const FriendlyNames names = ReadFriendlyNames();

  std::vector<MonitorInfo> monitors;
  for (const HMONITOR handle : handles) {
    if (auto monitor = DescribeMonitor(handle, names)) monitors.push_back(std::move(*monitor));
  }
  return monitors;
}

Size internal::FallbackScreenSize() {
  return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

Size WindowFrameSize(int dpi) {
  RECT frame = {};
  // Starting from an empty rectangle, what comes back is the frame alone. If it reaches from -8,
  // -31 to 8, 8, the size is 16 by 39. The FALSE means that no menu bar is counted.
  AdjustWindowRectExForDpi(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0, dpi);
  return SizeOf(frame);
}

std::vector<internal::PciAdapter> internal::EnumerateHardwareAdapters() {
  ComPtr<IDXGIFactory1> factory;
  if (FAILED(CreateDXGIFactory1(IID_PPV_ARGS(&factory)))) return {};

  std::vector<PciAdapter> adapters;
  ComPtr<IDXGIAdapter1> adapter;
  // The call fails once `i` passes the last adapter, which ends the loop. ReleaseAndGetAddressOf
  // lets go of the previous adapter before the pointer is filled again.
  for (UINT i = 0; SUCCEEDED(factory->EnumAdapters1(i, adapter.ReleaseAndGetAddressOf())); ++i) {
    DXGI_ADAPTER_DESC1 description;
    if (FAILED(adapter->GetDesc1(&description))) continue;
    // Software renderers are left out, as they are no PCI hardware.
    if (description.Flags & DXGI_ADAPTER_FLAG_SOFTWARE) continue;
    adapters.push_back(
        {Utf8FromWide(description.Description), description.VendorId, description.DeviceId});
  }
  return adapters;
}

}  // namespace platform
