// Preparing 500 distinct pipelines with the tool mode, from a storage file, against creating the
// same 500 one by one straight through Vulkan. The tool mode also makes its own device, translates
// the shaders and writes its files; the baseline does none of that in its measured part.

#include <cstdlib>
#include <string_view>
#include <vector>

#include <sched.h>
#include <volk.h>

#include "benchmarks/harness.h"
#include "kestrane/src/device/device.h"
#include "kestrane/src/device/options.h"
#include "kestrane/src/gpu/vulkan/binding.h"
#include "kestrane/src/gpu/vulkan/convert.h"
#include "kestrane/src/gpu/vulkan/shader.h"
#include "kestrane/src/pipelines/pipeline_cache.h"
#include "kestrane/src/pipelines/pipeline_key.h"
#include "kestrane/src/pipelines/pipeline_storage.h"
#include "kestrane/src/pipelines/shader_cache.h"
#include "kestrane/src/tools/tool_modes.h"
#include "standin/authoring/microcode/assembler.h"
#include "tests/support/files.h"
#include "tests/support/wait.h"

using namespace kestrane;
using benchmarks::Require;

namespace {

constexpr int32_t kPipelines = 500;
constexpr uint32_t kTitle = 0x48560001;
// Both sides of the benchmark assemble these same two shaders, so they compile the same code.
constexpr std::string_view kVertexShader =
    "vfetch_full r1.xyz1, r0.x, vf0, DataFormat=FMT_32_32_32_FLOAT, Stride=3; mov oPos, r1";
constexpr std::string_view kPixelShader = "mul oC0, r0, c0";

// The index becomes the depth bias, the one field that sets the 500 pipelines apart. The hashes
// name the shaders in the storage file; RawVulkanSeconds only wants the key and passes zeros.
StoredPipeline Pipeline(int32_t index, uint64_t vertex_hash, uint64_t pixel_hash) {
  return {.vertex_hash = vertex_hash,
          .pixel_hash = pixel_hash,
          .key = {.color_formats = {gpu::Format::kRgba8Unorm},
                  .color_count = 1,
                  .sample_count = 1,
                  .topology = gpu::Topology::kTriangleList,
                  .cull_mode = gpu::CullMode::kNone,
                  .depth_clip = 1,
                  .depth_func = gpu::CompareFunc::kAlways,
                  .depth_bias = index,
                  .blend = {{{.write_mask = gpu::kColorMaskAll}}}}};
}

// Writes the input for one preparation: two shaders, and 500 pipelines that refer to them by the
// same microcode hashes under which they are recorded.
void WriteStorage(const platform::Path& path) {
  PipelineStorage storage;
  StoredRecords ignored;
  Require(storage.Open(path, ignored), "the storage is written");
  const std::vector<uint32_t> vertex = authoring::AssembleGuestShader(kVertexShader);
  const std::vector<uint32_t> pixel = authoring::AssembleGuestShader(kPixelShader);
  storage.RecordShader(ShaderKind::kVertex, MicrocodeHash(vertex), vertex);
  storage.RecordShader(ShaderKind::kPixel, MicrocodeHash(pixel), pixel);
  for (int32_t i = 0; i < kPipelines; ++i) {
    storage.RecordPipeline(Pipeline(i, MicrocodeHash(vertex), MicrocodeHash(pixel)));
  }
  storage.Flush();
  // Checked after the flush, so that a failure while writing is noticed here and not as a faster
  // preparation.
  Require(storage.storing(), "the storage is written");
}

double PrepareSeconds() {
  const test::TempFolder cache;
  // The title must be the one in the profile below, since the path of the storage file depends on
  // it.
  const platform::Path storage = PipelineStorage::PathFor(cache.path(), kTitle);
  const Profile profile{.title_id = kTitle};
  // Before each of the two runs the files of the last one are removed and the storage is written
  // afresh, untimed. Otherwise the second run could start from the results of the first.
  return benchmarks::BestSeconds(
      2, [&] { Require(Prepare(profile, {}, cache.path()) == 0, "the pipelines are prepared"); },
      [&] {
        (void)platform::RemoveTree(cache.path() / "kestrane");
        WriteStorage(storage);
      });
}

// The same shaders' SPIR-V, as the GPU layer gives it to Vulkan for the layout of the prepared
// pipelines. One pipeline is made through the pipeline cache for that layout.
struct RawShaders {
  std::vector<uint32_t> vertex;
  std::vector<uint32_t> pixel;
  // Borrowed from a pipeline in the pipeline cache, which must therefore outlive this struct and
  // any RawPipelines made from it.
  VkPipelineLayout layout = VK_NULL_HANDLE;
};

// The 500 pipelines made one after another straight through Vulkan, on the same device, from the
// same SPIR-V and with the same state, without a pipeline cache or threads.
class RawPipelines {
 public:
  RawPipelines(gpu::Device& device, const RawShaders& shaders, const PipelineKey& key)
      : device_(static_cast<VkDevice>(device.native_handles().device)),
        layout_(shaders.layout),
        desc_(DescribeKey(key)) {
    // Must come before the modules are made, since Module calls Vulkan through the pointers that
    // this loads.
    volkLoadDevice(device_);
    // Create chains a VkPipelineRenderingCreateInfo and gives no render pass, which is only
    // allowed with this feature.
    Require(device.features().dynamic_rendering, "the device draws without render passes");
    // Create writes most of its state out by hand. This compares those fixed values with what
    // DescribeKey derives from the key, so that a change to the key stops the benchmark instead of
    // making the two sides build different pipelines.
    Require(desc_.targets.color_count() == 1 && desc_.targets.depth == gpu::Format::kUnknown &&
                desc_.targets.samples == 1 && desc_.vertex_attributes.empty() &&
                !desc_.depth_stencil.depth_test && !desc_.depth_stencil.stencil_test &&
                !desc_.blend[0].enable && !desc_.raster.front_counter_clockwise,
            "the benchmark's pipelines have the state described here");
    vertex_ = Module(shaders.vertex);
    pixel_ = Module(shaders.pixel);
  }
  // Destroys the pipelines and modules but not the layout, which belongs to the pipeline cache.
  ~RawPipelines() {
    for (const VkPipeline pipeline : pipelines_) vkDestroyPipeline(device_, pipeline, nullptr);
    vkDestroyShaderModule(device_, vertex_, nullptr);
    vkDestroyShaderModule(device_, pixel_, nullptr);
  }

