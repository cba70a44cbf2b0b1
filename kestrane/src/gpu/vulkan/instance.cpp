// Loading Vulkan, describing its adapters, and opening one of them.

#include <algorithm>
#include <cstring>

#include "kestrane/src/gpu/vulkan/core.h"
#include "kestrane/src/gpu/vulkan/device.h"
#include "platform/native_window.h"

namespace kestrane::gpu::vulkan {
namespace {

constexpr char kValidationLayer[] = "VK_LAYER_KHRONOS_validation";
// Legal, and everyday in the game: a pixel shader's colour goes nowhere in a depth-only pass.
constexpr std::string_view kUnusedOutputWarning =
    "UNASSIGNED-CoreValidation-Shader-OutputNotConsumed";

using Extensions = std::vector<VkExtensionProperties>;

// Compares whole names, up to the terminating zero, so a prefix does not match.
bool Offers(const Extensions& extensions, std::string_view name) {
  return std::ranges::any_of(extensions, [&](const auto& e) { return e.extensionName == name; });
}

// Vulkan packs a version into bit fields: 4202496 is (1 << 22) + (2 << 12) and unpacks to 1.2.0.
ApiVersion Unpack(uint32_t version) {
  return {VK_API_VERSION_MAJOR(version), VK_API_VERSION_MINOR(version),
          VK_API_VERSION_PATCH(version)};
}

// Puts `item` at the head of a chain of structures.
template <typename T>
void Chain(void*& head, T& item) {
  // The exchange stores the new item in `head` and yields the old head, which becomes the item's
  // successor. Items therefore end up in reverse order of insertion, and each must outlive the use
  // of the chain.
  item.pNext = std::exchange(head, &item);
}

// The feature structures that the layer knows. They point at each other, so they stay in place.
struct FeatureChain {
  // A structure is linked only if wanted, because Vulkan should not be handed one from an
  // extension that the adapter lacks. With rendering and demotion but no library, the chain runs
  // base, demotion, rendering, vulkan12, vulkan11. An unlinked structure keeps its zeros, so its
  // features simply read as absent.
  FeatureChain(bool rendering_wanted, bool library_wanted, bool demotion_wanted) {
    Chain(base.pNext, vulkan11);
    Chain(base.pNext, vulkan12);
    if (rendering_wanted) Chain(base.pNext, rendering);
    if (library_wanted) Chain(base.pNext, library);
    if (demotion_wanted) Chain(base.pNext, demotion);
  }
  // A copy would still point into the original's members.
  FeatureChain(const FeatureChain&) = delete;

