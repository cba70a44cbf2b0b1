// Draws the SDK's dialogs over the renderer's frames. Each frame that is shown asks the UI thread
// to paint them again, and gets the last list that was finished: neither thread waits.
//
// For the thread that has the context.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "kestrane/src/gpu/device.h"
#include "kestrane/src/post/overlay_collector.h"

namespace qor::ui {
class ImGuiDrawer;
class Window;
}  // namespace qor::ui

namespace kestrane {

class Overlay {
 public:
  Overlay() = default;
  Overlay(const Overlay&) = delete;
  Overlay& operator=(const Overlay&) = delete;
  // On the UI thread, before the SDK's ImGui drawer goes.
  ~Overlay();

  // `format` is that of the targets. After a failure nothing is ever drawn.
  [[nodiscard]] bool Initialize(gpu::Device& device, gpu::Format format);

  // For each frame shown, once the game's picture is in `target`.
  void Present(gpu::Context& context, gpu::TextureView& target, qor::ui::Window* window);
  void Render(gpu::Context& context, gpu::TextureView& target, const OverlayList& list);

 private:
  // What the UI thread works on. Functions queued there may outlive the overlay, so they hold this
  // weakly.
  struct Painter {
    void Paint(qor::ui::ImGuiDrawer& drawer, const qor::ui::Window& window);

    OverlayCollector collector;
    std::atomic<bool> paint_pending = false;
    std::atomic<bool> active = false;  // The last paint drew dialogs.
  };

  bool Attach(qor::ui::Window& window);
  void RequestPaint(qor::ui::Window& window);
  bool UploadGeometry(gpu::Context& context, const OverlayList& list);
  bool EnsureBuffer(gpu::Ref<gpu::Buffer>& buffer, uint64_t bytes, gpu::Usage usage,
                    const char* name);
  bool EnsureTexture(OverlayTexture& texture);

  gpu::Device* device_ = nullptr;
  gpu::Ref<gpu::Pipeline> pipeline_;
  gpu::Ref<gpu::Buffer> constants_;
  gpu::Ref<gpu::Buffer> vertex_buffer_;
  gpu::Ref<gpu::Buffer> index_buffer_;
  OverlayTexture default_texture_{1, 1, {0xFF, 0xFF, 0xFF, 0xFF}};

  qor::ui::ImGuiDrawer* drawer_ = nullptr;  // Once attached.
  const std::shared_ptr<Painter> painter_ = std::make_shared<Painter>();
  OverlayList shown_;
};

}  // namespace kestrane