  // Fills in one complete pipeline and has the driver build it before returning. The structures
  // point at each other and at locals, so all of them have to stay alive until
  // vkCreateGraphicsPipelines has returned. Topology, cull mode and colour format come from the
  // key's description, and the depth bias from the caller.
  void Create(int32_t depth_bias) {
    const VkPipelineShaderStageCreateInfo stages[] = {
        {.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO,
         .stage = VK_SHADER_STAGE_VERTEX_BIT,
         .module = vertex_,
         .pName = "main"},
        {.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO,
         .stage = VK_SHADER_STAGE_FRAGMENT_BIT,
         .module = pixel_,
         .pName = "main"}};
    // Guest shaders fetch their vertices themselves.
    const VkPipelineVertexInputStateCreateInfo vertex_input{
        .sType = VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
    const VkPipelineInputAssemblyStateCreateInfo assembly{
        .sType = VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO,
        .topology = gpu::vulkan::ToVulkan(desc_.topology)};
    // Only the counts are given, because viewport and scissor are dynamic states.
    const VkPipelineViewportStateCreateInfo viewport{
        .sType = VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO,
        .viewportCount = 1,
        .scissorCount = 1};
    // A bias of 0 would switch the depth bias off; the caller starts at 500, so it is on in all of
    // these pipelines.
    const VkPipelineRasterizationStateCreateInfo raster{
        .sType = VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO,
        .polygonMode = VK_POLYGON_MODE_FILL,
        .cullMode = gpu::vulkan::ToVulkan(desc_.raster.cull_mode),
        .frontFace = VK_FRONT_FACE_CLOCKWISE,
        .depthBiasEnable = depth_bias != 0,
        .depthBiasConstantFactor = static_cast<float>(depth_bias),
        .lineWidth = 1};
    const VkPipelineMultisampleStateCreateInfo multisample{
        .sType = VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO,
        .rasterizationSamples = VK_SAMPLE_COUNT_1_BIT};
    // The zeroed fields leave the depth and stencil tests off, as the constructor has checked.
    const VkPipelineDepthStencilStateCreateInfo depth_stencil{
        .sType = VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO};
    const VkPipelineColorBlendAttachmentState blend_target{.colorWriteMask = gpu::kColorMaskAll};
    const VkPipelineColorBlendStateCreateInfo blend{
        .sType = VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO,
        .attachmentCount = 1,
        .pAttachments = &blend_target};
    constexpr VkDynamicState kDynamic[] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR,
                                           VK_DYNAMIC_STATE_STENCIL_REFERENCE,
                                           VK_DYNAMIC_STATE_BLEND_CONSTANTS};
    const VkPipelineDynamicStateCreateInfo dynamic{
        .sType = VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO,
        .dynamicStateCount = std::size(kDynamic),
        .pDynamicStates = kDynamic};
    const VkFormat color_format = gpu::vulkan::ToVulkan(desc_.targets.colors[0]);
    // Names the attachment format directly, in the place of a render pass.
    const VkPipelineRenderingCreateInfo rendering{
        .sType = VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO,
        .colorAttachmentCount = 1,
        .pColorAttachmentFormats = &color_format};
    const VkGraphicsPipelineCreateInfo create{
        .sType = VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO,
        .pNext = &rendering,
        .stageCount = std::size(stages),
        .pStages = stages,
        .pVertexInputState = &vertex_input,
        .pInputAssemblyState = &assembly,
        .pViewportState = &viewport,
        .pRasterizationState = &raster,
        .pMultisampleState = &multisample,
        .pDepthStencilState = &depth_stencil,
        .pColorBlendState = &blend,
        .pDynamicState = &dynamic,
        .layout = layout_};
    VkPipeline pipeline = VK_NULL_HANDLE;
    // The null handle is the pipeline cache: no pipeline can profit from one made before it
    // through such a cache.
    Require(vkCreateGraphicsPipelines(device_, VK_NULL_HANDLE, 1, &create, nullptr, &pipeline) ==
                VK_SUCCESS,
            "every pipeline is made");
    pipelines_.push_back(pipeline);
  }

