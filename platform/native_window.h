#pragma once

// What a renderer needs of a window that someone else made. Any thread may ask, and a window that
// has been destroyed only makes the calls fail.

#include <cstdint>
#include <optional>

#include "platform/displays.h"

namespace platform {

// An HWND, or the id of an X11 window cast to a pointer. Null is no window.
using NativeWindow = void*;

// In pixels; empty while the window is minimised on Windows.
std::optional<Size> ClientSize(NativeWindow window);

// Whether the client area covers the whole of the monitor nearest to the window.
std::optional<bool> CoversMonitor(NativeWindow window);

// The Vulkan instance extension that CreateVulkanSurface needs besides VK_KHR_surface.
const char* VulkanSurfaceExtension();

// Takes vkGetInstanceProcAddr and a VkInstance. Gives a VkSurfaceKHR, null on failure.
void* CreateVulkanSurface(void (*get_instance_proc_addr)(), void* instance, NativeWindow window);

}  // namespace platform
