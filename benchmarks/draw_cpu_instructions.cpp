// The instructions that a draw of draw_cpu's frame takes on the renderer thread, ours against the
// baseline's, in a frame of 2,000 draws and in one of 20,000: unlike the time, the count does not
// move with the machine. The program runs itself under callgrind, which counts only the measured
// work of each frame and writes one file for each, and then reads the least count of each side.

#include <valgrind/callgrind.h>

#include <fmt/core.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "benchmarks/draw_frames.h"
#include "benchmarks/harness.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "tests/support/files.h"

namespace {

namespace draw = benchmarks::draw;
using benchmarks::Require;
using kestrane::renderer::Command;

constexpr size_t kLongFrameRepeats = 10;

// Collects the calling thread's instructions while a frame's work runs, and writes them as a part
// of callgrind's output named after the frame's side. The rest of the program runs without
// instrumentation, which makes it several times faster.
class CountedFrame final : public draw::FrameMeter {
 public:
  explicit CountedFrame(const char* side) : side_(side) {}

  void Frame(const std::function<void()>& work) override {
    CALLGRIND_START_INSTRUMENTATION;
    CALLGRIND_TOGGLE_COLLECT;
    work();
    CALLGRIND_TOGGLE_COLLECT;
    CALLGRIND_STOP_INSTRUMENTATION;
  }
  void Keep() override { CALLGRIND_DUMP_STATS_AT(side_); }
  void Drop() override { CALLGRIND_ZERO_STATS; }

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

// Of each side, the least count of a frame among the parts of callgrind's output in `folder`.
std::map<std::string, double> LeastCounts(const platform::Path& folder) {
  constexpr std::string_view kSide = "desc: Trigger: Client Request: ";
  constexpr std::string_view kTotal = "totals: ";
  std::map<std::string, double> least;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::ifstream file(entry.path());
    std::string line, side;
    while (std::getline(file, line)) {
      if (line.starts_with(kSide)) side = line.substr(kSide.size());
      if (!line.starts_with(kTotal) || side.empty()) continue;
      const double count = std::stod(line.substr(kTotal.size()));
      double& kept = least.try_emplace(side, count).first->second;
      kept = std::min(kept, count);
    }
  }
  return least;
}

}  // namespace

int main() {
  if (RUNNING_ON_VALGRIND) {
    CountFrames();
    return 0;
  }
  // With an arena of its own for each thread, the driver's blocks lie differently from one process
  // to the next, and the baseline's count moved by a tenth between runs. With one, it holds still.
  platform::SetEnvironment("GLIBC_TUNABLES", "glibc.malloc.arena_max=1");
  const test::TempFolder output;
  std::filesystem::create_directory(output / "frames");
  const platform::Path log = output / "valgrind.log";
  const int status = std::system(
      fmt::format("valgrind --tool=callgrind --instr-atstart=no --collect-atstart=no "
                  "--callgrind-out-file='{}' --log-file='{}' '{}'",
                  platform::Utf8FromPath(output / "frames" / "callgrind.out"),
                  platform::Utf8FromPath(log), platform::Utf8FromPath(platform::ExecutablePath()))
          .c_str());
  if (status != 0 && std::filesystem::exists(log)) fmt::print(stderr, "{}", test::ReadFile(log));
  Require(status == 0, "counting the frames under callgrind, which scripts/setup installs");

  const auto least = LeastCounts(output / "frames");
  const auto per_draw = [&](const char* side, size_t draws) {
    const auto count = least.find(side);
    Require(count != least.end(), fmt::format("a count of {}", side));
    return count->second / static_cast<double>(draws);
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
