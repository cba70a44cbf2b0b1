/*
 * Answers questions about an X11 window and makes Vulkan surfaces for it, over one XCB connection
 * that is opened at first use and never closed. Each query sends a request and waits for its
 * reply. A null reply, as for a window that is gone, becomes an empty result or a null surface.
 */
#include "platform/native_window.h"

#include "platform/posix/xcb_support.h"

// These need XCB's and Vulkan's declarations before them.
#include <vulkan/vulkan_core.h>
#include <vulkan/vulkan_xcb.h>
#include <xcb/randr.h>

namespace platform {
namespace {

// A connection of our own, which any thread may use. Surfaces need it for as long as they live.
// Without an X server it is one on which every request fails.
xcb_connection_t* X() {
  static xcb_connection_t* const kConnection = xcb_connect(nullptr, nullptr);
  return kConnection;
}

auto Geometry(NativeWindow window) {
  return Owned(xcb_get_geometry_reply(X(), xcb_get_geometry(X(), WindowId(window)), nullptr));
}

}  // namespace

std::optional<Size> ClientSize(NativeWindow window) {
  const auto geometry = Geometry(window);
  if (!geometry) return std::nullopt;
  return Size{geometry->width, geometry->height};
}

std::optional<bool> CoversMonitor(NativeWindow window) {
  const auto size = Geometry(window);
  if (!size) return std::nullopt;
  // A window's geometry is relative to its parent, often the window manager's frame, so its corner
  // is translated to the root, where the monitors are placed.
  const auto corner = Owned(xcb_translate_coordinates_reply(
      X(), xcb_translate_coordinates(X(), WindowId(window), size->root, 0, 0), nullptr));
  const auto monitors = Owned(xcb_randr_get_monitors_reply(
      X(), xcb_randr_get_monitors(X(), size->root, /*get_active=*/true), nullptr));
  // With no monitors to compare with, the answer is unknown, not no.
  if (!corner || !monitors || monitors->nMonitors == 0) return std::nullopt;

  for (auto monitor = xcb_randr_get_monitors_monitors_iterator(monitors.get()); monitor.rem;
       xcb_randr_monitor_info_next(&monitor)) {
    const xcb_randr_monitor_info_t& area = *monitor.data;
    // Both edges may lie beyond the monitor's. For a monitor at x 1920 that is 1920 wide, a window
    // at 1920 with width 1920 reaches 3840 and covers it across; one of width 1900 stops at 3820
    // and does not.
    if (corner->dst_x <= area.x && corner->dst_x + size->width >= area.x + area.width &&
        corner->dst_y <= area.y && corner->dst_y + size->height >= area.y + area.height) {
      return true;
    }
  }
  return false;
}

const char* VulkanSurfaceExtension() {
  return VK_KHR_XCB_SURFACE_EXTENSION_NAME;
}

// The surface passes to the caller, who must destroy it before the instance.
void* CreateVulkanSurface(void (*get_instance_proc_addr)(), void* instance, NativeWindow window) {
  const auto find = reinterpret_cast<PFN_vkGetInstanceProcAddr>(get_instance_proc_addr);
  const auto handle = static_cast<VkInstance>(instance);
  // The lookup gives null when the instance was created without the surface extension.
  const auto create =
      reinterpret_cast<PFN_vkCreateXcbSurfaceKHR>(find(handle, "vkCreateXcbSurfaceKHR"));
  // Asking for the geometry first shows that the connection works and the window exists before the
  // driver is handed either.
  if (!create || !Geometry(window)) return nullptr;

  const VkXcbSurfaceCreateInfoKHR info = {.sType = VK_STRUCTURE_TYPE_XCB_SURFACE_CREATE_INFO_KHR,
                                          .connection = X(),
                                          .window = WindowId(window)};
  VkSurfaceKHR surface;
  return create(handle, &info, nullptr, &surface) == VK_SUCCESS ? surface : nullptr;
}

}  // namespace platform
