/*
 * Runs shaders on a software Vulkan device so that tests can read back exactly what they wrote.
 * One VulkanHost, built at first use, holds the device, queue and allocator, and each HostJob
 * records into a command buffer of its own. Buffers, images and samplers are created at once, but
 * uploads, draws, dispatches, resolves and downloads are merely recorded and take effect when Run
 * submits them and waits. Downloaded bytes are therefore to be read after Run and before the job
 * is destroyed, since the job releases whatever it made. A full barrier precedes each recorded
 * step, so steps see the results of those before them.
 */
#include "tests/qorlith-sdk/graphics/pipeline/shader/vulkan_host.h"

#include <algorithm>
#include <ranges>
#include <stdexcept>
#include <string>

namespace qor::graphics::test {
namespace {

// MakeGraphicsPipeline declares this pair of formats, so the images given to Draw have to be made
// with them. MakeImage also tells depth from color by comparing with kDepthFormat; an image of any
// other format gets the color aspect.
constexpr VkFormat kColorFormat = VK_FORMAT_R32G32B32A32_SFLOAT;
constexpr VkFormat kDepthFormat = VK_FORMAT_D32_SFLOAT;
// Every image stays in this layout.
constexpr VkImageLayout kLayout = VK_IMAGE_LAYOUT_GENERAL;
// Capacity of the pool that BindDescriptors makes for each call, counted per type over all the
// sets together. A binding with an array of 3 storage buffers takes 3 of the 32.
constexpr uint32_t kMaxDescriptorsOfAType = 32;

// Positive status codes count as failures too, so VK_INCOMPLETE throws. The message holds the
// enum's number: VK_ERROR_DEVICE_LOST gives "Vulkan error -4".
void Check(VkResult result) {
  if (result != VK_SUCCESS) throw std::runtime_error("Vulkan error " + std::to_string(result));
}

// The expected values are exact, so the software device is the one to use where there are several.
VkPhysicalDevice ChooseAdapter(VkInstance instance) {
  // The first call asks for the count, the second fills the vector. With no adapters the loop
  // below does nothing and the final throw is reached.
  uint32_t count = 0;
  Check(vkEnumeratePhysicalDevices(instance, &count, nullptr));
  std::vector<VkPhysicalDevice> adapters(count);
  Check(vkEnumeratePhysicalDevices(instance, &count, adapters.data()));
  // The first CPU device wins. A machine that has just a hardware GPU ends in the throw; there is
  // no fallback to it.
  for (const VkPhysicalDevice adapter : adapters) {
    VkPhysicalDeviceProperties properties;
    vkGetPhysicalDeviceProperties(adapter, &properties);
    if (properties.deviceType == VK_PHYSICAL_DEVICE_TYPE_CPU) return adapter;
  }
  throw std::runtime_error("no software Vulkan device");
}

VkDevice CreateDevice(VkPhysicalDevice adapter) {
  // The feature structs are chained by pNext: device info, then 1.2, then 1.3. This one isn't
  // const because pNext in a feature struct is a pointer to non-const. Draw depends on
  // dynamicRendering, as it starts rendering without a render pass object. If the adapter lacks a
  // feature requested here, device creation fails and Check throws.
  VkPhysicalDeviceVulkan13Features vulkan_1_3{
      .sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES,
      .shaderDemoteToHelperInvocation = VK_TRUE,
      .dynamicRendering = VK_TRUE};
  const VkPhysicalDeviceVulkan12Features vulkan_1_2{
      .sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES,
      .pNext = &vulkan_1_3,
      .scalarBlockLayout = VK_TRUE};
  // The core features that the adapter reports are handed back unchanged as the ones to enable, so
  // shaders may use whatever it supports and nothing unsupported is requested.
  VkPhysicalDeviceFeatures all_features;
  vkGetPhysicalDeviceFeatures(adapter, &all_features);
  const float priority = 1;
  // The family index stays 0, and that family has to offer both graphics and compute. The queue
  // fetched by VulkanHost and the command pool of HostJob use family 0 as well, so the three must
  // change together.
  const VkDeviceQueueCreateInfo queue{.sType = VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO,
                                      .queueCount = 1,
                                      .pQueuePriorities = &priority};
  const VkDeviceCreateInfo info{.sType = VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO,
                                .pNext = &vulkan_1_2,
                                .queueCreateInfoCount = 1,
                                .pQueueCreateInfos = &queue,
                                .pEnabledFeatures = &all_features};
  VkDevice device;
  Check(vkCreateDevice(adapter, &info, nullptr, &device));
  return device;
}

// Covers one mip level from its origin, in all layers of the image. The row length and height left
// at zero mean tightly packed texels. Sizes halve per level but stop at 1: an extent of 5 x 2
// gives 2 x 1 at level 1 and 1 x 1 at level 2, where the shift alone would give 1 x 0.
VkBufferImageCopy WholeLevel(const HostImage& image, uint32_t level) {
  const auto shrink = [&](uint32_t size) { return std::max(size >> level, 1u); };
  return {.imageSubresource = {image.aspect, level, 0, image.layers},
          .imageExtent = {shrink(image.extent.width), shrink(image.extent.height),
                          shrink(image.extent.depth)}};
}

VkRenderingAttachmentInfo ClearedAttachment(const HostImage& image, VkClearValue clear) {
  return {.sType = VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO,
          .imageView = image.view,
          .imageLayout = kLayout,
          .loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR,
          .storeOp = VK_ATTACHMENT_STORE_OP_STORE,
          .clearValue = clear};
}

// An image or sampler leaves the buffer list empty and counts as one descriptor, while several
// buffers form an array. The set layout and the descriptor write both take their count from here,
// so the two agree.
uint32_t DescriptorCount(const Descriptor& descriptor) {
  return std::max(static_cast<uint32_t>(descriptor.buffers.size()), 1u);
}

}  // namespace

// The first call builds the host. If the constructor throws, the static stays uninitialized and
// the next call tries again.
VulkanHost& VulkanHost::Get() {
  // Never destroyed: the driver may be gone by the time that static objects are.
  static VulkanHost* const host = new VulkanHost;
  return *host;
}

VulkanHost::VulkanHost() {
  // The order matters: volk has to find the loader before vkCreateInstance can be called, and
  // volkLoadInstance has to fill in the remaining function pointers before an adapter or device is
  // asked for.
  Check(volkInitialize());
  const VkApplicationInfo application{.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO,
                                      .apiVersion = VK_API_VERSION_1_3};
  const VkInstanceCreateInfo instance_info{.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO,
                                           .pApplicationInfo = &application};
  Check(vkCreateInstance(&instance_info, nullptr, &instance_));
  volkLoadInstance(instance_);
  const VkPhysicalDevice adapter = ChooseAdapter(instance_);
  device_ = CreateDevice(adapter);
  vkGetDeviceQueue(device_, 0, 0, &queue_);

  // With volk the Vulkan functions are pointers loaded at run time, so VMA is given the two lookup
  // functions and finds the others through them.
  const VmaVulkanFunctions functions{vkGetInstanceProcAddr, vkGetDeviceProcAddr};
  const VmaAllocatorCreateInfo allocator_info{.physicalDevice = adapter,
                                              .device = device_,
                                              .pVulkanFunctions = &functions,
                                              .instance = instance_};
  Check(vmaCreateAllocator(&allocator_info, &allocator_));
}

// Creates an object and queues its destruction in one step, so callers can drop the handle. Info
// is deduced from the function passed, which is why callers can write it as a bare braced list.
template <typename Handle, typename Info>
Handle HostJob::Make(VkResult (*create)(VkDevice, const Info*, const VkAllocationCallbacks*,
                                        Handle*),
                     void (*destroy)(VkDevice, Handle, const VkAllocationCallbacks*),
                     const Info& info) {
  Handle handle;
  Check(create(host_.device_, &info, nullptr, &handle));
  // Reached just when creation succeeded, so a failed object is never destroyed. The handle is
  // captured by value, but the host is reached through this job, which therefore has to stay where
  // it is.
  destructors_.push_back([=, this] { destroy(host_.device_, handle, nullptr); });
  return handle;
}

HostJob::HostJob() : host_(VulkanHost::Get()) {
  // The pool is the first object the job makes, so it is the last one destroyed, and its command
  // buffer goes with it.
  const VkCommandBufferAllocateInfo allocation{
      .sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO,
      .commandPool = Make(vkCreateCommandPool, vkDestroyCommandPool,
                          {VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO}),
      .commandBufferCount = 1};
  Check(vkAllocateCommandBuffers(host_.device_, &allocation, &commands_));
  // Recording starts here, so the other methods can add commands at once, until Run ends it.
  const VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
  Check(vkBeginCommandBuffer(commands_, &begin));
}

HostJob::~HostJob() {
  // Newest first, so that dependents go before what they were made from, such as a view before its
  // image. The device must be done with the objects by now, which the wait in Run ensures.
  for (const auto& destroy : destructors_ | std::views::reverse) destroy();
}

HostBuffer HostJob::MakeBuffer(size_t size) {
  // The usages cover uniform and storage bindings and both directions of copying, so one kind of
  // buffer serves shaders, Upload and Download. The size has to be above zero.
  const VkBufferCreateInfo info{
      .sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO,
      .size = size,
      .usage = VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT | VK_BUFFER_USAGE_STORAGE_BUFFER_BIT |
               VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT};
  // The buffer stays mapped for its whole life, and coherent memory needs no flush or invalidate
  // around the accesses of the host.
  const VmaAllocationCreateInfo memory{
      .flags = VMA_ALLOCATION_CREATE_MAPPED_BIT,
      .requiredFlags = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT};
  VkBuffer buffer;
  VmaAllocation allocation;
  VmaAllocationInfo placement;
  Check(vmaCreateBuffer(host_.allocator_, &info, &memory, &buffer, &allocation, &placement));
  destructors_.push_back([=, this] { vmaDestroyBuffer(host_.allocator_, buffer, allocation); });
  return {buffer, {static_cast<std::byte*>(placement.pMappedData), size}};
}

HostBuffer HostJob::MakeBuffer(std::span<const std::byte> contents) {
  // The bytes are copied right away, so the caller's contents may go once this returns. Submitting
  // the queue makes such earlier host writes visible to the device, so they need no barrier.
  const HostBuffer buffer = MakeBuffer(contents.size());
  std::ranges::copy(contents, buffer.bytes.begin());
  return buffer;
}

HostImage HostJob::MakeImage(const ImageShape& shape) {
  // Apart from 3D, every shape is a 2D image seen through its view type. A cube view also needs
  // the compatibility flag, and six layers from the caller.
  const VkImageCreateInfo info{
      .sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO,
      .flags =
          shape.type == VK_IMAGE_VIEW_TYPE_CUBE ? VkFlags{VK_IMAGE_CREATE_CUBE_COMPATIBLE_BIT} : 0,
      .imageType = shape.type == VK_IMAGE_VIEW_TYPE_3D ? VK_IMAGE_TYPE_3D : VK_IMAGE_TYPE_2D,
      .format = shape.format,
      .extent = shape.extent,
      .mipLevels = shape.levels,
      .arrayLayers = shape.layers,
      .samples = shape.samples,
      .usage = shape.usage | VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT};
  // No mapping is requested, so texels go in and out through Upload and Download.
  const VmaAllocationCreateInfo memory{};
  VkImage image;
  VmaAllocation allocation;
  Check(vmaCreateImage(host_.allocator_, &info, &memory, &image, &allocation, nullptr));
  destructors_.push_back([=, this] { vmaDestroyImage(host_.allocator_, image, allocation); });

  const VkImageAspectFlags aspect =
      shape.format == kDepthFormat ? VK_IMAGE_ASPECT_DEPTH_BIT : VK_IMAGE_ASPECT_COLOR_BIT;
  const VkImageSubresourceRange whole{aspect, 0, shape.levels, 0, shape.layers};
  // The old layout is left undefined, which discards the contents: texels are unspecified until
  // something writes them. Since this is recorded in the job's own commands, the image is usable
  // by later commands of the same job.
  const VkImageMemoryBarrier to_general{.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER,
                                        .newLayout = kLayout,
                                        .image = image,
                                        .subresourceRange = whole};
  vkCmdPipelineBarrier(commands_, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT,
                       VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 0, nullptr, 0, nullptr, 1,
                       &to_general);
  const VkImageView view = Make(vkCreateImageView, vkDestroyImageView,
                                {.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO,
                                 .image = image,
                                 .viewType = shape.type,
                                 .format = shape.format,
                                 .subresourceRange = whole});
  return {image, view, aspect, shape.extent, shape.layers};
}

// The mipmap mode is left at nearest whatever the filter. Without the raised maxLod, its zero
// default would keep sampling from reaching the smaller levels.
VkSampler HostJob::MakeSampler(VkFilter filter) {
  return Make(vkCreateSampler, vkDestroySampler,
              {.sType = VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO,
               .magFilter = filter,
               .minFilter = filter,
               .addressModeU = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE,
               .addressModeV = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE,
               .addressModeW = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE,
               .maxLod = VK_LOD_CLAMP_NONE});
}

void HostJob::Upload(const HostImage& image, uint32_t level, std::span<const std::byte> texels) {
  const VkBufferImageCopy region = WholeLevel(image, level);
  Barrier();
  // The texels go into a temporary buffer now and the copy runs in Run. The job owns that buffer,
  // so it outlives the recorded command.
  vkCmdCopyBufferToImage(commands_, MakeBuffer(texels).buffer, image.image, kLayout, 1, &region);
}

void HostJob::Draw(const RasterPass& pass, const DescriptorSets& sets, float clear) {
  // Both attachments are cleared on each draw, so nothing carries over from an earlier draw to the
  // same images.
  const auto color = ClearedAttachment(pass.color, {.color = {{clear, clear, clear, clear}}});
  const auto depth = ClearedAttachment(pass.depth, {.depthStencil = {1.0f}});
  const VkRenderingInfo rendering{
      .sType = VK_STRUCTURE_TYPE_RENDERING_INFO,
      .renderArea = {{}, {pass.color.extent.width, pass.color.extent.height}},
      .layerCount = 1,
      .colorAttachmentCount = 1,
      .pColorAttachments = &color,
      .pDepthAttachment = &depth};
  constexpr auto kPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
  // This has to come before rendering begins, as a general memory barrier like this isn't allowed
  // inside it.
  Barrier();
  // The inner call runs first: it binds the sets and yields the layout that the pipeline is then
  // built with. The sets stay bound because the pipeline uses that very layout.
  BindPipeline(kPoint, MakeGraphicsPipeline(pass, BindDescriptors(kPoint, sets)));
  vkCmdBeginRendering(commands_, &rendering);
  vkCmdDraw(commands_, pass.strip_vertex_count, 1, 0, 0);
  vkCmdEndRendering(commands_);
}

void HostJob::Dispatch(std::span<const uint32_t> shader, const DescriptorSets& sets,
                       uint32_t count) {
  // The count is a number of workgroups along x, not of invocations: with a local size of 8, a
  // count of 2 runs 16.
  const VkComputePipelineCreateInfo info{
      .sType = VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO,
      .stage = MakeStage(VK_SHADER_STAGE_COMPUTE_BIT, shader),
      .layout = BindDescriptors(VK_PIPELINE_BIND_POINT_COMPUTE, sets)};
  VkPipeline pipeline;
  Check(vkCreateComputePipelines(host_.device_, VK_NULL_HANDLE, 1, &info, nullptr, &pipeline));
  Barrier();
  BindPipeline(VK_PIPELINE_BIND_POINT_COMPUTE, pipeline);
  vkCmdDispatch(commands_, count, 1, 1);
}

void HostJob::Resolve(const HostImage& source, const HostImage& target) {
  // Averages level 0 of the first layer. The source is multisampled, the target has one sample per
  // texel and is at least as large.
  const VkImageSubresourceLayers level{source.aspect, 0, 0, 1};
  const VkImageResolve region{level, {}, level, {}, source.extent};
  Barrier();
  vkCmdResolveImage(commands_, source.image, kLayout, target.image, kLayout, 1, &region);
}

HostBuffer HostJob::Download(const HostImage& image, size_t texel_size) {
  // Room for level 0 of an image with one layer and a depth of 1: 4 x 2 texels of 16 bytes need
  // 128 bytes.
  const HostBuffer buffer = MakeBuffer(texel_size * image.extent.width * image.extent.height);
  const VkBufferImageCopy region = WholeLevel(image, 0);
  Barrier();
  vkCmdCopyImageToBuffer(commands_, image.image, kLayout, buffer.buffer, 1, &region);
  return buffer;
}

void HostJob::Run() {
  // The host stage in this last barrier makes what shaders and copies wrote visible to reads
  // through the mapped buffers.
  Barrier();
  Check(vkEndCommandBuffer(commands_));
  const VkSubmitInfo submit{.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO,
                            .commandBufferCount = 1,
                            .pCommandBuffers = &commands_};
  Check(vkQueueSubmit(host_.queue_, 1, &submit, VK_NULL_HANDLE));
  // Waiting here stands in for a fence. The command buffer has been ended, so a job runs once and
  // further work needs a new job.
  Check(vkQueueWaitIdle(host_.queue_));
}

// Orders all earlier commands before all later ones and makes their writes visible to any access.
// It is broader than any single step needs, which spares the callers from tracking who uses what.
void HostJob::Barrier() {
  const VkMemoryBarrier barrier{
      .sType = VK_STRUCTURE_TYPE_MEMORY_BARRIER,
      .srcAccessMask = VK_ACCESS_MEMORY_WRITE_BIT,
      .dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT};
  vkCmdPipelineBarrier(commands_, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT,
                       VK_PIPELINE_STAGE_ALL_COMMANDS_BIT | VK_PIPELINE_STAGE_HOST_BIT, 0, 1,
                       &barrier, 0, nullptr, 0, nullptr);
}

VkPipelineShaderStageCreateInfo HostJob::MakeStage(VkShaderStageFlagBits stage,
                                                   std::span<const uint32_t> words) {
  // Code size is in bytes, not words, and the entry point of each shader has to be named main. The
  // module is kept until the job ends, longer than the pipeline needs it.
  return {.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO,
          .stage = stage,
          .module = Make(vkCreateShaderModule, vkDestroyShaderModule,
                         {.sType = VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO,
                          .codeSize = words.size_bytes(),
                          .pCode = words.data()}),
          .pName = "main"};
}

VkPipelineLayout HostJob::BindDescriptors(VkPipelineBindPoint point, const DescriptorSets& sets) {
  // Positions are the numbering: sets[1][2] becomes set 1, binding 2 in the shader. An empty inner
  // vector still makes a set, which keeps the numbers of those after it.
  std::vector<VkDescriptorSetLayout> layouts;
  for (const std::vector<Descriptor>& set : sets) {
    std::vector<VkDescriptorSetLayoutBinding> bindings;
    for (uint32_t i = 0; i < set.size(); ++i) {
      // Visible to all stages, so the same description serves draws and dispatches.
      bindings.push_back({i, set[i].type, DescriptorCount(set[i]), VK_SHADER_STAGE_ALL});
    }
    layouts.push_back(Make(vkCreateDescriptorSetLayout, vkDestroyDescriptorSetLayout,
                           {.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO,
                            .bindingCount = static_cast<uint32_t>(bindings.size()),
                            .pBindings = bindings.data()}));
  }
  const auto set_count = static_cast<uint32_t>(sets.size());
  // The pool has room for these four types, so a binding of another type needs an entry here.
  const VkDescriptorPoolSize sizes[] = {{VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, kMaxDescriptorsOfAType},
                                        {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, kMaxDescriptorsOfAType},
                                        {VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, kMaxDescriptorsOfAType},
                                        {VK_DESCRIPTOR_TYPE_SAMPLER, kMaxDescriptorsOfAType}};
  const VkDescriptorSetAllocateInfo allocation{
      .sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO,
      .descriptorPool = Make(vkCreateDescriptorPool, vkDestroyDescriptorPool,
                             {.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO,
                              .maxSets = set_count,
                              .poolSizeCount = std::size(sizes),
                              .pPoolSizes = sizes}),
      .descriptorSetCount = set_count,
      .pSetLayouts = layouts.data()};
  std::vector<VkDescriptorSet> handles(set_count);
  Check(vkAllocateDescriptorSets(host_.device_, &allocation, handles.data()));

  for (uint32_t set = 0; set < set_count; ++set) {
    for (uint32_t i = 0; i < sets[set].size(); ++i) {
      const Descriptor& descriptor = sets[set][i];
      // Image and buffer pointers are both filled in, but Vulkan reads just the one that suits the
      // descriptor type.
      const VkWriteDescriptorSet write{.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET,
                                       .dstSet = handles[set],
                                       .dstBinding = i,
                                       .descriptorCount = DescriptorCount(descriptor),
                                       .descriptorType = descriptor.type,
                                       .pImageInfo = &descriptor.image,
                                       .pBufferInfo = descriptor.buffers.data()};
      vkUpdateDescriptorSets(host_.device_, 1, &write, 0, nullptr);
    }
  }
  const VkPipelineLayout layout = Make(vkCreatePipelineLayout, vkDestroyPipelineLayout,
                                       {.sType = VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO,
                                        .setLayoutCount = set_count,
                                        .pSetLayouts = layouts.data()});
  vkCmdBindDescriptorSets(commands_, point, layout, 0, set_count, handles.data(), 0, nullptr);
  return layout;
}

// Takes ownership of the pipeline. Make can't do so, because the functions that create pipelines
// also take a cache and a count.
void HostJob::BindPipeline(VkPipelineBindPoint point, VkPipeline pipeline) {
  destructors_.push_back([=, this] { vkDestroyPipeline(host_.device_, pipeline, nullptr); });
  vkCmdBindPipeline(commands_, point, pipeline);
}

VkPipeline HostJob::MakeGraphicsPipeline(const RasterPass& pass, VkPipelineLayout layout) {
  const VkPipelineShaderStageCreateInfo stages[] = {
      MakeStage(VK_SHADER_STAGE_VERTEX_BIT, pass.vertex_shader),
      MakeStage(VK_SHADER_STAGE_FRAGMENT_BIT, pass.pixel_shader)};
  // No vertex buffers are described, so the vertex shader has to derive its vertices from the
  // vertex index or from descriptors.
  const VkPipelineVertexInputStateCreateInfo input{
      VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
  const VkPipelineInputAssemblyStateCreateInfo assembly{
      .sType = VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO,
      .topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP};
  const VkRect2D area{{}, {pass.color.extent.width, pass.color.extent.height}};
  const VkViewport viewport{.width = static_cast<float>(area.extent.width),
                            .height = static_cast<float>(area.extent.height),
                            .maxDepth = 1};
  const VkPipelineViewportStateCreateInfo viewports{
      VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO, nullptr, 0, 1, &viewport, 1, &area};
  // Culling is left off, so both windings are drawn and the front face merely decides what the
  // fragment shader sees as front-facing.
  const VkPipelineRasterizationStateCreateInfo raster{
      .sType = VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO,
      .frontFace = VK_FRONT_FACE_CLOCKWISE,
      .lineWidth = 1};
  // The sample count has to equal that of both attachments. With 2 samples, a mask of 0b01 lets
  // just sample 0 be written.
  const VkPipelineMultisampleStateCreateInfo multisample{
      .sType = VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO,
      .rasterizationSamples = pass.samples,
      .pSampleMask = &pass.sample_mask};
  // The test passes for every fragment, yet has to be enabled, since Vulkan writes no depth while
  // it is off.
  const VkPipelineDepthStencilStateCreateInfo depth{
      .sType = VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO,
      .depthTestEnable = VK_TRUE,
      .depthWriteEnable = VK_TRUE,
      .depthCompareOp = VK_COMPARE_OP_ALWAYS};
  // Blending stays off, so all four channels are stored as the shader returned them.
  const VkPipelineColorBlendAttachmentState write_all{.colorWriteMask = 0b1111};
  const VkPipelineColorBlendStateCreateInfo blend{
      .sType = VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO,
      .attachmentCount = 1,
      .pAttachments = &write_all};
  // Takes the place of a render pass object, and has to match the attachments that Draw begins
  // rendering with.
  const VkPipelineRenderingCreateInfo formats{
      .sType = VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO,
      .colorAttachmentCount = 1,
      .pColorAttachmentFormats = &kColorFormat,
      .depthAttachmentFormat = kDepthFormat};
  const VkGraphicsPipelineCreateInfo info{.sType = VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO,
                                          .pNext = &formats,
                                          .stageCount = std::size(stages),
                                          .pStages = stages,
                                          .pVertexInputState = &input,
                                          .pInputAssemblyState = &assembly,
                                          .pViewportState = &viewports,
                                          .pRasterizationState = &raster,
                                          .pMultisampleState = &multisample,
                                          .pDepthStencilState = &depth,
                                          .pColorBlendState = &blend,
                                          .layout = layout};
  VkPipeline pipeline;
  Check(vkCreateGraphicsPipelines(host_.device_, VK_NULL_HANDLE, 1, &info, nullptr, &pipeline));
  return pipeline;
}

}  // namespace qor::graphics::test
