/*
 * Turns a pipeline description into a `VkPipeline`, whole, as one library part, or linked from
 * parts made earlier. A graphics compilation builds shader modules in `Stages` and fixed-function
 * structures in `FixedState`, then hands Vulkan a create info that points into both, so the two
 * must stay alive until the create call returns. `PartKey` picks out the fields of a description
 * that a part depends on, so that equal parts can be found again. What Vulkan hands back is owned
 * by a `PipelineHandle`, and a failed step gives null.
 */
#include "kestrane/src/gpu/vulkan/pipeline_state.h"

#include "kestrane/src/gpu/format.h"
#include "kestrane/src/gpu/vulkan/convert.h"
#include "kestrane/src/gpu/vulkan/resources.h"
#include "kestrane/src/gpu/vulkan/shader.h"

namespace kestrane::gpu::vulkan {
namespace {

// Without a cache this is the null handle, which Vulkan takes as compiling uncached. The cast
// needs a cache made by this backend.
VkPipelineCache CacheOf(const PipelineOptions& options) {
  return options.cache ? static_cast<VulkanPipelineCache&>(*options.cache).handle : VK_NULL_HANDLE;
}

// A missing shader counts as 0, so `PartKey` can also describe a pipeline that has no pixel
// shader.
uint64_t IdOf(const Ref<Shader>& shader) {
  return shader ? static_cast<const VulkanShader&>(*shader).id() : 0;
}

// The shader modules of one compilation.
class Stages {
 public:
  explicit Stages(Core& core) : core_(core) {}
  // Vulkan lets a module go as soon as the pipelines using it have been created, so nothing has to
  // be kept for the GPU here.
  ~Stages() {
    for (const auto& stage : infos) {
      core_.vk.vkDestroyShaderModule(core_.device, stage.module, nullptr);
    }
  }

  // The SPIR-V depends on the layout as well as on the shader, which is why `PartKey` puts the
  // layout's id beside the shader's. On failure nothing is added, and the destructor still frees
  // the modules added before.
  bool Add(const Shader& shader, const BindingLayout& layout) {
    const std::vector<uint32_t> words = static_cast<const VulkanShader&>(shader).WordsFor(layout);
    const VkShaderModuleCreateInfo create = {.sType = VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO,
                                             .codeSize = words.size() * sizeof(uint32_t),
                                             .pCode = words.data()};
    VkShaderModule module;
    if (!core_.Check(core_.vk.vkCreateShaderModule(core_.device, &create, nullptr, &module),
                     "vkCreateShaderModule")) {
      return false;
    }
    infos.push_back({.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO,
                     .stage = ToVulkan(shader.stage()),
                     .module = module,
                     .pName = "main"});
    return true;
  }

  // Growing this vector can move its elements, so take `data()` after the last `Add`.
  std::vector<VkPipelineShaderStageCreateInfo> infos;

 private:
  Core& core_;
};

// The fixed-function state in Vulkan's structures, which point into each other.
struct FixedState {
  FixedState(const GraphicsPipelineDesc& desc, const Core& core) {
    DescribeVertexInput(desc);
    DescribeRaster(desc.raster, core.info.features);
    DescribeDepthStencil(desc.depth_stencil);
    DescribeOutput(desc, core);
  }
  // A copy would still point at the blends, formats and attributes of the original.
  FixedState(const FixedState&) = delete;

  // Packs the attributes tightly into one buffer at binding 0, with locations in the order of the
  // description. The stride so far is the offset of the next attribute: formats of 12 and 8 bytes
  // land at offsets 0 and 12 and leave a stride of 20.
  void DescribeVertexInput(const GraphicsPipelineDesc& desc) {
    for (const Format format : desc.vertex_attributes) {
      attributes.push_back(
          {static_cast<uint32_t>(attributes.size()), 0, ToVulkan(format), vertex_buffer.stride});
      vertex_buffer.stride += Describe(format).block_bytes;
    }
    // With no attributes no binding is declared either, as for a vertex shader that makes its own
    // vertices.
    vertex_input.vertexBindingDescriptionCount = attributes.empty() ? 0 : 1;
    vertex_input.pVertexBindingDescriptions = &vertex_buffer;
    vertex_input.vertexAttributeDescriptionCount = static_cast<uint32_t>(attributes.size());
    vertex_input.pVertexAttributeDescriptions = attributes.data();
    assembly.topology = ToVulkan(desc.topology);
    // Restart is for strips, where an index can end one strip and begin the next. For lists Vulkan
    // allows it only with an additional feature.
    assembly.primitiveRestartEnable =
        desc.topology == Topology::kTriangleStrip || desc.topology == Topology::kLineStrip;
  }

