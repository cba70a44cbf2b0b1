#pragma once

// The frames of the draw rows, which draw_cpu times and draw_cpu_instructions counts: a frame of
// 2,000 draws that each change a texture and 16 constants, replayed through the draw path on the
// renderer thread, and a baseline that records the same draws with Vulkan calls alone, from
// descriptor sets that are ready. A FrameMeter decides what a frame's figure is.

#include <array>
#include <functional>
#include <span>
#include <vector>

#include "kestrane/src/device/device.h"
#include "kestrane/src/renderer/command.h"
#include "tests/support/draw/draw_rig.h"

namespace benchmarks::draw {

inline constexpr size_t kDraws = 2000;
inline constexpr size_t kTextures = 8;
inline constexpr size_t kConstants = 16;
// A replay's least warm-up, and the frames measured on each side after it.
inline constexpr int kWarmUpFrames = 3;
inline constexpr int kFrames = 12;

using Constants = std::array<float, kConstants * 4>;

// Takes a figure of each frame. Frame runs on the thread that draws, once for each frame, warm-up
// included; Keep or Drop follows, telling whether that frame is one of the measured ones.
class FrameMeter {
 public:
  virtual ~FrameMeter() = default;
  virtual void Frame(const std::function<void()>& work) = 0;
  virtual void Keep() = 0;
  virtual void Drop() {}
};

// The processor time of the fastest measured frame, in seconds.
class FastestFrame final : public FrameMeter {
 public:
  void Frame(const std::function<void()>& work) override;
  void Keep() override;

  double seconds() const { return best_; }

 private:
  double last_ = 0;
  double best_ = 1e9;
};

// Mesa's software driver, with no threads of its own: with them, it takes minutes to run these
// draws, as it wakes them all for each change of texture. Recording is the same either way.
void CreateDevice(kestrane::Device& device);

// The draws of one frame. Their triangles have no area, so that the GPU is soon done.
std::vector<kestrane::renderer::Command> RecordGameFrame(test::DrawRig& rig);

// Replays frames that each repeat the commands of one of `frames`, in turn, until kFrames of them
// have been measured. The camera vote starts again with each frame, as at the end of a view.
// Warming up goes on until no frame has allocated for a while: the shader cache's threads may
// finish a shader late, and the first frame that uses it may make room for what it draws.
void Replay(kestrane::Device& device, test::DrawRig& rig,
            std::span<const std::vector<kestrane::renderer::Command>> frames, size_t repeats,
            FrameMeter& meter);

// Records kFrames frames of the baseline's draws into the rig's first colour target; the meter
// keeps them all.
void ReplayBaseline(kestrane::Device& device, test::DrawRig& rig, FrameMeter& meter);

}  // namespace benchmarks::draw