 private:
  VkShaderModule Module(const std::vector<uint32_t>& words) const {
    // Vulkan wants the size in bytes although the code is an array of words, so 100 words are
    // given as 400.
    const VkShaderModuleCreateInfo create{.sType = VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO,
                                          .codeSize = words.size() * sizeof(uint32_t),
                                          .pCode = words.data()};
    VkShaderModule module = VK_NULL_HANDLE;
    Require(vkCreateShaderModule(device_, &create, nullptr, &module) == VK_SUCCESS,
            "the shaders are accepted");
    return module;
  }

  VkDevice device_;
  VkPipelineLayout layout_;
  gpu::GraphicsPipelineDesc desc_;
  VkShaderModule vertex_ = VK_NULL_HANDLE;
  VkShaderModule pixel_ = VK_NULL_HANDLE;
  std::vector<VkPipeline> pipelines_;
};

// Sets up everything the baseline needs outside the measured part: a device, the translated
// shaders, and one pipeline from the pipeline cache that supplies the layout. Only then are the
// 500 raw pipelines timed.
double RawVulkanSeconds() {
  Device device;
  Require(device.Create(nullptr, /*fsr=*/false, /*threads=*/0), "there is a device");
  ShaderCache shaders;
  shaders.Initialize(device.render_device(), {1, 1}, true);
  PipelineCache pipelines;
  pipelines.Initialize(device.render_device(), {}, device.pipeline_library());
  GuestShader* vertex =
      shaders.GetByMicrocode(ShaderKind::kVertex, authoring::AssembleGuestShader(kVertexShader));
  GuestShader* pixel =
      shaders.GetByMicrocode(ShaderKind::kPixel, authoring::AssembleGuestShader(kPixelShader));
  // Translation may still be going on when a shader is first asked for, so this asks again until
  // it is no longer pending and then takes the result.
  const auto host = [&](GuestShader& shader) {
    Require(test::Eventually([&] { return !shaders.HostShader(shader, 0).pending; }),
            "the shaders are translated");
    return shaders.HostShader(shader, 0).shader;
  };
  // The shader pointers are filled in below, and the bias stays 0 for the pipeline that goes
  // through the cache.
  PipelineKey key = Pipeline(0, 0, 0).key;
  key.vertex_shader = host(*vertex);
  key.pixel_shader = host(*pixel);
  PipelineCache::Pipeline* made = pipelines.Get(key, *vertex, pixel);
  device.render_device().WaitForCompilation();
  // Has to hold before `made->pipeline` is used for its layout.
  Require(made && pipelines.Ready(*made), "the pipeline cache makes the pipeline");
  // A reference into the pipeline, valid as long as the cache keeps that pipeline.
  const gpu::BindingLayout& layout = made->pipeline->layout();
  const auto words = [&](const gpu::Shader* shader) {
    // The words depend on the layout, so they are asked for with the one that the raw pipelines
    // will use. The cast holds because the device is a Vulkan one.
    return static_cast<const gpu::vulkan::VulkanShader&>(*shader).WordsFor(layout);
  };
  const RawShaders raw{words(key.vertex_shader), words(key.pixel_shader),
                       static_cast<const gpu::vulkan::VulkanLayout&>(layout).pipeline_layout()};

  // Depth biases that the pipeline cache has not made, so that the driver compiles each anew.
  int32_t next = kPipelines;
  // A single run, with biases 500 to 999. `next` lives outside the lambda, so further runs would
  // go on from 1000 and not repeat a pipeline.
  return benchmarks::BestSeconds(1, [&] {
    // Made inside the timed part, so the figure includes the two shader modules and the
    // destruction of the pipelines.
    RawPipelines made_raw(device.render_device(), raw, key);
    for (int32_t i = 0; i < kPipelines; ++i) made_raw.Create(next++);
  });
}

// Before any thread starts, which would keep the process's cores.
void UseCores(int count) {
  cpu_set_t cores;
  CPU_ZERO(&cores);
  for (int core = 0; core < count; ++core) CPU_SET(core, &cores);
  // The 0 stands for the calling thread. Threads started later inherit its mask, so a count of 8
  // holds them to cores 0 to 7.
  Require(sched_setaffinity(0, sizeof cores, &cores) == 0, "the benchmark has its cores");
}

}  // namespace

int main() {
  // The target holds for a machine of 8 cores.
  UseCores(8);
  // The driver's own cache would make every run but the first a warm one.
  setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
  // Set before PrepareSeconds, which opens the storage and requires that it is storing.
  cvars::FLAGS_kestrane_storage_() = true;
  const double ours = PrepareSeconds();
  const double baseline = RawVulkanSeconds();
  // The tool mode has to take no more than half the time: if the baseline needs 4 s, it may use 2
  // s.
  benchmarks::Report("prepare_pipelines", ours, baseline, 0.5);
}
