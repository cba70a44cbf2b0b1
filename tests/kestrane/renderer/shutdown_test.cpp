// Shutting the renderer down as the game program does, while its thread cannot end in time.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

#include "kestrane/src/kestrane.h"
#include "tests/support/renderer/rendered_game.h"

namespace test {
namespace {

// Each pixel of it costs the GPU some hundred instructions.
std::string SlowPixelShader() {
  std::string shader = "mov r0, c0";
  for (int i = 0; i < 100; ++i) shader += "; mad r0, r0, c1, c0";
  return shader + "; mov oC0, r0";
}

// Started as the game starts it, the renderer is handed frames that keep the GPU busy for
// seconds, and then the game ends. Returns only when something else went wrong.
void EndTheGameWhileTheGpuIsBusy() {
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
  device.SetTargets(device.CreateRenderTarget({4096, 4096}));
  device.SetShaders(
      device.CreateVertexShader("vfetch_full r1.xyz1, r0.x, vf0, "
                                "DataFormat=FMT_32_32_32_FLOAT, Stride=3; mov oPos, r1"),
      device.CreatePixelShader(SlowPixelShader()));
  device.SetPixelConstants(0, {0.5f, 0.5f, 0.5f, 1, 0.9f, 0.9f, 0.9f, 1});
  constexpr std::array<float, 3> kWhole[] = {{-1, 1, 0}, {1, 1, 0}, {-1, -1, 0}, {1, -1, 0}};
  // The game is held back while the renderer falls behind, so each of these frames alone keeps
  // the GPU busy for a second or more.
  for (int frame = 0; frame < 3; ++frame) {
    for (int draw = 0; draw < 300; ++draw) device.DrawUP(d3d::Primitive::kTriangleStrip, kWhole);
    device.Present({});
  }
  kestrane::Shutdown();
}

TEST(ShutdownDeathTest, ARendererThatDoesNotStopEndsTheGameAsAFailure) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(EndTheGameWhileTheGpuIsBusy(), testing::ExitedWithCode(1), "");
}

}  // namespace
}  // namespace test