  // Naming only the type leaves the rest of each structure zero: no successor and every feature
  // off.
  VkPhysicalDeviceFeatures2 base{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
  VkPhysicalDeviceVulkan11Features vulkan11{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_1_FEATURES};
  VkPhysicalDeviceVulkan12Features vulkan12{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES};
  VkPhysicalDeviceDynamicRenderingFeatures rendering{
      VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_DYNAMIC_RENDERING_FEATURES};
  VkPhysicalDeviceGraphicsPipelineLibraryFeaturesEXT library{
      VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_GRAPHICS_PIPELINE_LIBRARY_FEATURES_EXT};
  VkPhysicalDeviceShaderDemoteToHelperInvocationFeatures demotion{
      VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_SHADER_DEMOTE_TO_HELPER_INVOCATION_FEATURES};
};

// Enabled wherever the adapter has them.
constexpr VkBool32 VkPhysicalDeviceFeatures::*kWantedFeatures[] = {
    &VkPhysicalDeviceFeatures::robustBufferAccess,
    &VkPhysicalDeviceFeatures::fullDrawIndexUint32,
    &VkPhysicalDeviceFeatures::independentBlend,
    &VkPhysicalDeviceFeatures::tessellationShader,
    &VkPhysicalDeviceFeatures::sampleRateShading,
    &VkPhysicalDeviceFeatures::depthClamp,
    &VkPhysicalDeviceFeatures::fillModeNonSolid,
    &VkPhysicalDeviceFeatures::largePoints,
    &VkPhysicalDeviceFeatures::samplerAnisotropy,
    &VkPhysicalDeviceFeatures::textureCompressionBC,
    &VkPhysicalDeviceFeatures::occlusionQueryPrecise,
    &VkPhysicalDeviceFeatures::vertexPipelineStoresAndAtomics,
    &VkPhysicalDeviceFeatures::fragmentStoresAndAtomics,
    &VkPhysicalDeviceFeatures::shaderImageGatherExtended,
    &VkPhysicalDeviceFeatures::shaderStorageImageExtendedFormats,
    &VkPhysicalDeviceFeatures::shaderStorageImageReadWithoutFormat,
    &VkPhysicalDeviceFeatures::shaderStorageImageWriteWithoutFormat,
    &VkPhysicalDeviceFeatures::shaderStorageBufferArrayDynamicIndexing,
    &VkPhysicalDeviceFeatures::shaderClipDistance,
    &VkPhysicalDeviceFeatures::shaderCullDistance,
    &VkPhysicalDeviceFeatures::shaderInt16,
};

// One GPU, as Vulkan describes it.
class Adapter {
 public:
  // Gathers what stays fixed for the adapter: its properties, its extensions and the queue family
  // to use.
  explicit Adapter(VkPhysicalDevice handle) : handle_(handle) {
    vkGetPhysicalDeviceProperties(handle, &properties_);
    extensions_ = Enumerate<VkExtensionProperties>([&](auto* count, auto* items) {
      vkEnumerateDeviceExtensionProperties(handle, nullptr, count, items);
    });
    const auto families = Enumerate<VkQueueFamilyProperties>([&](auto* count, auto* items) {
      vkGetPhysicalDeviceQueueFamilyProperties(handle, count, items);
    });
    constexpr VkQueueFlags kNeeded = VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_COMPUTE_BIT;
    // Takes the first family with both graphics and compute, since the device opens a single queue
    // for all work. Given families for transfer, for graphics with compute, and for compute alone,
    // it stops at index 1.
    for (uint32_t i = 0; i < families.size() && !queue_family_; ++i) {
      if ((families[i].queueFlags & kNeeded) != kNeeded) continue;
      queue_family_ = i;
      // Zero valid bits is how Vulkan says that a queue family cannot write timestamps.
      has_timestamps_ = families[i].timestampValidBits > 0;
    }
  }

  AdapterInfo Describe() const {
    AdapterInfo info = {.name = properties_.deviceName,
                        .type = Type(),
                        .vendor_id = properties_.vendorID,
                        .device_id = properties_.deviceID,
                        .api_version = Unpack(properties_.apiVersion),
                        .driver_version = properties_.driverVersion,
                        .limits = DescribeLimits(),
                        .heaps = DescribeHeaps()};
    std::ranges::copy(properties_.pipelineCacheUUID, info.pipeline_cache_uuid.begin());
    // The chain holds the Vulkan 1.2 feature structure, which an older adapter does not know. For
    // such an adapter the features and `usable` keep their defaults.
    if (properties_.apiVersion >= VK_API_VERSION_1_2) DescribeFeatures(info);
    return info;
  }

