// The shader cache's worker threads, which turn guest shaders into host shaders. Each has a
// translator of its own. Whoever queues a job polls its entry.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <span>
#include <string_view>
#include <thread>
#include <vector>

#include "kestrane/src/gpu/device.h"
#include "kestrane/src/pipelines/timing.h"
#include "qorlith-sdk/src/graphics/pipeline/shader/spirv_shader.h"
#include "qorlith-sdk/src/graphics/pipeline/shader/spirv_translator.h"

namespace kestrane {

// Where a motion vertex shader puts the clip positions of the last frame and of this one.
inline constexpr uint32_t kMotionPreviousLocation = 30;
inline constexpr uint32_t kMotionCurrentLocation = 31;

class ShaderCompiler {
 public:
  using Translation = qor::graphics::SpirvShader::SpirvTranslation;

  // One requested host shader. Its job fills it and then sets `state`, once and for good.
  struct Entry {
    enum class State { kPending, kReady, kFailed };

    std::atomic<State> state = State::kPending;
    gpu::Ref<gpu::Shader> host;
    // Of a generic pixel shader: the system-constant dwords that it can be specialized to.
    std::vector<uint32_t> list;
  };

  // The two variants may be queued only once the translation's own entry is ready.
  struct Job {
    enum class Kind : uint8_t { kTranslate, kMotion, kSpecialize };

    Kind kind = Kind::kTranslate;
    Translation* translation = nullptr;
    Entry* entry = nullptr;
    // For kSpecialize: the generic entry, a value for each dword of its list, and their identity.
    const Entry* base = nullptr;
    std::vector<uint32_t> values{};
    uint64_t key = 0;
  };

  struct Settings {
    qor::graphics::TranslatorFeatureSet features;
    qor::graphics::TranslatorOptions options;
    bool name_by_place = false;
    bool specialize = false;
  };

  ShaderCompiler(gpu::Device& device, const Settings& settings, uint32_t worker_count);
  // Jobs that have begun are finished, and the others dropped.
  ~ShaderCompiler();

  void Enqueue(Job job);
  // For a process that is about to be ended at once: the workers finish the jobs under way, begin
  // no other, and end. False when one still runs at `deadline`; then nothing may be destroyed.
  [[nodiscard]] bool Halt(std::chrono::steady_clock::time_point deadline);
  // Of the jobs finished since the last call.
  Timing TakeTiming();

 private:
  void Work(std::stop_token stop);
  gpu::Ref<gpu::Shader> Run(const Job& job, qor::graphics::SpirvShaderTranslator& translator) const;
  gpu::Ref<gpu::Shader> Translate(const Job& job,
                                  qor::graphics::SpirvShaderTranslator& translator) const;
  gpu::Ref<gpu::Shader> MakeMotionShader(const Job& job) const;
  gpu::Ref<gpu::Shader> MakeSpecializedShader(const Job& job) const;
  std::vector<uint32_t> PrepareWords(const Translation& translation) const;
  gpu::Ref<gpu::Shader> CreateHostShader(const Job& job, std::span<const uint32_t> words,
                                         std::string_view name) const;

  gpu::Device& device_;
  const Settings settings_;

  std::mutex job_mutex_;  // Guards the queue, the count and the timing.
  std::condition_variable job_ready_;
  std::condition_variable job_done_;
  uint32_t running_jobs_ = 0;
  std::deque<Job> job_queue_;
  Timing timing_;
  std::vector<std::jthread> workers_;  // Last, so that they end first.
};

}  // namespace kestrane
