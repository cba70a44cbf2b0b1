/*
 * Translates the layer's formats, states and pipeline enumerations into Vulkan's through functions
 * that keep no state. Formats are searched for in a table of pairs, topologies and blend factors
 * are looked up by position, and the enumerations that already run in Vulkan's order are shifted
 * by one and cast. Resource states become the stages, accesses and image layout for one side of a
 * barrier, with the buffer version built on the texture version. The positional conversions hold
 * only while both sides keep their order.
 */
#include "kestrane/src/gpu/vulkan/convert.h"

#include <utility>

#include "kestrane/src/gpu/format.h"

namespace kestrane::gpu::vulkan {
namespace {

// Searched by value, so the order of the rows is free. A format left out still compiles and comes
// back from ToVulkan as VK_FORMAT_UNDEFINED.
constexpr std::pair<Format, VkFormat> kFormats[] = {
    {Format::kRgba32Float, VK_FORMAT_R32G32B32A32_SFLOAT},
    {Format::kRgba32Uint, VK_FORMAT_R32G32B32A32_UINT},
    {Format::kRgba16Float, VK_FORMAT_R16G16B16A16_SFLOAT},
    {Format::kRgba16Unorm, VK_FORMAT_R16G16B16A16_UNORM},
    {Format::kRgba16Snorm, VK_FORMAT_R16G16B16A16_SNORM},
    {Format::kRg32Float, VK_FORMAT_R32G32_SFLOAT},
    {Format::kD32FloatS8Uint, VK_FORMAT_D32_SFLOAT_S8_UINT},
    {Format::kRgb10A2Unorm, VK_FORMAT_A2R10G10B10_UNORM_PACK32},
    {Format::kR11G11B10Float, VK_FORMAT_B10G11R11_UFLOAT_PACK32},
    {Format::kRgba8Unorm, VK_FORMAT_R8G8B8A8_UNORM},
    {Format::kRgba8UnormSrgb, VK_FORMAT_R8G8B8A8_SRGB},
    {Format::kRgba8Snorm, VK_FORMAT_R8G8B8A8_SNORM},
    {Format::kRg16Float, VK_FORMAT_R16G16_SFLOAT},
    {Format::kRg16Unorm, VK_FORMAT_R16G16_UNORM},
    {Format::kRg16Snorm, VK_FORMAT_R16G16_SNORM},
    {Format::kD32Float, VK_FORMAT_D32_SFLOAT},
    {Format::kR32Float, VK_FORMAT_R32_SFLOAT},
    {Format::kR32Uint, VK_FORMAT_R32_UINT},
    {Format::kD24UnormS8Uint, VK_FORMAT_D24_UNORM_S8_UINT},
    {Format::kRg8Unorm, VK_FORMAT_R8G8_UNORM},
    {Format::kRg8Snorm, VK_FORMAT_R8G8_SNORM},
    {Format::kR16Float, VK_FORMAT_R16_SFLOAT},
    {Format::kR16Unorm, VK_FORMAT_R16_UNORM},
    {Format::kR16Snorm, VK_FORMAT_R16_SNORM},
    {Format::kR8Unorm, VK_FORMAT_R8_UNORM},
    {Format::kR8Uint, VK_FORMAT_R8_UINT},
    {Format::kR8Snorm, VK_FORMAT_R8_SNORM},
    {Format::kBc1Unorm, VK_FORMAT_BC1_RGBA_UNORM_BLOCK},
    {Format::kBc2Unorm, VK_FORMAT_BC2_UNORM_BLOCK},
    {Format::kBc3Unorm, VK_FORMAT_BC3_UNORM_BLOCK},
    {Format::kBc4Unorm, VK_FORMAT_BC4_UNORM_BLOCK},
    {Format::kBc5Unorm, VK_FORMAT_BC5_UNORM_BLOCK},
    {Format::kB5G6R5Unorm, VK_FORMAT_B5G6R5_UNORM_PACK16},
    {Format::kB5G5R5A1Unorm, VK_FORMAT_A1R5G5B5_UNORM_PACK16},
    {Format::kBgra8Unorm, VK_FORMAT_B8G8R8A8_UNORM},
    {Format::kBgra8UnormSrgb, VK_FORMAT_B8G8R8A8_SRGB},
};

// The same three stages that ToVulkan(ShaderStage) can return. A stage added there must be added
// here too, or barriers would not cover its reads and writes.
constexpr VkPipelineStageFlags kShaderStages = VK_PIPELINE_STAGE_VERTEX_SHADER_BIT |
                                               VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT |
                                               VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT;

// The stored enumerations count from 1.
template <typename Enum>
size_t Position(Enum value) {
  // Value 1 becomes index 0. A value of 0 must not come in: the unsigned subtraction would wrap to
  // the largest size_t, far outside the tables below.
  return static_cast<size_t>(value) - 1;
}

}  // namespace

VkFormat ToVulkan(Format format) {
  for (const auto& [ours, theirs] : kFormats) {
    if (ours == format) return theirs;
  }
  return VK_FORMAT_UNDEFINED;
}

VkPrimitiveTopology ToVulkan(Topology topology) {
  constexpr VkPrimitiveTopology kTopologies[] = {
      VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST, VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP,
      VK_PRIMITIVE_TOPOLOGY_POINT_LIST, VK_PRIMITIVE_TOPOLOGY_LINE_LIST,
      VK_PRIMITIVE_TOPOLOGY_LINE_STRIP};
  // Value 1 reads index 0, the triangle list, which is 3 in Vulkan, so a plain cast would not do.
  return kTopologies[Position(topology)];
}

VkBlendFactor ToVulkan(BlendFactor factor) {
  // A table, because the two orders part after the fourth entry: value 5 reads index 4,
  // VK_BLEND_FACTOR_SRC_ALPHA, whereas 4 in Vulkan itself is VK_BLEND_FACTOR_DST_COLOR.
  constexpr VkBlendFactor kFactors[] = {
      VK_BLEND_FACTOR_ZERO,
      VK_BLEND_FACTOR_ONE,
      VK_BLEND_FACTOR_SRC_COLOR,
      VK_BLEND_FACTOR_ONE_MINUS_SRC_COLOR,
      VK_BLEND_FACTOR_SRC_ALPHA,
      VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA,
      VK_BLEND_FACTOR_DST_ALPHA,
      VK_BLEND_FACTOR_ONE_MINUS_DST_ALPHA,
      VK_BLEND_FACTOR_DST_COLOR,
      VK_BLEND_FACTOR_ONE_MINUS_DST_COLOR,
      VK_BLEND_FACTOR_SRC_ALPHA_SATURATE,
      VK_BLEND_FACTOR_CONSTANT_COLOR,
      VK_BLEND_FACTOR_ONE_MINUS_CONSTANT_COLOR,
  };
  return kFactors[Position(factor)];
}

// These four are in Vulkan's order.
VkCullModeFlags ToVulkan(CullMode mode) {
  return static_cast<VkCullModeFlags>(Position(mode));
}

VkCompareOp ToVulkan(CompareFunc func) {
  // A stored 1 becomes 0, VK_COMPARE_OP_NEVER, and 8 becomes 7, VK_COMPARE_OP_ALWAYS. An
  // enumerator inserted in the middle would shift the later ones without a compile error.
  return static_cast<VkCompareOp>(Position(func));
}

VkStencilOp ToVulkan(StencilOp op) {
  return static_cast<VkStencilOp>(Position(op));
}

VkBlendOp ToVulkan(BlendOp op) {
  return static_cast<VkBlendOp>(Position(op));
}

VkShaderStageFlagBits ToVulkan(ShaderStage stage) {
  if (stage == ShaderStage::kVertex) return VK_SHADER_STAGE_VERTEX_BIT;
  return stage == ShaderStage::kPixel ? VK_SHADER_STAGE_FRAGMENT_BIT : VK_SHADER_STAGE_COMPUTE_BIT;
}

VkImageAspectFlags AspectsOf(Format format) {
  const FormatInfo& info = Describe(format);
  // Stencil is taken to imply depth, as it does in the two stencil formats of the table above.
  if (info.has_stencil) return VK_IMAGE_ASPECT_DEPTH_BIT | VK_IMAGE_ASPECT_STENCIL_BIT;
  return info.has_depth ? VK_IMAGE_ASPECT_DEPTH_BIT : VK_IMAGE_ASPECT_COLOR_BIT;
}

Access TextureAccess(ResourceState state) {
  switch (state) {
    case ResourceState::kRead:
      return {kShaderStages, VK_ACCESS_SHADER_READ_BIT, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
    case ResourceState::kStorage:
      return {kShaderStages, VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_SHADER_WRITE_BIT,
              VK_IMAGE_LAYOUT_GENERAL};
    case ResourceState::kColorTarget:
      return {VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
              VK_ACCESS_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT,
              VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
    // Depth may be tested before or after the fragment shader runs, so both test stages have to be
    // covered.
    case ResourceState::kDepthTarget:
      return {
          VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT,
          VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT |
              VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT,
          VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL};
    case ResourceState::kCopySource:
      return {VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_READ_BIT,
              VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL};
    case ResourceState::kCopyDest:
      return {VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT,
              VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL};
    case ResourceState::kPresent:
      // Presentation has no access flag of its own, so the mask is empty and the layout does the
      // work.
      return {VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR};
    case ResourceState::kUndefined:
      // As the old layout of a barrier, undefined lets Vulkan discard what the image held.
      break;
  }
  // All commands, so that a back buffer's first barrier follows the wait for its image.
  return {VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, VK_IMAGE_LAYOUT_UNDEFINED};
}

Access BufferAccess(ResourceState state) {
  Access access = TextureAccess(state);
  if (state == ResourceState::kRead) {
    // Index and vertex fetches happen ahead of the vertex shader, outside kShaderStages.
    access.stages |= VK_PIPELINE_STAGE_VERTEX_INPUT_BIT;
    access.access |=
        VK_ACCESS_UNIFORM_READ_BIT | VK_ACCESS_INDEX_READ_BIT | VK_ACCESS_VERTEX_ATTRIBUTE_READ_BIT;
  }
  // The layout is left over from the texture version and means nothing for a buffer.
  return access;
}

}  // namespace kestrane::gpu::vulkan