  void DescribeRaster(const RasterState& state, const Features& features) {
    // Enabling clamping is what turns depth clipping off in Vulkan. On a device without the
    // feature, clipping stays on whatever the description says.
    raster.depthClampEnable = !state.depth_clip && features.depth_clamp;
    // Wireframe falls back to filled triangles where the device lacks it, since asking for line
    // mode without the feature is invalid.
    raster.polygonMode =
        state.wireframe && features.wireframe ? VK_POLYGON_MODE_LINE : VK_POLYGON_MODE_FILL;
    raster.cullMode = ToVulkan(state.cull_mode);
    raster.frontFace =
        state.front_counter_clockwise ? VK_FRONT_FACE_COUNTER_CLOCKWISE : VK_FRONT_FACE_CLOCKWISE;
    // Either bias alone is enough to enable it; with both at 0 it stays off.
    raster.depthBiasEnable = state.depth_bias != 0 || state.slope_scaled_depth_bias != 0;
    raster.depthBiasConstantFactor = static_cast<float>(state.depth_bias);
    raster.depthBiasSlopeFactor = state.slope_scaled_depth_bias;
    // Widths other than 1 need a device feature, and the zero left by initialization would not do.
    raster.lineWidth = 1;
  }

  void DescribeDepthStencil(const DepthStencilState& state) {
    // Both faces share the read and write masks. The reference value is left at 0 because it is
    // dynamic state, set while recording.
    const auto face = [&](const StencilFace& ops) -> VkStencilOpState {
      return {ToVulkan(ops.fail), ToVulkan(ops.pass),      ToVulkan(ops.depth_fail),
              ToVulkan(ops.func), state.stencil_read_mask, state.stencil_write_mask};
    };
    depth_stencil.depthTestEnable = state.depth_test;
    depth_stencil.depthWriteEnable = state.depth_write;
    // With the test off the operator is ignored and keeps its zero value, so `depth_func` need not
    // be meaningful then. The stencil faces below are treated alike.
    if (state.depth_test) depth_stencil.depthCompareOp = ToVulkan(state.depth_func);
    depth_stencil.stencilTestEnable = state.stencil_test;
    if (state.stencil_test) {
      depth_stencil.front = face(state.front);
      depth_stencil.back = face(state.back);
    }
  }

  void DescribeOutput(const GraphicsPipelineDesc& desc, const Core& core) {
    const TargetFormats& targets = desc.targets;
    for (uint32_t i = 0; i < targets.color_count(); ++i) {
      const BlendState& state = desc.blend[i];
      // A format that the device cannot blend is overwritten; asking anyway is undefined.
      if (state.enable && QueryFormatSupport(core, targets.colors[i]).blendable) {
        // This leaves out the last member, the write mask, and so zeroes it. The mask must
        // therefore be set after this assignment.
        blends[i] = {VK_TRUE,
                     ToVulkan(state.src),
                     ToVulkan(state.dst),
                     ToVulkan(state.op),
                     ToVulkan(state.src_alpha),
                     ToVulkan(state.dst_alpha),
                     ToVulkan(state.op_alpha)};
      }
      // Without a pixel shader the colour outputs would be undefined, so writing is masked off and
      // the targets keep their contents. A gap among the targets, marked `kUnknown`, is masked
      // too.
      const bool is_written = desc.pixel_shader && targets.colors[i] != Format::kUnknown;
      blends[i].colorWriteMask = is_written ? state.write_mask & kColorMaskAll : 0;
      color_formats[i] = ToVulkan(targets.colors[i]);
    }
    // Vulkan wants the blend state and the rendering info to agree on the number of colour
    // attachments, gaps included.
    blend.attachmentCount = rendering.colorAttachmentCount = targets.color_count();
    blend.pAttachments = blends;
    // The flag bits equal the counts they stand for: 4 samples is `VK_SAMPLE_COUNT_4_BIT`, whose
    // value is 4.
    multisample.rasterizationSamples = static_cast<VkSampleCountFlagBits>(targets.samples);
    rendering.pColorAttachmentFormats = color_formats;
    rendering.depthAttachmentFormat = ToVulkan(targets.depth);
    // Depth and stencil share one image format. Without stencil the field stays
    // `VK_FORMAT_UNDEFINED`.
    if (Describe(targets.depth).has_stencil) {
      rendering.stencilAttachmentFormat = rendering.depthAttachmentFormat;
    }
  }

