// Our own declarations of what the renderer calls in AMD's FidelityFX API library for Vulkan
// (FSR 3.1 upscaling and frame generation). Every call takes a chain of descriptions, each opening
// with a header that names its type; members that we leave at zero keep the others in their places.
//
// The test double in tests/doubles/fidelityfx speaks the same declarations.
#pragma once

#include <cstdint>

namespace kestrane::ffx {

using ReturnCode = uint32_t;  // 0 is success.
inline constexpr ReturnCode kOk = 0;

using Context = void*;

struct Header {
  uint64_t type;
  Header* next;
};

namespace description {
inline constexpr uint64_t kGlobalDebug = 0x1;                   // Configure.
inline constexpr uint64_t kBackendVulkan = 0x3;                 // Create, chained behind another.
inline constexpr uint64_t kProviderVersion = 0x6;               // Query.
inline constexpr uint64_t kUpscaleCreate = 0x10000;             // Create.
inline constexpr uint64_t kUpscaleDispatch = 0x10001;           // Dispatch.
inline constexpr uint64_t kFrameGenerationCreate = 0x20001;     // Create.
inline constexpr uint64_t kFrameGenerationConfigure = 0x20002;  // Configure.
inline constexpr uint64_t kFrameGenerationDispatch = 0x20003;   // Dispatch.
inline constexpr uint64_t kFrameGenerationPrepare = 0x20004;    // Dispatch.
}  // namespace description

// `text` is UTF-16 and ends with a zero. Type 0 is an error, anything else a warning.
using MessageCallback = void (*)(uint32_t type, const char16_t* text);
// Vulkan's vkGetDeviceProcAddr.
using VoidFunction = void (*)();
using DeviceFunctionLookup = VoidFunction (*)(void* device, const char* name);

struct AllocationCallbacks;

namespace surface_format {
inline constexpr uint32_t kUnknown = 0;
inline constexpr uint32_t kRgba32Float = 3;
inline constexpr uint32_t kRgba16Float = 4;
inline constexpr uint32_t kRgba8Unorm = 10;
inline constexpr uint32_t kRgba8Srgb = 12;
inline constexpr uint32_t kBgra8Unorm = 14;
inline constexpr uint32_t kBgra8Srgb = 15;
inline constexpr uint32_t kR11G11B10Float = 16;
inline constexpr uint32_t kRgb10A2Unorm = 17;
inline constexpr uint32_t kRg16Float = 18;
inline constexpr uint32_t kR32Float = 28;
}  // namespace surface_format

inline constexpr uint32_t kResourceTexture2D = 2;
inline constexpr uint32_t kUsageReadOnly = 0;
inline constexpr uint32_t kUsageUnorderedAccess = 2;
inline constexpr uint32_t kStateUnorderedAccess = 2;
inline constexpr uint32_t kStateComputeRead = 4;

struct ResourceDescription {
  uint32_t type;
  uint32_t format;
  uint32_t width;
  uint32_t height;
  uint32_t depth;
  uint32_t mip_count;
  uint32_t flags;
  uint32_t usage;
};

// An empty one (all zero) stands for a resource that is not given.
struct Resource {
  void* image;  // VkImage
  ResourceDescription description;
  uint32_t state;
};

struct Dimensions {
  uint32_t width;
  uint32_t height;
};

struct Coordinates {
  float x;
  float y;
};

struct Rectangle {
  int32_t left;
  int32_t top;
  int32_t width;
  int32_t height;
};

struct BackendVulkanDesc {
  Header header;
  void* device;           // VkDevice
  void* physical_device;  // VkPhysicalDevice
  DeviceFunctionLookup device_function_lookup;
};

struct GlobalDebugDesc {
  Header header;
  MessageCallback message;
  uint32_t debug_level;
};

struct ProviderVersionQuery {
  Header header;
  uint64_t version_id;       // Written by the library.
  const char* version_name;  // Written by the library; may stay null.
};

namespace upscale_flag {
inline constexpr uint32_t kHighDynamicRange = 0x1;
inline constexpr uint32_t kInvertedDepth = 0x8;
inline constexpr uint32_t kAutomaticExposure = 0x20;
inline constexpr uint32_t kNonLinearColorSpace = 0x100;
}  // namespace upscale_flag

// Of an upscale dispatch.
inline constexpr uint32_t kDispatchNonLinearSrgb = 0x2;

struct UpscaleCreateDesc {
  Header header;
  uint32_t flags;
  Dimensions max_render_size;
  Dimensions max_upscale_size;
  MessageCallback message;
};

struct UpscaleDispatchDesc {
  Header header;
  void* command_list;  // VkCommandBuffer
  Resource color;
  Resource depth;
  Resource motion_vectors;
  Resource exposure;
  Resource reactive;
  Resource transparency_and_composition;
  Resource output;
  Coordinates jitter_offset;
  Coordinates motion_vector_scale;
  Dimensions render_size;
  Dimensions upscale_size;
  bool enable_sharpening;
  float sharpness;
  float frame_time_delta;  // Milliseconds.
  float pre_exposure;
  bool reset;
  float camera_near;
  float camera_far;
  float camera_fov_vertical;  // Radians.
  float view_space_to_meters;
  uint32_t flags;
};

struct FrameGenerationCreateDesc {
  Header header;
  uint32_t flags;
  Dimensions display_size;
  Dimensions max_render_size;
  uint32_t back_buffer_format;
};

// The library's own presentation is not used: it is given no swap chain of its own to notify.
inline constexpr uint32_t kFrameGenerationNoSwapChainNotify = 0x8;

struct FrameGenerationConfigureDesc {
  Header header;
  void* swap_chain;
  void* present_callback;
  void* present_callback_context;
  void* generation_callback;
  void* generation_callback_context;
  bool generation_enabled;
  bool allow_async_work;
  Resource hudless_color;
  uint32_t flags;
  bool only_present_generated;
  Rectangle generation_rect;
  uint64_t frame_id;
};

inline constexpr uint32_t kMaxGeneratedFrames = 4;

struct FrameGenerationDispatchDesc {
  Header header;
  void* command_list;  // VkCommandBuffer
  Resource present_color;
  Resource outputs[kMaxGeneratedFrames];
  uint32_t generated_frames;
  bool reset;
  uint32_t back_buffer_transfer_function;  // 0: sRGB.
  float luminance_range[2];
  Rectangle generation_rect;
  uint64_t frame_id;
};

struct FrameGenerationPrepareDesc {
  Header header;
  uint64_t frame_id;
  uint32_t flags;
  void* command_list;  // VkCommandBuffer
  Dimensions render_size;
  Coordinates jitter_offset;
  Coordinates motion_vector_scale;
  float frame_time_delta;  // Milliseconds.
  bool unused_reset;
  float camera_near;
  float camera_far;
  float camera_fov_vertical;  // Radians.
  float view_space_to_meters;
  Resource depth;
  Resource motion_vectors;
};

// The library's exports, by these names.
using CreateContextFunction = ReturnCode(Context* context, Header* desc,
                                         const AllocationCallbacks* allocation);
using DestroyContextFunction = ReturnCode(Context* context, const AllocationCallbacks* allocation);
using ConfigureFunction = ReturnCode(Context* context, const Header* desc);
using QueryFunction = ReturnCode(Context* context, Header* desc);
using DispatchFunction = ReturnCode(Context* context, const Header* desc);

}  // namespace kestrane::ffx
