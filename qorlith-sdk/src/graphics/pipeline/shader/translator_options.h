// What is fixed for the life of a SPIR-V translator: the host's abilities and the renderer's
// choices.

#pragma once

#include <cstdint>

namespace qor::graphics {

inline constexpr uint32_t kSpirv1_0 = 0x00010000;
inline constexpr uint32_t kSpirv1_3 = 0x00010300;
inline constexpr uint32_t kSpirv1_4 = 0x00010400;
inline constexpr uint32_t kSpirv1_5 = 0x00010500;

// The optional abilities of a host, each named after its Vulkan feature or property.
struct TranslatorCapabilities {
  // Without it, plain vertex shaders can read 32-bit indices from guest memory themselves.
  bool full_draw_index_uint32 = false;
  // Without them, that stage's memory exports are dropped.
  bool vertex_pipeline_stores_and_atomics = false;
  bool fragment_stores_and_atomics = false;
  // Nothing that is translated depends on these two.
  bool capability_flag_4 = false;
  bool capability_flag_5 = false;
  // Without it, texture fetches apply XeSystemConstants::texture_swizzles.
  bool image_view_format_swizzle = false;
  bool signed_zero_inf_nan_preserve_float32 = false;
  bool denorm_flush_to_zero_float32 = false;
  bool rounding_mode_rte_float32 = false;
  // Without it, the interlock path locks whole pixels.
  bool fragment_shader_sample_interlock = false;
  bool demote_to_helper_invocation = false;
  // Without it, there is no alpha to coverage on host render targets.
  bool sample_rate_shading = false;
};

struct TranslatorDeviceInfo {
  uint32_t vulkan_api_version = 0;
  bool has_spirv_1_4_extension = false;
  uint32_t max_storage_buffer_range = 0;
  TranslatorCapabilities capabilities;
};

struct TranslatorFeatureSet : TranslatorCapabilities {
  // Everything, or the least that Vulkan 1.0 guarantees.
  explicit TranslatorFeatureSet(bool all);
  explicit TranslatorFeatureSet(const TranslatorDeviceInfo& device);

  uint32_t spirv_version;
  uint32_t max_storage_buffer_range;
};

struct TranslatorOptions {
  // Two-sample guest surfaces are two-sample host surfaces, not samples 0 and 3 of four.
  bool msaa_2x_native = true;
  bool edram_msaa_2x_native = true;  // The same for the interlock path.
  // Pixel shaders test, blend and write an EDRAM buffer themselves instead of render targets.
  bool edram_interlock = false;
  // The whole-number scale of EDRAM addressing. One host pixel of each guest pixel exports memory.
  uint32_t draw_resolution_scale_x = 1;
  uint32_t draw_resolution_scale_y = 1;
  // The scale (at least 1) of pixel positions and resolved textures...
  float render_scale_x = 1.0f;
  float render_scale_y = 1.0f;
  // ...unless each draw gives it in the system constants.
  bool render_scale_in_constants = false;
};

}  // namespace qor::graphics
