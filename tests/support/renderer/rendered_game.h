// The sample title's D3D library with the whole renderer behind it, but no window. The validation
// layer watches where it is installed, and anything that it or the GPU layer reports fails the
// test.
//
//   test::RenderedGame game({{"kestrane_resolution_scale", "2"}});
//   game.device.Clear({1, 0, 0, 1});
//   EXPECT_EQ(game.Capture().At(0, 0), test::kRed);
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "kestrane/src/renderer/renderer.h"
#include "qor/ui/window.h"
#include "src/rendering/game_profile.h"
#include "tests/support/d3d/d3d_machine.h"
#include "tests/support/runtime/captured_log.h"
#include "tests/support/runtime/scoped_flag.h"

namespace test {

namespace d3d = sample::d3d;

// Pixels are 0xAABBGGRR.
inline constexpr uint32_t kBlack = 0xFF000000, kRed = 0xFF0000FF, kGreen = 0xFF00FF00,
                          kBlue = 0xFFFF0000, kWhite = 0xFFFFFFFF;

d3d::Color ToColor(uint32_t pixel);

struct Picture {
  uint32_t At(uint32_t x, uint32_t y) const { return pixels.at(y * width + x); }
  bool operator==(const Picture&) const = default;

  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint32_t> pixels;
};

// A window on the display, of the given size; `window` is null when it could not be opened. Made
// a base class of a fixture, it outlives the renderer that presents into it.
struct GameWindow {
  GameWindow(const char* title, uint32_t width, uint32_t height);

  qor::ui::SDLWindowedAppContext app;
  std::unique_ptr<qor::ui::Window> window;
};

struct RendererSetup {
  platform::Path cache_folder{};  // Empty: no pipelines are stored.
  bool validation = true;
  // With a window, frames are presented into it, and its size is the picture's.
  qor::ui::Window* window = nullptr;
};

class RenderedGame {
 public:
  using Flags = std::vector<std::pair<std::string, std::string>>;

  explicit RenderedGame(const Flags& flags = {}, const kestrane::Profile& profile = GameProfile(),
                        const RendererSetup& setup = {});
  explicit RenderedGame(std::initializer_list<Flags::value_type> flags)
      : RenderedGame(Flags(flags)) {}
  ~RenderedGame();

  // Waits for the renderer, whose state is then the caller's until the next D3D call.
  kestrane::renderer::Core& core();
  // What resolves have put into a texture of 32-bit texels, at the host's size.
  Picture Read(d3d::Texture texture, uint32_t layer = 0);
  // Resolves render target 0 into the front buffer, and reads that.
  Picture Capture();

  // Sets shaders that draw in one colour, and draws a rectangle given in clip space.
  void DrawQuad(float left, float top, float right, float bottom, uint32_t color, float z = 0);
  // Draws are skipped while their pipelines compile, so this repeats a frame until none is.
  void DrawCompleteFrame(const std::function<void()>& draw);

 private:
  d3d::Device Start(const Flags& flags, const RendererSetup& setup);

  const kestrane::Profile profile_;
  std::list<ScopedFlag> flags_;
  std::mutex reports_mutex_;
  std::vector<std::string> reports_;
  D3dMachine machine_;
  kestrane::renderer::Core* core_ = nullptr;
  std::unique_ptr<kestrane::renderer::Renderer> renderer_;
  d3d::VertexShader flat_vertex_shader_{};
  d3d::PixelShader flat_pixel_shader_{};

 public:
  CapturedLog log;
  d3d::Device device;
};

}  // namespace test