  // `info` has the features to enable.
  CorePtr Open(std::shared_ptr<const Loader> loader, AdapterInfo info) const {
    FeatureChain offered = OfferedChain();
    vkGetPhysicalDeviceFeatures2(handle_, &offered.base);
    const Features& features = info.features;
    // Follows the adapter alone; no device option controls it.
    const bool demotion = offered.demotion.shaderDemoteToHelperInvocation;

    // Built from the reduced features, so a feature that was switched off in `info` has no
    // structure in this chain.
    FeatureChain enabled(features.dynamic_rendering, features.pipeline_library, demotion);
    for (const auto feature : kWantedFeatures) {
      // Copies the offer and does not simply set true, because vkCreateDevice fails when asked for
      // a feature that is not supported.
      enabled.base.features.*feature = offered.base.features.*feature;
    }
    // Needs no test here: CreateDevice refuses an adapter whose `usable` is false, and that flag
    // includes scalar block layout. The next two features are mandatory in Vulkan 1.2.
    enabled.vulkan12.scalarBlockLayout = true;
    enabled.vulkan12.timelineSemaphore = true;
    enabled.vulkan12.hostQueryReset = true;
    // Taken from `info`, not from the offer, so that the caller's options count.
    enabled.vulkan12.shaderFloat16 = features.shader_float16;
    enabled.vulkan11.storageBuffer16BitAccess = offered.vulkan11.storageBuffer16BitAccess;
    // Set without a condition, since these three structures reach the driver only if the
    // constructor linked them.
    enabled.rendering.dynamicRendering = true;
    enabled.library.graphicsPipelineLibrary = true;
    enabled.demotion.shaderDemoteToHelperInvocation = true;

    std::vector<const char*> extensions;
    const auto enable_if = [&](bool wanted, const char* name) {
      // An extension that is wanted but missing is left out quietly; naming it would make device
      // creation fail.
      if (wanted && Offers(extensions_, name)) extensions.push_back(name);
    };
    // `can_present` speaks for the instance only. An adapter without the swap chain extension is
    // still opened.
    enable_if(loader->can_present, VK_KHR_SWAPCHAIN_EXTENSION_NAME);
    enable_if(features.dynamic_rendering, VK_KHR_DYNAMIC_RENDERING_EXTENSION_NAME);
    // The graphics pipeline library extension depends on this one, so the two are enabled
    // together.
    enable_if(features.pipeline_library, VK_KHR_PIPELINE_LIBRARY_EXTENSION_NAME);
    enable_if(features.pipeline_library, VK_EXT_GRAPHICS_PIPELINE_LIBRARY_EXTENSION_NAME);
    enable_if(demotion, VK_EXT_SHADER_DEMOTE_TO_HELPER_INVOCATION_EXTENSION_NAME);

    constexpr float kPriority = 1;
    const VkDeviceQueueCreateInfo queue = {.sType = VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO,
                                           .queueFamilyIndex = *queue_family_,
                                           .queueCount = 1,
                                           .pQueuePriorities = &kPriority};
    const VkDeviceCreateInfo create = {
        .sType = VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO,
        .pNext = &enabled.base,
        .queueCreateInfoCount = 1,
        .pQueueCreateInfos = &queue,
        .enabledExtensionCount = static_cast<uint32_t>(extensions.size()),
        .ppEnabledExtensionNames = extensions.data()};
    VkDevice device;
    if (!loader->Check(vkCreateDevice(handle_, &create, nullptr, &device), "vkCreateDevice")) {
      return nullptr;
    }
    // From here the core owns the device. If Initialize fails, dropping the pointer runs the
    // destructor, which destroys the device as well.
    auto core =
        std::make_shared<Core>(std::move(loader), handle_, device, *queue_family_, std::move(info));
    return core->Initialize() ? core : nullptr;
  }

 private:
  FeatureChain OfferedChain() const {
    // The extension list decides which structures may be linked. The result is built directly in
    // the caller's variable, as a FeatureChain cannot be copied.
    return {Offers(extensions_, VK_KHR_DYNAMIC_RENDERING_EXTENSION_NAME),
            Offers(extensions_, VK_EXT_GRAPHICS_PIPELINE_LIBRARY_EXTENSION_NAME),
            Offers(extensions_, VK_EXT_SHADER_DEMOTE_TO_HELPER_INVOCATION_EXTENSION_NAME)};
  }

  AdapterType Type() const {
    switch (properties_.deviceType) {
      case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU:
        return AdapterType::kDiscrete;
      case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU:
        return AdapterType::kIntegrated;
      case VK_PHYSICAL_DEVICE_TYPE_CPU:
        return AdapterType::kSoftware;
      // Virtual GPUs end up here, along with types that Vulkan leaves unspecified.
      default:
        return AdapterType::kOther;
    }
  }

  Limits DescribeLimits() const {
    // The anisotropy limit is missing on purpose: DescribeFeatures sets it, and only if the
    // feature exists.
    const VkPhysicalDeviceLimits& limits = properties_.limits;
    return {.max_texture_size = limits.maxImageDimension2D,
            .max_texture_size_3d = limits.maxImageDimension3D,
            .max_texture_layers = limits.maxImageArrayLayers,
            .max_viewport_width = limits.maxViewportDimensions[0],
            .max_viewport_height = limits.maxViewportDimensions[1],
            .max_storage_buffer_range = limits.maxStorageBufferRange,
            .max_sampled_images_per_stage = limits.maxPerStageDescriptorSampledImages,
            .max_dynamic_uniform_buffers = limits.maxDescriptorSetUniformBuffersDynamic};
  }

