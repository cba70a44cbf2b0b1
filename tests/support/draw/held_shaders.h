// A render device that makes no shader while it is held: each compile that reaches it waits, and
// so stays under way, until Release.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>

#include "kestrane/src/gpu/device.h"

namespace test {

// Wraps another device and forwards every call to it; only CreateShader may block first. A test
// calls Hold before it starts the compiles, looks at what happens while they are under way, then
// calls Release.
class HeldShaders final : public kestrane::gpu::Device {
 public:
  explicit HeldShaders(std::unique_ptr<kestrane::gpu::Device> device)
      : device_(std::move(device)) {}
  // A condition variable may be destroyed only once its waiters have been notified, which Release
  // does here even if the test ended while holding.
  ~HeldShaders() override { Release(); }

  // Affects calls that have not yet passed the wait; a shader already handed to the wrapped device
  // carries on. Holds are not counted, so one Release undoes several.
  void Hold() {
    const std::lock_guard lock(mutex_);
    held_ = true;
  }
  void Release() {
    {
      // Changed under the mutex, or a thread that had just seen held_ as true and was about to
      // sleep could miss the notification.
      const std::lock_guard lock(mutex_);
      held_ = false;
    }
    // Several compile threads may be waiting, so all are woken, and after the lock is dropped, so
    // that they need not queue behind this one.
    released_.notify_all();
  }

  kestrane::gpu::Ref<kestrane::gpu::Shader> CreateShader(kestrane::gpu::ShaderStage stage,
                                                         std::span<const uint32_t> spirv,
                                                         std::string_view name) override {
    {
      std::unique_lock lock(mutex_);
      // Returns at once when nothing is held. While it sleeps the mutex is free, so Hold and
      // Release can get in, and the predicate sends a thread that woke without cause back to
      // sleep.
      released_.wait(lock, [&] { return !held_; });
    }
    // Made outside the lock, so that compiles can overlap and Hold need not wait for one that is
    // running.
    return device_->CreateShader(stage, spirv, name);
  }

  const kestrane::gpu::AdapterInfo& info() const override { return device_->info(); }
  kestrane::gpu::FormatSupport FormatUsage(kestrane::gpu::Format format) const override {
    return device_->FormatUsage(format);
  }
  // The wrapped device's own context, so what is done through it does not pass through this class.
  kestrane::gpu::Context& context() override { return device_->context(); }
  kestrane::gpu::Ref<kestrane::gpu::Buffer> CreateBuffer(const kestrane::gpu::BufferDesc& desc,
                                                         const void* contents) override {
    return device_->CreateBuffer(desc, contents);
  }
  kestrane::gpu::Ref<kestrane::gpu::Texture> CreateTexture(
      const kestrane::gpu::TextureDesc& desc,
      std::span<const kestrane::gpu::TextureData> contents) override {
    return device_->CreateTexture(desc, contents);
  }
  kestrane::gpu::Ref<kestrane::gpu::Sampler> CreateSampler(
      const kestrane::gpu::SamplerDesc& desc) override {
    return device_->CreateSampler(desc);
  }
  kestrane::gpu::Ref<kestrane::gpu::BindingLayout> CreateBindingLayout(
      std::string_view name, std::span<const kestrane::gpu::Resource> resources) override {
    return device_->CreateBindingLayout(name, resources);
  }
  // Not held itself: the description carries shaders that CreateShader has already returned.
  kestrane::gpu::Ref<kestrane::gpu::Pipeline> CreateGraphicsPipeline(
      const kestrane::gpu::GraphicsPipelineDesc& desc) override {
    return device_->CreateGraphicsPipeline(desc);
  }
  kestrane::gpu::Ref<kestrane::gpu::Pipeline> CreateComputePipeline(
      const kestrane::gpu::ComputePipelineDesc& desc) override {
    return device_->CreateComputePipeline(desc);
  }
  kestrane::gpu::Ref<kestrane::gpu::PipelineCache> CreatePipelineCache(
      std::span<const uint8_t> blob) override {
    return device_->CreatePipelineCache(blob);
  }
  kestrane::gpu::Ref<kestrane::gpu::Query> CreateQuery(kestrane::gpu::QueryType type) override {
    return device_->CreateQuery(type);
  }
  kestrane::gpu::Ref<kestrane::gpu::Fence> CreateFence(std::string_view name) override {
    return device_->CreateFence(name);
  }
  std::unique_ptr<kestrane::gpu::SwapChain> CreateSwapChain(
      const platform::NativeWindow& window) override {
    return device_->CreateSwapChain(window);
  }
  // Calls still waiting in CreateShader have not reached the wrapped device yet, so it has not
  // been told of them.
  void WaitForCompilation() override { device_->WaitForCompilation(); }
  bool HaltCompilation(std::chrono::steady_clock::time_point deadline) override {
    return device_->HaltCompilation(deadline);
  }
  bool lost() const override { return device_->lost(); }
  kestrane::gpu::PipelineLibraryCounters pipeline_library_counters() const override {
    return device_->pipeline_library_counters();
  }
  kestrane::gpu::SubmissionCounters submission_counters() const override {
    return device_->submission_counters();
  }
  kestrane::gpu::MemoryStats memory_stats() const override { return device_->memory_stats(); }
  kestrane::gpu::NativeHandles native_handles() const override {
    return device_->native_handles();
  }

 private:
  std::unique_ptr<kestrane::gpu::Device> device_;
  std::mutex mutex_;
  std::condition_variable released_;
  // Guarded by mutex_. Starts false, so shaders pass straight through until the first Hold.
  bool held_ = false;
};

}  // namespace test
