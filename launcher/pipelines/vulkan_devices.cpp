// The probe of the machine's Vulkan devices, through the system's loader.
#include <vulkan/vulkan.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "common/file_stamp.h"
#include "launcher/pipelines/stamp_check.h"
#include "platform/displays.h"
#include "platform/library.h"
#include "platform/process.h"

namespace launcher {
namespace {

constexpr const char* kLayersDisable = "VK_LOADER_LAYERS_DISABLE";

// Keeps the machine's implicit layers out of this process while it lives, and then puts the
// variable back as it was, whatever its length.
class ImplicitLayersOff {
 public:
  // The variable belongs to the whole process, so other threads see the change as well while this
  // object lives. The optional keeps an unset variable apart from an empty one.
  ImplicitLayersOff() : saved_(platform::GetEnvironment(kLayersDisable)) {
    platform::SetEnvironment(kLayersDisable, "~implicit~");
  }
  ~ImplicitLayersOff() { platform::SetEnvironment(kLayersDisable, saved_); }
  // A copy would restore the variable a second time, perhaps over a value set since.
  ImplicitLayersOff(const ImplicitLayersOff&) = delete;
  ImplicitLayersOff& operator=(const ImplicitLayersOff&) = delete;

 private:
  std::optional<std::string> saved_;
};

// ProbeVulkanDevices fills this by position, so the order of the fields matters. It also checks
// all four for null, which ProbeDevices does not repeat.
struct Loader {
  PFN_vkCreateInstance create_instance = nullptr;
  PFN_vkDestroyInstance destroy_instance = nullptr;
  PFN_vkEnumeratePhysicalDevices enumerate_devices = nullptr;
  PFN_vkGetPhysicalDeviceProperties get_properties = nullptr;
};

std::vector<std::string> ProbeDevices(const Loader& vk) {
  std::vector<std::string> identities;
  // Must come before the instance is created, which is when the loader picks its layers, and lasts
  // until after the instance is destroyed.
  const ImplicitLayersOff layers_off;
  const VkApplicationInfo application{.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO,
                                      .pApplicationName = "launcher",
                                      .applicationVersion = 1,
                                      .pEngineName = "launcher",
                                      .engineVersion = 1,
                                      .apiVersion = VK_API_VERSION_1_0};
  const VkInstanceCreateInfo create{.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO,
                                    .pApplicationInfo = &application};
  VkInstance instance = VK_NULL_HANDLE;
  if (vk.create_instance(&create, nullptr, &instance) != VK_SUCCESS || !instance) {
    return identities;
  }
  uint32_t count = 0;
  // The first call asks for the number, the second fills the array. Vulkan's errors are negative,
  // so >= 0 also accepts VK_INCOMPLETE, returned when more devices have appeared between the
  // calls; those that fitted are still used.
  if (vk.enumerate_devices(instance, &count, nullptr) >= 0 && count != 0) {
    std::vector<VkPhysicalDevice> devices(count);
    if (vk.enumerate_devices(instance, &count, devices.data()) >= 0) {
      // The second call writes back how many handles it filled in. Without the trim, a device that
      // vanished in between would leave a null handle for get_properties.
      devices.resize(count);
      for (const VkPhysicalDevice device : devices) {
        VkPhysicalDeviceProperties properties{};
        vk.get_properties(device, &properties);
        std::array<uint8_t, VK_UUID_SIZE> uuid{};
        std::copy(std::begin(properties.pipelineCacheUUID), std::end(properties.pipelineCacheUUID),
                  uuid.begin());
        identities.push_back(common::DriverIdentity(properties.vendorID, properties.deviceID,
                                                    properties.driverVersion, uuid));
      }
    }
  }
  // Reached after a failed enumeration too, so an instance once created is not leaked.
  vk.destroy_instance(instance, nullptr);
  return identities;
}

}  // namespace

std::vector<std::string> ProbeVulkanDevices() {
  platform::Library library = platform::Library::LoadFromSystem(platform::kVulkanLoader);
  if (!library) return {};
  // The PFN types are pointers to functions, while Find is given the function type itself, hence
  // remove_pointer_t.
  const Loader vk{library.Find<std::remove_pointer_t<PFN_vkCreateInstance>>("vkCreateInstance"),
                  library.Find<std::remove_pointer_t<PFN_vkDestroyInstance>>("vkDestroyInstance"),
                  library.Find<std::remove_pointer_t<PFN_vkEnumeratePhysicalDevices>>(
                      "vkEnumeratePhysicalDevices"),
                  library.Find<std::remove_pointer_t<PFN_vkGetPhysicalDeviceProperties>>(
                      "vkGetPhysicalDeviceProperties")};
  // Drivers may leave threads behind that still run the loader's code.
  library.KeepLoaded();
  if (!vk.create_instance || !vk.destroy_instance || !vk.enumerate_devices || !vk.get_properties) {
    return {};
  }
  return ProbeDevices(vk);
}

const std::vector<std::string>& VulkanDeviceIdentities() {
  // The first caller pays for the probe, and concurrent callers wait for it. The list then stays
  // the same until the process ends, so a driver replaced meanwhile goes unnoticed, and the
  // returned reference stays valid.
  static const std::vector<std::string> identities = ProbeVulkanDevices();
  return identities;
}

}  // namespace launcher