  std::vector<MemoryHeap> DescribeHeaps() const {
    VkPhysicalDeviceMemoryProperties memory;
    vkGetPhysicalDeviceMemoryProperties(handle_, &memory);
    std::vector<MemoryHeap> heaps;
    // Keeps Vulkan's heap order. The memory types below refer to heaps by index, and so do the
    // device's memory statistics.
    for (const VkMemoryHeap& heap : std::span(memory.memoryHeaps, memory.memoryHeapCount)) {
      heaps.push_back({heap.size, (heap.flags & VK_MEMORY_HEAP_DEVICE_LOCAL_BIT) != 0});
    }
    for (const VkMemoryType& type : std::span(memory.memoryTypes, memory.memoryTypeCount)) {
      // Host visibility belongs to memory types, not to heaps, so one visible type is enough to
      // mark its heap. If heap 0 has a purely device-local type and another that is also
      // host-visible, it counts as both.
      if (type.propertyFlags & VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT) {
        heaps[type.heapIndex].host_visible = true;
      }
    }
    return heaps;
  }

  // Fills in what depends on the Vulkan 1.2 structures. The results state what the adapter can do,
  // before the caller's adjustments or device options reduce them.
  void DescribeFeatures(AdapterInfo& info) const {
    FeatureChain offered = OfferedChain();
    vkGetPhysicalDeviceFeatures2(handle_, &offered.base);
    const VkPhysicalDeviceFeatures& base = offered.base.features;

    VkPhysicalDeviceProperties2 properties{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2};
    VkPhysicalDeviceDriverProperties driver{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_DRIVER_PROPERTIES};
    VkPhysicalDeviceGraphicsPipelineLibraryPropertiesEXT library{
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_GRAPHICS_PIPELINE_LIBRARY_PROPERTIES_EXT};
    Chain(properties.pNext, driver);
    // Linked only if the feature is offered. Otherwise the structure stays zero and fast linking
    // below reads as false.
    if (offered.library.graphicsPipelineLibrary) Chain(properties.pNext, library);
    vkGetPhysicalDeviceProperties2(handle_, &properties);

    info.driver_name = driver.driverName;
    info.driver_info = driver.driverInfo;
    // The minimum for opening a device: a queue family for graphics and compute, independent
    // blending, and scalar block layout, which Open enables without asking again.
    info.usable = queue_family_ && base.independentBlend && offered.vulkan12.scalarBlockLayout;
    if (base.samplerAnisotropy) {
      // The limit is a float in Vulkan, and the cast drops any fraction: 16.0 becomes 16.
      info.limits.max_anisotropy = static_cast<uint32_t>(properties_.limits.maxSamplerAnisotropy);
    }
    info.features = {
        .wireframe = base.fillModeNonSolid != 0,
        .depth_clamp = base.depthClamp != 0,
        .bc_textures = base.textureCompressionBC != 0,
        .sample_rate_shading = base.sampleRateShading != 0,
        .occlusion_queries = base.occlusionQueryPrecise != 0,
        .timestamps = has_timestamps_,
        .shader_float16 = offered.vulkan12.shaderFloat16 != 0,
        .dynamic_rendering = offered.rendering.dynamicRendering != 0,
        .pipeline_library = offered.library.graphicsPipelineLibrary != 0,
        .pipeline_library_fast_linking = library.graphicsPipelineLibraryFastLinking != 0,
        .sparse_buffers = base.sparseBinding && base.sparseResidencyBuffer};
  }

