/*
 * Settles what a SPIR-V translator may use, from one all-or-nothing switch or from a described
 * device.
 */
#include "qorlith-sdk/src/graphics/pipeline/shader/translator_options.h"

namespace qor::graphics {
namespace {

// Vulkan packs the major version from bit 22 and the minor from bit 12, so patch releases compare
// as newer.
constexpr uint32_t kVulkan1_1 = 0x401000;
constexpr uint32_t kVulkan1_2 = 0x402000;
constexpr uint32_t kGuaranteedStorageBufferRange = 128u << 20;

uint32_t SpirvVersionOf(const TranslatorDeviceInfo& device) {
  if (device.vulkan_api_version >= kVulkan1_2) return kSpirv1_5;
  // A Vulkan 1.1 device with the extension gets SPIR-V 1.4, not 1.3.
  if (device.has_spirv_1_4_extension) return kSpirv1_4;
  return device.vulkan_api_version >= kVulkan1_1 ? kSpirv1_3 : kSpirv1_0;
}

}  // namespace

TranslatorFeatureSet::TranslatorFeatureSet(bool all)
    : TranslatorCapabilities{all, all, all, all, all, all, all, all, all, all, all, all},
      spirv_version(all ? kSpirv1_5 : kSpirv1_0),
      max_storage_buffer_range(all ? UINT32_MAX : kGuaranteedStorageBufferRange) {}

TranslatorFeatureSet::TranslatorFeatureSet(const TranslatorDeviceInfo& device)
    : TranslatorCapabilities(device.capabilities),
      spirv_version(SpirvVersionOf(device)),
      max_storage_buffer_range(device.max_storage_buffer_range) {}

}  // namespace qor::graphics
