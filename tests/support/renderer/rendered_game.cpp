/*
 * Runs the sample title's D3D calls through the real renderer and reads resolved textures back as
 * pixels. Start builds the device layer, the core and the renderer in that order, attaches the
 * capture that carries D3D calls to the renderer's recorder, and only then creates the D3D device.
 * Reads go through core(), which first waits for outstanding commands. Messages above info level
 * are gathered along the way and become test failures at destruction.
 */
#include "tests/support/renderer/rendered_game.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <stdexcept>

#include "kestrane/src/capture/call_capture.h"
#include "kestrane/src/renderer/guest_texture.h"
#include "tests/support/wait.h"

namespace test {

using namespace kestrane;

d3d::Color ToColor(uint32_t pixel) {
  // Red is in the lowest byte: 0xFF0000FF gives {1, 0, 0, 1}.
  const auto channel = [&](int shift) { return (pixel >> shift & 0xFF) / 255.0f; };
  return {channel(0), channel(8), channel(16), channel(24)};
}

GameWindow::GameWindow(const char* title, uint32_t width, uint32_t height) {
  if (!app.Initialize()) return;
  window = qor::ui::Window::Create(app, title);
  if (!window) return;
  window->SetFullscreen(false);
  window->SetDesiredLogicalSize(width, height);
  if (!window->Open()) window.reset();
}

RenderedGame::RenderedGame(const Flags& flags, const Profile& profile, const RendererSetup& setup)
    : profile_(profile), device(Start(flags, setup)) {
  flat_vertex_shader_ = device.CreateVertexShader(
      "vfetch_full r1.xyz1, r0.x, vf0, DataFormat=FMT_32_32_32_FLOAT, Stride=3; mov oPos, r1");
  flat_pixel_shader_ = device.CreatePixelShader("mov oC0, c0");
}

// Called from the initializer of `device`, the last member, so the log and all the others exist by
// now, but `device` itself must not be used here.
d3d::Device RenderedGame::Start(const Flags& flags, const RendererSetup& setup) {
  for (const auto& [name, value] : flags) flags_.emplace_back(name, value);
  const auto collect = [this](gpu::Severity severity, std::string_view message, std::string_view) {
    // The validation layer reports on whichever thread made the Vulkan call.
    const std::lock_guard lock(reports_mutex_);
    if (severity != gpu::Severity::kInfo) reports_.emplace_back(message);
  };
  auto core = std::make_unique<renderer::Core>(
      profile_, std::make_unique<Device>(
                    gpu::InstanceOptions{.on_message = collect, .validation = setup.validation}));
  if (!core->device->Create(setup.window ? setup.window->native_handle() : nullptr,
                            /*fsr=*/false, /*threads=*/2) ||
      !core->blitter.Initialize(core->device->render_device())) {
    throw std::runtime_error("no Vulkan device:\n" + log.Text());
  }
  core->window = setup.window;
  // Kept because the renderer takes ownership below; the pointer is good for as long as renderer_
  // lives.
  core_ = core.get();
  const gpu::SwapChain* swap_chain = core->device->swap_chain();
  const renderer::GuestSize output =
      swap_chain ? renderer::GuestSize{swap_chain->width(), swap_chain->height()}
                 : renderer::GuestSize{profile_.output_width, profile_.output_height};
  renderer_ = std::make_unique<renderer::Renderer>(std::move(core), machine_.graphics(), output,
                                                   setup.cache_folder);
  StartCapture(profile_, &machine_.graphics(), [&] { return &renderer_->recorder(); });
  return machine_.CreateDevice();
}

RenderedGame::~RenderedGame() {
  // The capture's callback goes through renderer_, so it has to stop before that is reset.
  // Resetting before the loop lets reports made during the renderer's teardown count as well.
  StopCapture();
  renderer_->WaitForAllCommands();
  renderer_.reset();
  for (const std::string& report : reports_) ADD_FAILURE() << report;
}

renderer::Core& RenderedGame::core() {
  renderer_->WaitForAllCommands();
  return *core_;
}

Picture RenderedGame::Read(d3d::Texture texture, uint32_t layer) {
  const renderer::GuestTexture guest(
      std::bit_cast<renderer::FetchWords>(device.FetchConstant(texture)));
  // Lookup is by the guest address in the texture's fetch constant, so a texture that was only
  // drawn from, and never resolved to, is not found.
  const ResolvedTexture* resolved = core().resolved_textures.Find(guest.PageKey());
  if (!resolved) throw std::runtime_error("the texture was never resolved to:\n" + log.Text());

  const RecordQueue::DirectSection direct(core_->queue());
  const auto bytes = core_->device->context().ReadTexture(*resolved->texture, {.layer = layer});
  Picture picture{resolved->host_width, resolved->host_height,
                  std::vector<uint32_t>(bytes.size() / sizeof(uint32_t))};
  std::memcpy(picture.pixels.data(), bytes.data(), bytes.size());
  return picture;
}

Picture RenderedGame::Capture() {
  device.Resolve(device.front_buffer());
  return Read(device.front_buffer());
}

void RenderedGame::DrawQuad(float left, float top, float right, float bottom, uint32_t color,
                            float z) {
  // Strip order: the first three corners make one triangle and the last three the other. Each
  // corner is three floats, matching the vertex shader's stride.
  const std::array<float, 3> corners[] = {
      {left, top, z}, {right, top, z}, {left, bottom, z}, {right, bottom, z}};
  device.SetShaders(flat_vertex_shader_, flat_pixel_shader_);
  device.SetPixelConstants(0, ToColor(color));
  device.DrawUP(d3d::Primitive::kTriangleStrip, corners);
}

void RenderedGame::DrawCompleteFrame(const std::function<void()>& draw) {
  const auto complete = [&] {
    draw();
    // core() waits for the frame's commands, so the counts cover its draws. An incomplete frame is
    // presented too, and then drawn again.
    const DrawPath::Statistics counts = core().draw_path->TakeStatistics();
    device.Present({});
    return counts.waiting_for_shader == 0 && counts.waiting_for_pipeline == 0;
  };
  // A fatal assertion only leaves this function; the calling test continues.
  ASSERT_TRUE(Eventually(complete)) << log.Text();
}

}  // namespace test
