// A Vulkan device (Instance::CreateDevice): the maker of every GPU object, and owner of the
// context.
//
// Any thread may create objects. A Create function gives null on failure, and says why through the
// instance's message handler. A lost device is reported once; from then on nothing is submitted and
// nothing waits.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "kestrane/src/gpu/adapter.h"
#include "kestrane/src/gpu/binding.h"
#include "kestrane/src/gpu/buffer.h"
#include "kestrane/src/gpu/context.h"
#include "kestrane/src/gpu/pipeline.h"
#include "kestrane/src/gpu/query.h"
#include "kestrane/src/gpu/sampler.h"
#include "kestrane/src/gpu/shader.h"
#include "kestrane/src/gpu/swap_chain.h"
#include "kestrane/src/gpu/texture.h"

namespace kestrane::gpu {

// The first texels of one mip level of one layer.
struct TextureData {
  const void* texels = nullptr;
  TexelLayout layout{};
};

struct FormatSupport {
  Usage usage = Usage::kNone;  // Of a texture.
  bool blendable = false;
};

// In bytes. Memory that is both device-local and host-visible counts as both.
struct MemoryStats {
  uint64_t device_used = 0;
  uint64_t device_allocated = 0;
  uint32_t device_pages = 0;
  uint64_t host_used = 0;
  uint64_t host_allocated = 0;
};

// Submissions are numbered from 1.
struct SubmissionCounters {
  uint64_t next = 0;
  uint64_t completed = 0;
};

// For vendor libraries.
struct NativeHandles {
  void* instance = nullptr;         // VkInstance
  void* physical_device = nullptr;  // VkPhysicalDevice
  void* device = nullptr;           // VkDevice
  // vkGetDeviceProcAddr
  void (*(*get_device_proc_addr)(void* device, const char* name))() = nullptr;
};

class Device {
 public:
  // Waits for the GPU and for the pipelines being compiled; those not begun fail.
  virtual ~Device() = default;

  // Its `features` are the enabled ones.
  virtual const AdapterInfo& info() const = 0;
  const Features& features() const { return info().features; }
  const Limits& limits() const { return info().limits; }
  virtual FormatSupport FormatUsage(Format format) const = 0;
  bool Supports(Format format, Usage usage) const { return Has(FormatUsage(format).usage, usage); }

  virtual Context& context() = 0;

  // `contents`, when given, is `desc.size` bytes.
  virtual Ref<Buffer> CreateBuffer(const BufferDesc& desc, const void* contents = nullptr) = 0;
  // `contents`, when given, has every mip level of layer 0, then of layer 1, and so on.
  virtual Ref<Texture> CreateTexture(const TextureDesc& desc,
                                     std::span<const TextureData> contents = {}) = 0;
  virtual Ref<Sampler> CreateSampler(const SamplerDesc& desc) = 0;
  virtual Ref<Shader> CreateShader(ShaderStage stage, std::span<const uint32_t> spirv,
                                   std::string_view name) = 0;
  // Slots are the positions in `resources`.
  virtual Ref<BindingLayout> CreateBindingLayout(std::string_view name,
                                                 std::span<const Resource> resources) = 0;
  virtual Ref<Pipeline> CreateGraphicsPipeline(const GraphicsPipelineDesc& desc) = 0;
  virtual Ref<Pipeline> CreateComputePipeline(const ComputePipelineDesc& desc) = 0;
  // A blob that another GPU or driver wrote, or that is no blob at all, gives an empty cache.
  virtual Ref<PipelineCache> CreatePipelineCache(std::span<const uint8_t> blob = {}) = 0;
  // Null without Features::occlusion_queries or Features::timestamps.
  virtual Ref<Query> CreateQuery(QueryType type) = 0;
  virtual Ref<Fence> CreateFence(std::string_view name) = 0;
  // Destroy it before the device, and the window after it.
  virtual std::unique_ptr<SwapChain> CreateSwapChain(const platform::NativeWindow& window) = 0;

  // A dynamic buffer of constants.
  Ref<Buffer> CreateConstantBuffer(std::string_view name, uint64_t size);

  // Returns when the worker threads have compiled everything, whole pipelines behind linked ones
  // too.
  virtual void WaitForCompilation() = 0;
  // For a process that is about to be ended at once: the worker threads finish the pipelines under
  // way, begin no other, and end. False when one still compiles at `deadline`; then nothing may be
  // destroyed. A pipeline asked for later to be made on them never is.
  [[nodiscard]] virtual bool HaltCompilation(std::chrono::steady_clock::time_point deadline) = 0;

  virtual bool lost() const = 0;
  virtual PipelineLibraryCounters pipeline_library_counters() const = 0;
  virtual SubmissionCounters submission_counters() const = 0;
  virtual MemoryStats memory_stats() const = 0;
  virtual NativeHandles native_handles() const = 0;
};

}  // namespace kestrane::gpu
