/*
 * Measures a Win32 window and makes a Vulkan surface for it, with window and Vulkan handles passed
 * in as opaque pointers and cast back here. ClientSize is the base: CoversMonitor measures with
 * it, and CreateVulkanSurface calls it to learn whether the window still exists. Failures come
 * back as nullopt or a null pointer.
 */
#include "platform/native_window.h"

#include "platform/windows/win32.h"

// These need <windows.h> and Vulkan's declarations before them.
#include <vulkan/vulkan_core.h>
#include <vulkan/vulkan_win32.h>

namespace platform {

std::optional<Size> ClientSize(NativeWindow window) {
  RECT area;
  if (!GetClientRect(static_cast<HWND>(window), &area)) return std::nullopt;
  // A client rectangle starts at (0, 0), so its right and bottom are the width and height.
  return Size{area.right, area.bottom};
}

std::optional<bool> CoversMonitor(NativeWindow window) {
  const auto handle = static_cast<HWND>(window);
  const std::optional<Size> size = ClientSize(window);
  POINT corner{};
  MONITORINFO monitor = {.cbSize = sizeof monitor};
  if (!size || !ClientToScreen(handle, &corner) ||
      !GetMonitorInfoW(MonitorFromWindow(handle, MONITOR_DEFAULTTONEAREST), &monitor)) {
    return std::nullopt;
  }
  const RECT& area = monitor.rcMonitor;
  // For a monitor spanning x 1920 to 3840, a client area at x 1920 and 1920 wide covers it, as
  // 1920 + 1920 >= 3840.
  return corner.x <= area.left && corner.x + size->width >= area.right && corner.y <= area.top &&
         corner.y + size->height >= area.bottom;
}

const char* VulkanSurfaceExtension() {
  return VK_KHR_WIN32_SURFACE_EXTENSION_NAME;
}

void* CreateVulkanSurface(void (*get_instance_proc_addr)(), void* instance, NativeWindow window) {
  const auto find = reinterpret_cast<PFN_vkGetInstanceProcAddr>(get_instance_proc_addr);
  const auto handle = static_cast<VkInstance>(instance);
  const auto create =
      reinterpret_cast<PFN_vkCreateWin32SurfaceKHR>(find(handle, "vkCreateWin32SurfaceKHR"));
  // The lookup gives null when the instance was made without the surface extension.
  if (!create || !ClientSize(window)) return nullptr;

  const VkWin32SurfaceCreateInfoKHR info = {
      .sType = VK_STRUCTURE_TYPE_WIN32_SURFACE_CREATE_INFO_KHR,
      .hinstance = GetModuleHandleW(nullptr),
      .hwnd = static_cast<HWND>(window)};
  VkSurfaceKHR surface;
  return create(handle, &info, nullptr, &surface) == VK_SUCCESS ? surface : nullptr;
}

}  // namespace platform
