// The instructions that a draw of draw_cpu's frame takes on the renderer thread, ours against the
// baseline's, in a frame of 2,000 draws and in one of 20,000: unlike the time, the count does not
// move with the machine. The program runs itself under callgrind, which counts only the measured
// work of each frame and writes one part for each, and then reads the least count of each side.

#include "benchmarks/callgrind.h"
#include "benchmarks/draw_frames.h"
#include "benchmarks/harness.h"

namespace {

namespace callgrind = benchmarks::callgrind;
namespace draw = benchmarks::draw;
using kestrane::renderer::Command;

constexpr size_t kLongFrameRepeats = 10;

// Counts a frame's work as a part named after the frame's side.
class CountedFrame final : public draw::FrameMeter {
 public:
  explicit CountedFrame(const char* side) : side_(side) {}

  void Frame(const std::function<void()>& work) override { callgrind::Collect(work); }
  void Keep() override { callgrind::Keep(side_); }
  void Drop() override { callgrind::Drop(); }

 private:
  const char* side_;
};

constexpr const char* kOurs = "ours";
constexpr const char* kBaseline = "baseline";
constexpr const char* kOursLong = "ours, 20,000 draws";

void CountFrames() {
  kestrane::Device device;
  draw::CreateDevice(device);
  test::DrawRig rig(device, {});
  const std::vector<Command> commands = draw::RecordGameFrame(rig);
  CountedFrame ours(kOurs), baseline(kBaseline), ours_long(kOursLong);
  draw::Replay(device, rig, {&commands, 1}, 1, ours);
  draw::ReplayBaseline(device, rig, baseline);
  draw::Replay(device, rig, {&commands, 1}, kLongFrameRepeats, ours_long);
}

}  // namespace

int main() {
  if (callgrind::Counting()) {
    CountFrames();
    return 0;
  }
  const auto least = callgrind::CountInChild();
  const auto per_draw = [&](const char* side, size_t draws) {
    return callgrind::LeastCount(least, side) / static_cast<double>(draws);
  };
  const double baseline = per_draw(kBaseline, draw::kDraws);
  // 2.50 now: 2,648 instructions a draw against 1,060.
  benchmarks::Report("draw_cpu_instructions", per_draw(kOurs, draw::kDraws), baseline, 2.9,
                     benchmarks::Unit::kCount);
  // 2.49 now.
  benchmarks::Report("draw_cpu_20000_instructions",
                     per_draw(kOursLong, kLongFrameRepeats * draw::kDraws), baseline, 2.9,
                     benchmarks::Unit::kCount);
}
