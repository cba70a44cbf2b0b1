// Ending the game program's process as the game does, while the renderer's threads are busy.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "kestrane/src/kestrane.h"
#include "platform/process.h"
#include "tests/support/renderer/rendered_game.h"

namespace test {
namespace {

// Each pixel of it costs the GPU some hundred instructions.
std::string SlowPixelShader() {
  std::string shader = "mov r0, c0";
  for (int i = 0; i < 100; ++i) shader += "; mad r0, r0, c1, c0";
  return shader + "; mov oC0, r0";
}

struct Work {
  int frames = 0;
  int draws_per_frame = 0;
  uint32_t target_size = 0;
};

// Started as the game starts it, the renderer is handed the frames, and then the game ends by
// `end`. Returns only when something else went wrong.
void PlayAndEnd(const Work& work, const std::function<void()>& end) {
  // A draw into a target of another size than the game's output waits for its pipeline, where
  // one into the scene would be skipped while it is made; and so does every frame's.
  const ScopedFlag renderer("kestrane", "true"),
      every_frame("kestrane_skip_steady_passes", "false");
  const GameWindow window("shutdown test", 1280, 720);
  if (!window.window) return static_cast<void>(std::fputs("no window\n", stderr));
  D3dMachine machine;
  kestrane::Initialize(GameProfile(), &machine.graphics(), window.window.get(), {});
  if (!kestrane::RendererOn()) return static_cast<void>(std::fputs("no renderer\n", stderr));
  d3d::Device device = machine.CreateDevice();
  device.SetTargets(device.CreateRenderTarget({work.target_size, work.target_size}));
  device.SetShaders(
      device.CreateVertexShader("vfetch_full r1.xyz1, r0.x, vf0, "
                                "DataFormat=FMT_32_32_32_FLOAT, Stride=3; mov oPos, r1"),
      device.CreatePixelShader(SlowPixelShader()));
  device.SetPixelConstants(0, {0.5f, 0.5f, 0.5f, 1, 0.9f, 0.9f, 0.9f, 1});
  constexpr std::array<float, 3> kWhole[] = {{-1, 1, 0}, {1, 1, 0}, {-1, -1, 0}, {1, -1, 0}};
  for (int frame = 0; frame < work.frames; ++frame) {
    for (int draw = 0; draw < work.draws_per_frame; ++draw) {
      device.DrawUP(d3d::Primitive::kTriangleStrip, kWhole);
    }
    device.Present({});
  }
  end();
}

// The game is held back while the renderer falls behind, so each of these frames alone keeps the
// GPU busy for a second or more.
constexpr Work kBusyGpu = {.frames = 5, .draws_per_frame = 300, .target_size = 4096};

// As the player's closing of the window ends the process: at once, once the renderer's threads have
// stopped, with code 0; else with `kSlowExitCode` if that took longer than a stuck driver may.
void Close() {
  constexpr int kSlowExitCode = 2;
  const auto start = std::chrono::steady_clock::now();
  const bool halted = kestrane::HaltForExit();
  std::fputs(halted ? "halted\n" : "still busy\n", stderr);
  std::fflush(stderr);  // Not flushed by an immediate exit on Windows.
  const bool quick = std::chrono::steady_clock::now() - start < std::chrono::seconds(3);
  platform::ExitImmediately(quick ? 0 : kSlowExitCode);
}

TEST(ShutdownDeathTest, ARendererThatDoesNotStopEndsTheGameAsAFailure) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(PlayAndEnd(kBusyGpu, kestrane::Shutdown), testing::ExitedWithCode(1), "");
}

// The process ends at once on purpose, with threads that were never joined: ThreadSanitizer
// would call them leaked. A death test's process is started afresh, with this environment.
void AllowUnjoinedThreads() {
  if (const auto options = platform::GetEnvironment("TSAN_OPTIONS")) {
    platform::SetEnvironment("TSAN_OPTIONS", *options + ":report_thread_leaks=0");
  }
}

TEST(ShutdownDeathTest, ClosingStopsEveryThreadOfTheRendererFirst) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  AllowUnjoinedThreads();
  EXPECT_EXIT(PlayAndEnd({.frames = 2, .draws_per_frame = 1, .target_size = 64}, Close),
              testing::ExitedWithCode(0), "halted");
}

// Whether or not a command then holds the renderer's thread for longer than it may.
TEST(ShutdownDeathTest, ClosingWhileTheGpuIsBusyStillEndsTheGameAtOnceWithCodeZero) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  AllowUnjoinedThreads();
  EXPECT_EXIT(PlayAndEnd(kBusyGpu, Close), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace test
