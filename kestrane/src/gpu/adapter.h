// What a GPU is and what it can do (Instance::adapters, Device::info).
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <string>
#include <vector>

namespace kestrane::gpu {

inline constexpr uint32_t kVendorAmd = 0x1002;
inline constexpr uint32_t kVendorIntel = 0x8086;
inline constexpr uint32_t kVendorNvidia = 0x10DE;

struct ApiVersion {
  uint32_t major = 0;
  uint32_t minor = 0;
  uint32_t patch = 0;

  auto operator<=>(const ApiVersion&) const = default;
};

struct Features {
  bool wireframe = false;
  bool depth_clamp = false;
  bool bc_textures = false;
  bool sample_rate_shading = false;
  bool occlusion_queries = false;  // With exact counts.
  bool timestamps = false;         // Duration and timestamp queries.
  bool shader_float16 = false;
  bool dynamic_rendering = false;
  bool pipeline_library = false;
  bool pipeline_library_fast_linking = false;
  bool sparse_buffers = false;  // Reported, never enabled.
};

struct Limits {
  uint32_t max_texture_size = 0;  // Of a side of a 2D texture.
  uint32_t max_texture_size_3d = 0;
  uint32_t max_texture_layers = 0;
  uint32_t max_viewport_width = 0;
  uint32_t max_viewport_height = 0;
  uint32_t max_anisotropy = 1;
  uint32_t max_storage_buffer_range = 0;
  uint32_t max_sampled_images_per_stage = 0;
  uint32_t max_dynamic_uniform_buffers = 0;

  // The number of equal ranges, a power of two, in which shaders must see `size` bytes.
  uint32_t StorageRangesFor(uint64_t size) const;
};

struct MemoryHeap {
  uint64_t size = 0;
  bool device_local = false;
  bool host_visible = false;
};

enum class AdapterType : uint8_t { kOther, kSoftware, kIntegrated, kDiscrete };

struct AdapterInfo {
  std::string name;
  AdapterType type = AdapterType::kOther;
  uint32_t vendor_id = 0;
  uint32_t device_id = 0;
  ApiVersion api_version;
  uint32_t driver_version = 0;
  std::string driver_name;  // Both empty below Vulkan 1.2.
  std::string driver_info;
  std::array<uint8_t, 16> pipeline_cache_uuid{};
  // It has Vulkan 1.2, a graphics queue and the features that the layer cannot do without.
  bool usable = false;
  Features features;
  Limits limits;
  std::vector<MemoryHeap> heaps;
};

}  // namespace kestrane::gpu
