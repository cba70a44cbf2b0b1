// Smooths the edges of a finished image: SMAA in three passes (edges, blending weights,
// neighbourhood blending), or FXAA in one.
//
//   Antialiasing aa;
//   aa.Initialize(device, Antialiasing::ParseMode(cvars::kestrane_antialiasing()));
//   aa.Apply(context, *texture, texture->TargetView());  // In place, through a copy.
//
// Initialize runs on the start-up path; Apply only where the context may be used. No lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <span>
#include <string_view>
#include <utility>

#include "kestrane/src/gpu/device.h"

namespace kestrane {

class Antialiasing {
 public:
  enum Mode : int32_t { kOff = 0, kFxaa = 1, kSmaa = 2 };

  struct Pass {
    gpu::Ref<gpu::Pipeline> pipeline;
    gpu::Ref<gpu::BindingSet> bindings;
  };

  // Exact and lower case; anything else is SMAA, with a warning.
  static Mode ParseMode(std::string_view text);
  static std::string_view ModeName(int32_t mode);

  // Mode kOff makes nothing. False, with the mode turned off, when the passes cannot be made.
  bool Initialize(gpu::Device& device, Mode mode);

  // Antialiases `source` into `target`, which may be a view of the same texture. Does nothing when
  // either is missing, the mode is off, or a pass or a working texture cannot be had.
  void Apply(gpu::Context& context, gpu::Texture* source, gpu::TextureView* target);

  Mode mode() const { return mode_; }
  // Completed applications since the last call.
  // Any thread: the passes may run on the record thread.
  uint32_t TakeRuns() { return runs_.exchange(0); }

 private:
  bool CreateSmaaResources();
  // Null when the format's pass cannot be made, which is tried once.
  Pass* FinalPass(gpu::Format format);
  bool EnsureWorkingTextures(const gpu::Texture& source);
  void Draw(gpu::Context& context, const Pass& pass, gpu::TextureView* target, bool clear);

  gpu::Device* device_ = nullptr;
  Mode mode_ = kOff;
  gpu::Ref<gpu::Buffer> constants_;
  Pass edges_;
  Pass weights_;
  std::map<gpu::Format, Pass> final_passes_;
  gpu::Ref<gpu::Texture> area_;
  gpu::Ref<gpu::Texture> search_;
  gpu::Ref<gpu::Texture> input_;
  gpu::Ref<gpu::Texture> edges_texture_;
  gpu::Ref<gpu::Texture> weights_texture_;
  std::atomic<uint32_t> runs_ = 0;
};

}  // namespace kestrane