  VkPhysicalDevice handle_;
  VkPhysicalDeviceProperties properties_;
  Extensions extensions_;
  // Empty if no family offers both graphics and compute.
  std::optional<uint32_t> queue_family_;
  bool has_timestamps_ = false;
};

// Vulkan calls this from within the call that caused the message, on that call's thread, so the
// handler in the options must be ready for any thread that uses Vulkan.
VKAPI_ATTR VkBool32 VKAPI_CALL OnDebugMessage(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                              VkDebugUtilsMessageTypeFlagsEXT,
                                              const VkDebugUtilsMessengerCallbackDataEXT* data,
                                              void* loader) {
  // The message name may be null, and a string_view must not be built from a null pointer.
  const std::string_view source = data->pMessageIdName ? data->pMessageIdName : "";
  if (source == kUnusedOutputWarning) return VK_FALSE;
  // Only warnings and errors are subscribed to, so whatever is not an error is a warning.
  const bool is_error = severity == VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
  static_cast<const Loader*>(loader)->Report(is_error ? Severity::kError : Severity::kWarning,
                                             data->pMessage, source);
  // False lets the Vulkan call that caused the message go on; true would ask for it to be aborted.
  return VK_FALSE;
}

// Checked beforehand, because vkCreateInstance fails when it is given a layer that is not
// installed.
bool HasValidationLayer() {
  const auto layers = Enumerate<VkLayerProperties>(vkEnumerateInstanceLayerProperties);
  return std::ranges::any_of(layers, [](const VkLayerProperties& layer) {
    return std::strcmp(layer.layerName, kValidationLayer) == 0;
  });
}

class VulkanInstance final : public Instance {
 public:
  explicit VulkanInstance(InstanceOptions options) { loader_->options = std::move(options); }

  bool Initialize() {
    // A static, so that Vulkan is loaded once for the whole process. Later instances share the
    // result, including a failure.
    static const bool kLoaded = volkInitialize() == VK_SUCCESS;
    if (!kLoaded || volkGetInstanceVersion() < VK_API_VERSION_1_1) return false;
    // Caps the version at 1.3: a 1.4 loader is asked for 1.3, while a 1.2 loader stays at 1.2.
    version_ = std::min(volkGetInstanceVersion(), VK_API_VERSION_1_3);
    // If validation is asked for but the layer is absent, the instance is still made, and
    // validating() then tells the caller.
    validating_ = loader_->options.validation && HasValidationLayer();
    if (!CreateHandle()) return false;

    const auto handles = Enumerate<VkPhysicalDevice>([&](auto* count, auto* items) {
      vkEnumeratePhysicalDevices(loader_->instance, count, items);
    });
    for (const VkPhysicalDevice handle : handles) {
      // Both vectors grow together, so an index into one is valid for the same GPU in the other.
      // CreateDevice depends on this.
      infos_.push_back(adapters_.emplace_back(handle).Describe());
      // The caller may edit the description. CreateDevice reads the edited copy, so a feature
      // cleared here stays off in every device, while the Adapter keeps its own properties.
      if (const auto& adjust = loader_->options.capabilities.adjust) adjust(infos_.back());
    }
    // An instance without a single adapter counts as a failure.
    return !adapters_.empty();
  }

  ApiVersion api_version() const override { return Unpack(version_); }
  bool validating() const override { return validating_; }
  // A view of this object's own vector, so it must not outlive the instance.
  std::span<const AdapterInfo> adapters() const override { return infos_; }

  std::unique_ptr<Device> CreateDevice(size_t adapter, const DeviceOptions& options) override {
    // The range test comes first and protects the index that follows it.
    if (adapter >= infos_.size() || !infos_[adapter].usable) {
      loader_->Report(Severity::kError, "the adapter cannot be used", "CreateDevice");
      return nullptr;
    }
    // A copy, so that the options of one device do not reduce what the next one may have.
    AdapterInfo info = infos_[adapter];
    Features& features = info.features;
    // Masking can only take a feature away: an option set to true does not add what the adapter
    // lacks.
    features.shader_float16 &= options.shader_float16;
    features.dynamic_rendering &= options.dynamic_rendering;
    // The pipeline library is used only together with dynamic rendering. If the options turn
    // dynamic rendering off, the library goes too, even if it was asked for. The line above must
    // therefore run first.
    features.pipeline_library &= options.pipeline_library && features.dynamic_rendering;
    // The core takes a share of the loader, so the VkInstance lives on while a device still needs
    // it.
    CorePtr core = adapters_[adapter].Open(loader_, std::move(info));
    return core ? MakeDevice(std::move(core), options) : nullptr;
  }

