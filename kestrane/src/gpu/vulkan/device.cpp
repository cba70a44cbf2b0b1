/*
 * Implements the device interface on top of a shared Core, one context and a pipeline compiler.
 * Construction only ties the parts together; Initialize then starts the context, makes the filler
 * resources and, last, the compiler that takes them. Buffers and textures are created first and
 * then filled through the context, while pipelines are handed to the compiler. MakeDevice returns
 * a device only after Initialize has succeeded, and the creation methods rely on that.
 */
#include "kestrane/src/gpu/vulkan/device.h"

#include <fmt/core.h>

#include "kestrane/src/gpu/vulkan/context.h"
#include "kestrane/src/gpu/vulkan/shader.h"
#include "kestrane/src/gpu/vulkan/swap_chain.h"

namespace kestrane::gpu::vulkan {
namespace {

constexpr uint64_t kFillerBufferSize = 256;

class VulkanDevice final : public Device {
 public:
  // The context is given the member `core_`, because the parameter has been moved from. This needs
  // `core_` to be declared before `context_`.
  VulkanDevice(CorePtr core, const DeviceOptions& options)
      : core_(std::move(core)), context_(core_, options.dynamic_heap_size) {}

  ~VulkanDevice() override {
    // Initialize makes the compiler last, so an empty one means that it failed part of the way,
    // and the idle wait is skipped.
    if (!compiler_) return;
    compiler_.reset();
    context_.WaitIdle();
  }

  bool Initialize(const DeviceOptions& options) {
    if (!context_.Initialize()) return false;
    fillers_ = {
        .buffer = MakeBuffer({.name = "filler",
                              .size = kFillerBufferSize,
                              .usage = Usage::kConstants | Usage::kStorage}),
        .texture = VulkanTexture::Create(core_, {.name = "filler",
                                                 .format = Format::kR32Float,
                                                 .usage = Usage::kSampled | Usage::kStorage}),
        .sampler = VulkanSampler::Create(core_, kPointClamp)};
    // Asking for both views here makes a view that cannot be created fail the device at once,
    // before the compiler or a layout receives the fillers.
    if (!fillers_.buffer || !fillers_.texture || !fillers_.sampler ||
        !fillers_.texture->SampledView() || !fillers_.texture->StorageView()) {
      return false;
    }
    compiler_.emplace(core_, fillers_, options.compile_threads);
    return true;
  }

  const AdapterInfo& info() const override { return core_->info; }
  FormatSupport FormatUsage(Format format) const override {
    return QueryFormatSupport(*core_, format);
  }
  Context& context() override { return context_; }

  Ref<Buffer> CreateBuffer(const BufferDesc& desc, const void* contents) override {
    // Refuses an empty buffer, and a dynamic one that comes with contents or wants storage use. A
    // dynamic buffer of 64 bytes with a non-null `contents` is thus turned down.
    if (desc.size == 0 || (desc.dynamic && (contents || Has(desc.usage, Usage::kStorage)))) {
      core_->Error(fmt::format("'{}' cannot be made as described", desc.name), "CreateBuffer");
      return nullptr;
    }
    // A dynamic buffer gets no memory of its own: the memory is null, and the context's heap
    // stands where MakeBuffer passes a handle.
    if (desc.dynamic) return new VulkanBuffer(desc, nullptr, context_.dynamic_heap());
    const Ref<VulkanBuffer> buffer = MakeBuffer(desc);
    // If filling fails the caller gets null, never a buffer with missing contents.
    if (buffer && contents && !context_.FillNew(*buffer, contents)) return nullptr;
    return buffer;
  }

  Ref<Texture> CreateTexture(const TextureDesc& desc,
                             std::span<const TextureData> contents) override {
    const Ref<VulkanTexture> texture = VulkanTexture::Create(core_, desc);
    // Empty `contents` is no error: the texture is returned unfilled.
    if (texture && !contents.empty() && !context_.FillNew(*texture, contents)) return nullptr;
    return texture;
  }

  Ref<Sampler> CreateSampler(const SamplerDesc& desc) override {
    return VulkanSampler::Create(core_, desc);
  }

  Ref<Shader> CreateShader(ShaderStage stage, std::span<const uint32_t> spirv,
                           std::string_view name) override {
    return VulkanShader::Create(*core_, stage, spirv, name);
  }

  Ref<BindingLayout> CreateBindingLayout(std::string_view name,
                                         std::span<const Resource> resources) override {
    const Ref<VulkanLayout> layout = VulkanLayout::Create(core_, fillers_, resources);
    // The name serves only this message; the layout itself is not given it.
    if (!layout) core_->Error(fmt::format("'{}' could not be made", name), "CreateBindingLayout");
    return layout;
  }