  // These must be set on the command buffer before drawing. In exchange, changing them needs no
  // other pipeline, and they are absent from `PartKey`.
  static constexpr VkDynamicState kDynamic[] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR,
                                                VK_DYNAMIC_STATE_STENCIL_REFERENCE,
                                                VK_DYNAMIC_STATE_BLEND_CONSTANTS};

  VkVertexInputBindingDescription vertex_buffer{};
  std::vector<VkVertexInputAttributeDescription> attributes;
  VkPipelineColorBlendAttachmentState blends[kMaxColorTargets] = {};
  VkFormat color_formats[kMaxColorTargets] = {};

  VkPipelineVertexInputStateCreateInfo vertex_input{
      VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
  VkPipelineInputAssemblyStateCreateInfo assembly{
      VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
  // The counts are still fixed here although the rectangles themselves are dynamic, hence the null
  // pointers to them.
  VkPipelineViewportStateCreateInfo viewport{
      .sType = VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO,
      .viewportCount = 1,
      .scissorCount = 1};
  VkPipelineRasterizationStateCreateInfo raster{
      VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
  VkPipelineMultisampleStateCreateInfo multisample{
      VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
  VkPipelineDepthStencilStateCreateInfo depth_stencil{
      VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO};
  VkPipelineColorBlendStateCreateInfo blend{
      VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
  VkPipelineDynamicStateCreateInfo dynamic{
      .sType = VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO,
      .dynamicStateCount = std::size(kDynamic),
      .pDynamicStates = kDynamic};
  VkPipelineRenderingCreateInfo rendering{VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO};
};

// Used for whole pipelines, parts and links alike. `create` and all that it points to need to last
// only for this call.
std::unique_ptr<PipelineHandle> CreateGraphics(const CorePtr& core, VkPipelineCache cache,
                                               const VkGraphicsPipelineCreateInfo& create) {
  VkPipeline handle;
  const VkResult result =
      core->vk.vkCreateGraphicsPipelines(core->device, cache, 1, &create, nullptr, &handle);
  if (!core->Check(result, "vkCreateGraphicsPipelines")) return nullptr;
  return std::make_unique<PipelineHandle>(core, handle);
}

}  // namespace

// Compiling a part builds the shaders of that part alone, so the vertex input and output parts
// have no stages at all. A missing pixel shader is no failure; the pipeline then has just its
// vertex stage.
std::unique_ptr<PipelineHandle> CompileGraphics(const CorePtr& core,
                                                const GraphicsPipelineDesc& desc,
                                                const VulkanLayout& layout,
                                                VkGraphicsPipelineLibraryFlagsEXT part) {
  // `kWholePipeline` is 0 and would match no bit, so it is tested by itself and includes
  // everything.
  const auto includes = [part](VkGraphicsPipelineLibraryFlagBitsEXT wanted) {
    return part == kWholePipeline || (part & wanted);
  };
  Stages stages(*core);
  if (includes(VK_GRAPHICS_PIPELINE_LIBRARY_PRE_RASTERIZATION_SHADERS_BIT_EXT) &&
      !stages.Add(*desc.vertex_shader, layout)) {
    return nullptr;
  }
  if (includes(VK_GRAPHICS_PIPELINE_LIBRARY_FRAGMENT_SHADER_BIT_EXT) && desc.pixel_shader &&
      !stages.Add(*desc.pixel_shader, layout)) {
    return nullptr;
  }

  // A part ignores the state of the other parts, but the validation layer trips over their formats.
  FixedState state(desc, *core);
  if (!includes(VK_GRAPHICS_PIPELINE_LIBRARY_FRAGMENT_OUTPUT_INTERFACE_BIT_EXT)) {
    // Back to no attachments and undefined formats, keeping only the structure type.
    state.rendering = {VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO};
  }
  VkGraphicsPipelineCreateInfo create = {.sType = VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO,
                                         .stageCount = static_cast<uint32_t>(stages.infos.size()),
                                         .pStages = stages.infos.data(),
                                         .pVertexInputState = &state.vertex_input,
                                         .pInputAssemblyState = &state.assembly,
                                         .pViewportState = &state.viewport,
                                         .pRasterizationState = &state.raster,
                                         .pMultisampleState = &state.multisample,
                                         .pDepthStencilState = &state.depth_stencil,
                                         .pColorBlendState = &state.blend,
                                         .pDynamicState = &state.dynamic,
                                         .layout = layout.pipeline_layout()};
  // The rendering info hangs behind this structure, so a part receives both through a single
  // `pNext`.
  const VkGraphicsPipelineLibraryCreateInfoEXT library = {
      VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_LIBRARY_CREATE_INFO_EXT, &state.rendering, part};
  // A part always describes its targets through the rendering info and gets no render pass, so it
  // relies on dynamic rendering. A whole pipeline uses that where the device has it, and otherwise
  // a render pass that matches the target formats.
  if (part != kWholePipeline) {
    create.pNext = &library;
    create.flags = VK_PIPELINE_CREATE_LIBRARY_BIT_KHR;
  } else if (core->info.features.dynamic_rendering) {
    create.pNext = &state.rendering;
  } else {
    create.renderPass = core->RenderPassFor(desc.targets);
  }
  return CreateGraphics(core, CacheOf(desc.options), create);
}

std::unique_ptr<PipelineHandle> CompileCompute(const CorePtr& core, const ComputePipelineDesc& desc,
                                               const VulkanLayout& layout) {
  Stages stages(*core);
  if (!stages.Add(*desc.shader, layout)) return nullptr;
  const VkComputePipelineCreateInfo create = {
      .sType = VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO,
      .stage = stages.infos.front(),
      .layout = layout.pipeline_layout()};
  VkPipeline handle;
  const VkResult result = core->vk.vkCreateComputePipelines(core->device, CacheOf(desc.options), 1,
                                                            &create, nullptr, &handle);
  if (!core->Check(result, "vkCreateComputePipelines")) return nullptr;
  return std::make_unique<PipelineHandle>(core, handle);
}

// The shaders were compiled with the parts, so no stages or state are given here, and no
// optimization across the parts is requested. `layout` should be the one the parts were compiled
// with.
std::unique_ptr<PipelineHandle> LinkParts(
    const CorePtr& core, const VulkanLayout& layout,
    std::vector<std::shared_ptr<const PipelineHandle>> parts) {
  std::vector<VkPipeline> handles;
  for (const auto& part : parts) handles.push_back(part->handle);
  const VkPipelineLibraryCreateInfoKHR libraries = {
      VK_STRUCTURE_TYPE_PIPELINE_LIBRARY_CREATE_INFO_KHR, nullptr,
      static_cast<uint32_t>(handles.size()), handles.data()};
  auto linked = CreateGraphics(core, VK_NULL_HANDLE,
                               {.sType = VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO,
                                .pNext = &libraries,
                                .layout = layout.pipeline_layout()});
  // The linked pipeline shares ownership of its parts, so they live at least as long as it does.
  // If linking fails, the references are dropped on return.
  if (linked) linked->parts = std::move(parts);
  return linked;
}

// The key is the raw bytes of the relevant fields, meant for comparing within one run since it
// holds ids. Two descriptions that differ only in blending get the same key for three of the parts
// and another for the output part.
std::string PartKey(const GraphicsPipelineDesc& desc, const VulkanLayout& layout,
                    VkGraphicsPipelineLibraryFlagBitsEXT part) {
  std::string key;
  // Only for values without padding.
  const auto add = [&key](const auto&... values) {
    (key.append(reinterpret_cast<const char*>(&values), sizeof values), ...);
  };
  // Coming first, this keeps the keys of different parts apart even if the bytes after it agree.
  add(part);
  switch (part) {
    case VK_GRAPHICS_PIPELINE_LIBRARY_VERTEX_INPUT_INTERFACE_BIT_EXT:
      add(desc.topology);
      // The number of attributes needs no entry of its own: formats have one size and come last,
      // so the length of the key tells it.
      for (const Format format : desc.vertex_attributes) add(format);
      break;
    case VK_GRAPHICS_PIPELINE_LIBRARY_PRE_RASTERIZATION_SHADERS_BIT_EXT:
      add(layout.id(), IdOf(desc.vertex_shader), desc.raster);
      break;
    case VK_GRAPHICS_PIPELINE_LIBRARY_FRAGMENT_SHADER_BIT_EXT:
      // Colour formats and blending are left out, so one compiled pixel shader can serve pipelines
      // that differ in those.
      add(layout.id(), IdOf(desc.pixel_shader), desc.depth_stencil, desc.targets.depth,
          desc.targets.samples);
      break;
    default:
      // Whether there is a pixel shader matters here, but not which one, because `DescribeOutput`
      // clears the write masks when there is none.
      add(desc.targets, desc.blend, static_cast<bool>(desc.pixel_shader));
  }
  return key;
}

}  // namespace kestrane::gpu::vulkan