 private:
  bool CreateHandle() {
    const auto offered = Enumerate<VkExtensionProperties>([](auto* count, auto* items) {
      vkEnumerateInstanceExtensionProperties(nullptr, count, items);
    });
    std::vector<const char*> extensions;
    // Remembered in the loader because Open later uses it to decide on the swap chain extension.
    loader_->can_present = Offers(offered, platform::VulkanSurfaceExtension());
    if (loader_->can_present) {
      // An assignment that replaces the whole list, so it has to come before the additions below.
      extensions = {VK_KHR_SURFACE_EXTENSION_NAME, platform::VulkanSurfaceExtension()};
    }
    const bool has_messages = Offers(offered, VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
    if (has_messages) extensions.push_back(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
    // Not looked up in `offered`, because the validation layer itself provides this extension and
    // the list was read without naming a layer.
    if (validating_) extensions.push_back(VK_EXT_VALIDATION_FEATURES_EXTENSION_NAME);

    constexpr auto kSynchronization = VK_VALIDATION_FEATURE_ENABLE_SYNCHRONIZATION_VALIDATION_EXT;
    const VkValidationFeaturesEXT validation = {.sType = VK_STRUCTURE_TYPE_VALIDATION_FEATURES_EXT,
                                                .enabledValidationFeatureCount = 1,
                                                .pEnabledValidationFeatures = &kSynchronization};
    const VkApplicationInfo application = {.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO,
                                           .pEngineName = "Kestrane",
                                           .apiVersion = version_};
    const char* layer = kValidationLayer;
    // Without validation the layer count is 0, and Vulkan then ignores the array of names.
    const VkInstanceCreateInfo create = {
        .sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO,
        .pNext = validating_ ? &validation : nullptr,
        .pApplicationInfo = &application,
        .enabledLayerCount = validating_ ? 1u : 0u,
        .ppEnabledLayerNames = &layer,
        .enabledExtensionCount = static_cast<uint32_t>(extensions.size()),
        .ppEnabledExtensionNames = extensions.data()};
    // A local until creation has succeeded, so that after a failure the loader's handle is still
    // null and its destructor leaves it alone.
    VkInstance instance;
    if (!loader_->Check(vkCreateInstance(&create, nullptr, &instance), "vkCreateInstance")) {
      return false;
    }
    loader_->instance = instance;
    // Loads the instance functions but no device functions, which each Core loads into a table of
    // its own. It must come before ListenForMessages, which calls one of them.
    volkLoadInstanceOnly(instance);
    if (has_messages) ListenForMessages();
    return true;
  }

  void ListenForMessages() {
    // Subscribes to validation messages only, leaving out the general and performance kinds.
    const VkDebugUtilsMessengerCreateInfoEXT create = {
        .sType = VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT,
        .messageSeverity = VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT |
                           VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT,
        .messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT,
        .pfnUserCallback = OnDebugMessage,
        .pUserData = loader_.get()};
    // The callback receives the loader as a plain pointer. That holds because the loader's
    // destructor destroys the messenger before the loader is gone.
    vkCreateDebugUtilsMessengerEXT(loader_->instance, &create, nullptr, &loader_->messenger);
  }

  // Shared with every Core made from this instance; the last owner destroys the VkInstance.
  std::shared_ptr<Loader> loader_ = std::make_shared<Loader>();
  uint32_t version_ = 0;
  bool validating_ = false;
  std::vector<Adapter> adapters_;
  std::vector<AdapterInfo> infos_;
};

}  // namespace
}  // namespace kestrane::gpu::vulkan

namespace kestrane::gpu {

std::unique_ptr<Instance> Instance::Create(InstanceOptions options) {
  auto instance = std::make_unique<vulkan::VulkanInstance>(std::move(options));
  // Null means that Vulkan could not be loaded, is older than 1.1, refused the instance, or lists
  // no adapter.
  return instance->Initialize() ? std::move(instance) : nullptr;
}

}  // namespace kestrane::gpu