  Ref<Pipeline> CreateGraphicsPipeline(const GraphicsPipelineDesc& desc) override {
    return compiler_->Create(desc);
  }

  Ref<Pipeline> CreateComputePipeline(const ComputePipelineDesc& desc) override {
    return compiler_->Create(desc);
  }

  Ref<PipelineCache> CreatePipelineCache(std::span<const uint8_t> blob) override {
    return VulkanPipelineCache::Create(core_, blob);
  }

  Ref<Query> CreateQuery(QueryType type) override {
    if (type == QueryType::kOcclusion) {
      // Null tells the caller that the adapter lacks the feature; no error is reported.
      return features().occlusion_queries ? new VulkanQuery(type, occlusion_slots_) : nullptr;
    }
    return features().timestamps ? new VulkanQuery(type, timestamp_slots_) : nullptr;
  }

  Ref<Fence> CreateFence(std::string_view) override { return new VulkanFence(core_); }

  std::unique_ptr<SwapChain> CreateSwapChain(const platform::NativeWindow& window) override {
    return MakeSwapChain(core_, context_, window);
  }

  void WaitForCompilation() override { compiler_->WaitUntilIdle(); }
  bool HaltCompilation(std::chrono::steady_clock::time_point deadline) override {
    return compiler_->Halt(deadline);
  }
  bool lost() const override { return core_->lost(); }

  PipelineLibraryCounters pipeline_library_counters() const override {
    return compiler_->counters();
  }

  SubmissionCounters submission_counters() const override {
    // Two separate reads, so work may complete or be submitted between them. The first number is
    // that of the submission still being recorded.
    return {core_->next_submission(), core_->CompletedSubmission()};
  }

  MemoryStats memory_stats() const override {
    VmaBudget budgets[VK_MAX_MEMORY_HEAPS];
    vmaGetHeapBudgets(core_->allocator, budgets);
    MemoryStats stats;
    // Index i means the same heap on both sides because DescribeHeaps keeps Vulkan's order.
    for (size_t i = 0; i < info().heaps.size(); ++i) {
      const VmaStatistics& heap = budgets[i].statistics;
      if (info().heaps[i].device_local) {
        // Used bytes are those handed out, allocated bytes those of whole blocks: 10 MiB placed in
        // a 64 MiB block counts as 10 and 64.
        stats.device_used += heap.allocationBytes;
        stats.device_allocated += heap.blockBytes;
        stats.device_pages += heap.blockCount;
      }
      // Not an alternative to the test above: a heap that is both device-local and host-visible is
      // counted on both sides, so the two totals may overlap.
      if (info().heaps[i].host_visible) {
        stats.host_used += heap.allocationBytes;
        stats.host_allocated += heap.blockBytes;
      }
    }
    return stats;
  }

  NativeHandles native_handles() const override {
    // The handles are lent, since the core and its loader still destroy them.
    return {core_->loader->instance, core_->physical_device, core_->device,
            reinterpret_cast<decltype(NativeHandles::get_device_proc_addr)>(vkGetDeviceProcAddr)};
  }

 private:
  Ref<VulkanBuffer> MakeBuffer(const BufferDesc& desc) {
    auto memory = BufferMemory::Create(core_, desc.size, desc.usage, BufferMemory::Place::kDevice);
    if (!memory) return nullptr;
    // Read before the move, as the order in which the arguments below are evaluated is not fixed.
    const VkBuffer handle = memory->handle();
    return new VulkanBuffer(desc, std::move(memory), handle);
  }

  CorePtr core_;
  VulkanContext context_;
  Fillers fillers_;
  std::optional<PipelineCompiler> compiler_;
  // Made from `core_`, which is declared earlier and so already set. Queries receive a share of
  // these slots.
  std::shared_ptr<QuerySlots> occlusion_slots_ =
      std::make_shared<QuerySlots>(core_, VK_QUERY_TYPE_OCCLUSION);
  std::shared_ptr<QuerySlots> timestamp_slots_ =
      std::make_shared<QuerySlots>(core_, VK_QUERY_TYPE_TIMESTAMP);
};

}  // namespace

std::unique_ptr<Device> MakeDevice(CorePtr core, const DeviceOptions& options) {
  auto device = std::make_unique<VulkanDevice>(std::move(core), options);
  // On failure the half-made device is destroyed here, and its destructor finds no compiler.
  return device->Initialize(options) ? std::move(device) : nullptr;
}

}  // namespace kestrane::gpu::vulkan
