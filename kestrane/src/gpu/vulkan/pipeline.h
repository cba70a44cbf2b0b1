// Pipelines, and the compiler that makes their handles on its threads.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "kestrane/src/gpu/vulkan/binding.h"
#include "kestrane/src/gpu/vulkan/core.h"

namespace kestrane::gpu::vulkan {

class VulkanPipelineCache final : public PipelineCache {
 public:
  static Ref<VulkanPipelineCache> Create(const CorePtr& core, std::span<const uint8_t> blob);
  VulkanPipelineCache(CorePtr core, VkPipelineCache handle)
      : handle(handle), core_(std::move(core)) {}
  ~VulkanPipelineCache() override { core_->Retire(core_->vk.vkDestroyPipelineCache, handle); }

  std::vector<uint8_t> GetData() const override;

  const VkPipelineCache handle;

 private:
  CorePtr core_;
};

// Owns a VkPipeline. Library parts are shared by the pipelines that were linked from them.
struct PipelineHandle {
  PipelineHandle(CorePtr core, VkPipeline handle) : core(std::move(core)), handle(handle) {}
  PipelineHandle(const PipelineHandle&) = delete;
  ~PipelineHandle() { core->Retire(core->vk.vkDestroyPipeline, handle); }

  const CorePtr core;
  const VkPipeline handle;
  std::vector<std::shared_ptr<const PipelineHandle>> parts;
};

class VulkanPipeline final : public Pipeline {
 public:
  // A slot that the shaders use, and how.
  struct Use {
    Slot slot;
    ResourceKind kind;
  };

  const std::string& name() const override { return name_; }
  PipelineStatus status() const override { return status_; }
  VulkanLayout& layout() const override { return *layout_; }
  // Never that of another pipeline, living or dead.
  uint64_t id() const { return id_; }

  // Null until it is ready. It changes once more when a linked pipeline is replaced by the whole.
  VkPipeline handle() const { return handle_.load(std::memory_order_acquire); }
  VkPipelineBindPoint bind_point() const { return bind_point_; }
  const TargetFormats& targets() const { return targets_; }
  std::span<const Use> uses() const { return uses_; }
  bool has_push_constants() const { return has_push_constants_; }
  bool has_vertex_input() const { return has_vertex_input_; }
  // True the first time only.
  bool FirstComplaint() { return !std::exchange(complained_, true); }

 private:
  friend class PipelineCompiler;

  // Null fails the pipeline, unless it already has a handle.
  void Adopt(std::unique_ptr<PipelineHandle> handle);

  static inline std::atomic<uint64_t> last_id_{0};

  const uint64_t id_ = ++last_id_;
  std::string name_;
  Ref<VulkanLayout> layout_;
  VkPipelineBindPoint bind_point_ = VK_PIPELINE_BIND_POINT_GRAPHICS;
  TargetFormats targets_;
  std::vector<Use> uses_;
  bool has_push_constants_ = false;
  bool has_vertex_input_ = false;
  bool complained_ = false;

  std::vector<std::unique_ptr<PipelineHandle>> owned_;  // Of whichever thread is compiling it.
  std::atomic<VkPipeline> handle_ = VK_NULL_HANDLE;
  std::atomic<PipelineStatus> status_ = PipelineStatus::kCompiling;
};

// Any thread.
class PipelineCompiler {
 public:
  PipelineCompiler(CorePtr core, const Fillers& fillers, uint32_t thread_count);
  // Waits for the pipelines being compiled; those not begun fail.
  ~PipelineCompiler();

  Ref<Pipeline> Create(const GraphicsPipelineDesc& desc);
  Ref<Pipeline> Create(const ComputePipelineDesc& desc);

  void WaitUntilIdle();
  // See Device::HaltCompilation.
  [[nodiscard]] bool Halt(std::chrono::steady_clock::time_point deadline);
  PipelineLibraryCounters counters() const;

 private:
  struct Job {
    Ref<VulkanPipeline> pipeline;
    std::function<void(VulkanPipeline&)> compile;
  };

  Ref<VulkanPipeline> Prepare(const std::string& name, std::span<const Shader* const> shaders,
                              const PipelineOptions& options);
  Ref<Pipeline> Start(Job job, bool asynchronous);
  void StopWorkers();
  void Work();

  bool HasShaderParts(const GraphicsPipelineDesc& desc, const VulkanLayout& layout) const;
  void Link(VulkanPipeline& pipeline, const GraphicsPipelineDesc& desc);
  std::shared_ptr<const PipelineHandle> PartFor(const GraphicsPipelineDesc& desc,
                                                const VulkanLayout& layout,
                                                VkGraphicsPipelineLibraryFlagBitsEXT part);

  CorePtr core_;
  const Fillers fillers_;

  mutable std::mutex mutex_;
  std::condition_variable job_added_;
  std::condition_variable job_done_;
  std::deque<Job> awaited_jobs_;      // A draw is waiting for each.
  std::deque<Job> replacement_jobs_;  // These only make a working pipeline faster.
  uint32_t running_jobs_ = 0;
  bool stopping_ = false;
  std::map<std::string, std::shared_ptr<const PipelineHandle>> parts_;
  PipelineLibraryCounters counters_;
  std::vector<std::thread> workers_;
};

}  // namespace kestrane::gpu::vulkan
