// The time from the first draw to the first frame that skips none, for a game with eight pipelines.
// Ours starts with the files that an earlier run left; the baseline starts with none.

#include <fmt/core.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <vector>

#include "benchmarks/harness.h"
#include "tests/support/files.h"
#include "tests/support/renderer/rendered_game.h"
#include "tests/support/wait.h"

namespace {

namespace d3d = sample::d3d;
using benchmarks::Require;

constexpr uint32_t kPipelines = 8;
constexpr int kRuns = 2;
constexpr int kFramesWatched = 20;
constexpr std::chrono::microseconds kFrameInterval{16'667};

class Game {
 public:
  explicit Game(const platform::Path& cache_folder)
      : game_({}, GameProfile(), {.cache_folder = cache_folder, .validation = false}) {
    vertex_shader_ = game_.device.CreateVertexShader(
        "vfetch_full r1.xyz1, r0.x, vf0, DataFormat=FMT_32_32_32_FLOAT, Stride=3; mov oPos, r1");
    for (uint32_t index = 0; index < kPipelines; ++index) {
      pixel_shaders_.push_back(
          game_.device.CreatePixelShader(fmt::format("mov r0, c{}; mul oC0, r0, c0", index)));
    }
  }

  // True when no draw was skipped.
  bool DrawFrame() {
    const auto due = std::chrono::steady_clock::now() + kFrameInterval;
    constexpr std::array<float, 3> kCorners[] = {{0, 0, 0}, {0.1f, 0, 0}, {0, 0.1f, 0}};
    for (uint32_t index = 0; index < kPipelines; ++index) {
      game_.device.SetShaders(vertex_shader_, pixel_shaders_[index]);
      game_.device.DrawUP(d3d::Primitive::kTriangleList, kCorners);
    }
    const bool complete = game_.core().draw_path->TakeStatistics().drawn == kPipelines;
    game_.device.Present({});
    std::this_thread::sleep_until(due);
    return complete;
  }

 private:
  test::RenderedGame game_;
  d3d::VertexShader vertex_shader_{};
  std::vector<d3d::PixelShader> pixel_shaders_;
};

double SecondsToCompleteFrame(const platform::Path& cache_folder) {
  Game game(cache_folder);
  const double seconds = benchmarks::BestSeconds(
      1, [&] { Require(test::Eventually([&] { return game.DrawFrame(); }), "a complete frame"); });
  for (int frame = 0; frame < kFramesWatched; ++frame) {
    Require(game.DrawFrame(), "no draw is skipped after the first complete frame");
  }
  return seconds;
}

}  // namespace

int main() {
  // The driver's own cache would make every start but the very first a warm one.
  setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
  double cold = std::numeric_limits<double>::max(), warm = cold;
  for (int run = 0; run < kRuns; ++run) {
    const test::TempFolder cache;
    cold = std::min(cold, SecondsToCompleteFrame(cache.path()));
    Require(!test::ReadTree(cache.path()).empty(), "the pipelines are stored");
    warm = std::min(warm, SecondsToCompleteFrame(cache.path()));
  }
  benchmarks::Report("warm_start", warm, cold, 1.0);
}
