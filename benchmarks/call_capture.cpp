// What capturing costs the game's render thread, for a frame of 2,000 draws that each change a
// texture and 16 constants. The baseline is the same frame with the capture off.
//
// call_capture is the processor time of the fastest frame, which depends on where the host puts
// the render thread and the command processor's; so it only reports. call_capture_instructions
// counts the same frames' instructions on the render thread, under callgrind, as
// draw_cpu_instructions does, and holds still.

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "benchmarks/allocations.h"
#include "benchmarks/callgrind.h"
#include "benchmarks/harness.h"
#include "kestrane/src/capture/call_capture.h"
#include "platform/threads.h"
#include "src/rendering/game_profile.h"
#include "tests/support/d3d/d3d_machine.h"
#include "tests/support/d3d/null_recorder.h"

namespace {

namespace d3d = sample::d3d;

constexpr int kDraws = 2000;
constexpr int kWarmFrames = 100;
constexpr int kTimedFrames = 100;
constexpr int kCountedFrames = 12;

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

// Takes a figure of each measured frame, which runs the work; warm frames before them are not
// measured.
using FrameMeter = std::function<void(const std::function<void()>& work)>;

// Plays kWarmFrames frames and then `measured` ones, with the capture on when there is a recorder.
// The allocations of the measured frames.
size_t PlayFrames(kestrane::CallRecorder* recorder, int measured, const FrameMeter& meter) {
  test::D3dMachine machine;
  kestrane::StartCapture(GameProfile(), &machine.graphics(), [&] { return recorder; });
  d3d::Device device = machine.CreateDevice();
  device.SetShaders(device.CreateVertexShader("mov oPos, c0"),
                    device.CreatePixelShader("mov oC0, c0"));
  const d3d::Texture textures[] = {device.CreateTexture({}), device.CreateTexture({})};

  std::array<float, 16 * 4> constants{};
  const std::function<void()> frame = [&] {
    for (int draw = 0; draw < kDraws; ++draw) {
      constants.fill(static_cast<float>(draw));
      device.SetTexture(0, textures[draw % 2]);
      device.SetVertexConstants(0, constants);
      device.Draw(d3d::Primitive::kTriangleList, 3);
    }
    device.EndFrame();
  };
  for (int i = 0; i < kWarmFrames; ++i) frame();

  const size_t allocations_before = benchmarks::Allocations();
  for (int i = 0; i < measured; ++i) meter(frame);
  return benchmarks::Allocations() - allocations_before;
}

constexpr const char* kCaptured = "captured";
constexpr const char* kPlain = "plain";

// Under callgrind: the instructions of each side's counted frames, as parts named after the side.
void CountFrames() {
  RingRecorder recorder;
  for (kestrane::CallRecorder* side : {static_cast<kestrane::CallRecorder*>(&recorder),
                                       static_cast<kestrane::CallRecorder*>(nullptr)}) {
    PlayFrames(side, kCountedFrames, [&](const std::function<void()>& work) {
      benchmarks::callgrind::Collect(work);
      benchmarks::callgrind::Keep(side ? kCaptured : kPlain);
    });
  }
}

// The processor time of the fastest frame, in seconds. Waiting for the command processor would
// hide the difference.
double FastestSeconds(kestrane::CallRecorder* recorder, size_t* allocations = nullptr) {
  double fastest = 1e9;
  const size_t allocated = PlayFrames(recorder, kTimedFrames, [&](const auto& work) {
    const auto start = platform::ThreadCpuTime();
    work();
    const std::chrono::duration<double> spent = platform::ThreadCpuTime() - start;
    fastest = std::min(fastest, spent.count());
  });
  if (allocations) *allocations = allocated;
  return fastest;
}

}  // namespace

int main() {
  namespace callgrind = benchmarks::callgrind;
  if (callgrind::Counting()) {
    CountFrames();
    return 0;
  }
  RingRecorder recorder;
  size_t allocations = 0;
  const double captured = FastestSeconds(&recorder, &allocations);
  const double plain = FastestSeconds(nullptr);
  benchmarks::Require(recorder.draws == (kWarmFrames + kTimedFrames) * kDraws,
                      "every draw is captured");
  benchmarks::Require(allocations == 0, "capturing allocates nothing once it is warm");
  benchmarks::Report("call_capture", captured, plain, std::nullopt);

  const auto least = callgrind::CountInChild();
  const auto per_draw = [&](const char* side) {
    return callgrind::LeastCount(least, side) / kDraws;
  };
  // 2.07 now: 5,398 instructions a draw against 2,606.
  benchmarks::Report("call_capture_instructions", per_draw(kCaptured), per_draw(kPlain), 3.0,
                     benchmarks::Unit::kCount);
}
