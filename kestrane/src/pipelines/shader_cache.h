// Every guest shader that the renderer has met, and the host shaders made from them.
//
// A shader is analysed at once. Its host shaders are made on worker threads, which need no frame
// end: ask again until the answer is no longer pending. A failure is logged once and never retried,
// and nothing is ever evicted. All calls come from one thread.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kestrane/src/pipelines/shader_compiler.h"
#include "qor/string_buffer.h"

namespace kestrane {

class PipelineStorage;

using GuestShader = qor::graphics::SpirvShader;
using qor::graphics::ShaderKind;

// The hash of microcode as the guest holds it.
uint64_t MicrocodeHash(std::span<const uint32_t> microcode);

// A null shader that is not pending will never come.
struct HostShaderAnswer {
  gpu::Shader* shader = nullptr;
  bool pending = false;
};

class ShaderCache {
 public:
  struct Stats {
    Timing analyses;  // Failed ones too.
    Timing jobs;
  };

  // Comes first, once. `render_scale` (x, y) is built into the shaders unless they are to read it
  // from the system constants. A `worker_count` of 0 chooses by the processor.
  void Initialize(gpu::Device& device, std::array<float, 2> render_scale, bool scale_in_constants,
                  uint32_t worker_count = 0);
  // New shaders and translations are recorded there from now on. Replay what it held first.
  void set_storage(PipelineStorage* storage) { storage_ = storage; }

  // For the default modifications.
  const qor::graphics::SpirvShaderTranslator& translator() const { return *translator_; }
  bool specialize() const { return specialize_; }

  // The analysed shader of the microcode, which is in the guest's byte order. Null when the
  // analysis fails; `failed` tells whether it did so in this call.
  GuestShader* Get(ShaderKind type, std::span<const uint32_t> microcode, uint64_t hash,
                   bool* failed = nullptr);
  GuestShader* GetByMicrocode(ShaderKind type, std::span<const uint32_t> microcode,
                              bool* failed = nullptr) {
    return Get(type, microcode, MicrocodeHash(microcode), failed);
  }
  GuestShader* Find(ShaderKind type, uint64_t hash) const;

  HostShaderAnswer HostShader(GuestShader& shader, uint64_t modification);

  // The rest answer null, and queue nothing, until HostShader has given the generic shader.

  // The system-constant dwords, ascending, that a pixel shader can be specialized to. Empty when it
  // never is. The list lives as long as the cache.
  const std::vector<uint32_t>* SpecializationList(GuestShader& shader, uint64_t modification);
  // `values` has one for each dword of the list. Variants are told apart by `key` alone.
  HostShaderAnswer SpecializedShader(GuestShader& shader, uint64_t modification, uint64_t key,
                                     std::span<const uint32_t> values);
  // See MakeMotionVertexSpirv. Its textures keep the translator's names.
  HostShaderAnswer MotionShader(GuestShader& shader, uint64_t modification);

  // See ShaderCompiler::Halt.
  [[nodiscard]] bool HaltCompilation(std::chrono::steady_clock::time_point deadline) {
    return !compiler_ || compiler_->Halt(deadline);
  }

  // Since the last call.
  Stats TakeStats();
  uint64_t ShaderCount() const { return shaders_.size(); }
  uint64_t SpecializationCount() const { return specialization_count_; }

 private:
  using Entry = ShaderCompiler::Entry;
  using Job = ShaderCompiler::Job;
  using Translation = ShaderCompiler::Translation;

  // All that was asked of one translation.
  struct HostShaders {
    Translation* translation = nullptr;
    Entry generic;
    std::unique_ptr<Entry> motion;
    std::unordered_map<uint64_t, Entry> specialized;
  };

  std::unique_ptr<GuestShader> Analyze(ShaderKind type, std::span<const uint32_t> microcode,
                                       uint64_t hash);
  HostShaders* FindReady(GuestShader& shader, uint64_t modification);

  PipelineStorage* storage_ = nullptr;
  bool specialize_ = false;
  uint64_t specialization_count_ = 0;
  Timing analyses_;
  std::unique_ptr<qor::graphics::SpirvShaderTranslator> translator_;
  qor::string::StringBuffer scratch_;
  // Null where the analysis failed.
  std::map<std::pair<uint64_t, ShaderKind>, std::unique_ptr<GuestShader>> shaders_;
  std::unordered_map<const Translation*, HostShaders> translations_;
  std::unique_ptr<ShaderCompiler> compiler_;  // Last: its jobs point into the two maps.
};

}  // namespace kestrane
