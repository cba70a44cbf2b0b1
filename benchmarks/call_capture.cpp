// What capturing costs the game's render thread, for a frame of 2,000 draws that each change a
// texture and 16 constants. The baseline is the same frame with the capture off.

#include <algorithm>

#include "benchmarks/allocations.h"
#include "benchmarks/harness.h"
#include "kestrane/src/capture/call_capture.h"
#include "platform/threads.h"
#include "src/rendering/game_profile.h"
#include "tests/support/d3d/d3d_machine.h"
#include "tests/support/d3d/null_recorder.h"

namespace {

namespace d3d = sample::d3d;

constexpr int kDraws = 2000;
constexpr int kFrames = 100;

// Takes each draw's write list into a slot of a ring, as the renderer does.
class RingRecorder : public test::NullRecorder {
 public:
  void RecordTrackedCall(const kestrane::StateTracker::Call& call, kestrane::StateTracker& tracker,
                         PPCContext&, uint8_t*) override {
    if (call.draw) tracker.TakeWriteList(slots_[draws++ % slots_.size()]);
  }

  size_t draws = 0;

 private:
  std::vector<std::vector<uint32_t>> slots_{4096};
};

struct Cost {
  double seconds = 1e9;
  size_t allocations = 0;
};

Cost MeasureFrames(kestrane::CallRecorder* recorder) {
  test::D3dMachine machine;
  kestrane::StartCapture(GameProfile(), &machine.graphics(), [&] { return recorder; });
  d3d::Device device = machine.CreateDevice();
  device.SetShaders(device.CreateVertexShader("mov oPos, c0"),
                    device.CreatePixelShader("mov oC0, c0"));
  const d3d::Texture textures[] = {device.CreateTexture({}), device.CreateTexture({})};

  std::array<float, 16 * 4> constants{};
  const auto frame = [&] {
    for (int draw = 0; draw < kDraws; ++draw) {
      constants.fill(static_cast<float>(draw));
      device.SetTexture(0, textures[draw % 2]);
      device.SetVertexConstants(0, constants);
      device.Draw(d3d::Primitive::kTriangleList, 3);
    }
    device.EndFrame();
  };
  for (int i = 0; i < kFrames; ++i) frame();

  // Processor time: waiting for the command processor would hide the difference.
  Cost cost;
  const size_t allocations_before = benchmarks::Allocations();
  for (int i = 0; i < kFrames; ++i) {
    const auto start = platform::ThreadCpuTime();
    frame();
    const std::chrono::duration<double> spent = platform::ThreadCpuTime() - start;
    cost.seconds = std::min(cost.seconds, spent.count());
  }
  cost.allocations = benchmarks::Allocations() - allocations_before;
  return cost;
}

}  // namespace

int main() {
  RingRecorder recorder;
  const Cost captured = MeasureFrames(&recorder);
  const Cost plain = MeasureFrames(nullptr);
  benchmarks::Require(recorder.draws == 2 * kFrames * kDraws, "every draw is captured");
  benchmarks::Require(captured.allocations == 0, "capturing allocates nothing once it is warm");
  benchmarks::Report("call_capture", captured.seconds, plain.seconds, 3.0);
}
