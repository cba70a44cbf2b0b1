// Shutting the renderer down as the game program does, while its thread cannot end in time.
#include <gtest/gtest.h>

#include <array>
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

// Started as the game starts it, the renderer is handed frames that keep the GPU busy for many
// seconds, and then the game ends.
void EndTheGameWhileTheGpuIsBusy() {
  const ScopedFlag renderer("kestrane", "true");
  const GameWindow window("shutdown test", 1280, 720);
  if (!window.window) return;
  D3dMachine machine;
  kestrane::Initialize(GameProfile(), &machine.graphics(), window.window.get(), {});
  if (!kestrane::RendererOn()) return;
  d3d::Device device = machine.CreateDevice();
  device.SetShaders(
      device.CreateVertexShader("vfetch_full r1.xyz1, r0.x, vf0, "
                                "DataFormat=FMT_32_32_32_FLOAT, Stride=3; mov oPos, r1"),
      device.CreatePixelShader(SlowPixelShader()));
  device.SetPixelConstants(0, {0.5f, 0.5f, 0.5f, 1, 0.9f, 0.9f, 0.9f, 1});
  constexpr std::array<float, 3> kScreen[] = {{-1, 1, 0}, {1, 1, 0}, {-1, -1, 0}, {1, -1, 0}};
  // Fewer commands than the ring holds, so that the game is never held up.
  for (int frame = 0; frame < 10; ++frame) {
    for (int draw = 0; draw < 300; ++draw) device.DrawUP(d3d::Primitive::kTriangleStrip, kScreen);
    device.Resolve(device.front_buffer());
    device.Present(device.front_buffer());
  }
  kestrane::Shutdown();
}

TEST(ShutdownDeathTest, ARendererThatDoesNotStopEndsTheGameAsAFailure) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(EndTheGameWhileTheGpuIsBusy(), testing::ExitedWithCode(1), "");
}

}  // namespace
}  // namespace test
