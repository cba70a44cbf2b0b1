/*
 * Carries dialogs painted on the UI thread over to the thread that has the context, and blends
 * them onto its frames. Present queues a paint and at once takes the newest list that is finished,
 * so a frame normally shows what an earlier frame asked for; with nothing newer, shown_ is drawn
 * again. The two threads meet only in Painter, through its atomics and the collector's lock.
 * Buffers and textures are made on the drawing side, when a list first needs them.
 */
#include "kestrane/src/post/overlay.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <span>

#include "kestrane/src/post/overlay_shaders.h"
#include "kestrane/src/spirv/glsl.h"
#include "qorlith-sdk/src/base/log.h"
#include "qor/runtime.h"
#include "qor/system/kernel_state.h"
#include "qor/ui/imgui_drawer.h"
#include "qor/ui/window.h"
#include "qor/ui/windowed_app_context.h"

namespace kestrane {
namespace {

using ScaleAndOffset = std::array<float, 4>;

constexpr uint64_t kSmallestBufferBytes = 64 << 10;
constexpr char kTextureName[] = "overlay_texture";

gpu::Ref<gpu::Shader> MakeShader(gpu::Device& device, gpu::ShaderStage stage, std::string_view file,
                                 std::string_view name) {
  // The lookup's result is used directly, so `file` must name an entry of OverlayShaderFiles.
  return CreateGlslShader(device, stage,
                          common::FindEmbeddedFile(OverlayShaderFiles(), file)->text(), name);
}

// Every pixel that the draw's scissor touches.
gpu::Rect ScissorOf(const OverlayListDraw& draw, const OverlayList& list, const gpu::Rect& whole) {
  if (!draw.scissor) return whole;
  const auto edge = [](float position, int32_t size) {
    return std::isfinite(position) ? static_cast<int32_t>(std::clamp<float>(position, 0, size)) : 0;
  };
  // Converts from the list's units to target pixels. With a list 1280 wide on a target 1920 wide,
  // edges 101 and 201 become 151.5 and 301.5, then 151 and 302: a width of 151.
  const float scale_x = whole.width / list.width, scale_y = whole.height / list.height;
  const int32_t left = edge(std::floor(draw.scissor->left * scale_x), whole.width);
  const int32_t top = edge(std::floor(draw.scissor->top * scale_y), whole.height);
  const int32_t right = edge(std::ceil(draw.scissor->right * scale_x), whole.width);
  const int32_t bottom = edge(std::ceil(draw.scissor->bottom * scale_y), whole.height);
  return {left, top, right - left, bottom - top};
}

}  // namespace

// The drawer's textures hold objects of the device, which goes first.
Overlay::~Overlay() {
  // Functions still queued cannot undo this: once painter_ is released, their weak pointers no
  // longer lock.
  if (drawer_) drawer_->SetImmediateDrawer(nullptr);
}

bool Overlay::Initialize(gpu::Device& device, gpu::Format format) {
  using gpu::BlendFactor, gpu::Format, gpu::ShaderStage;
  device_ = &device;
  // The attributes must match, in order and format, the vertices that UploadGeometry copies byte
  // for byte.
  gpu::GraphicsPipelineDesc desc = {
      .name = "Kestrane overlay",
      .vertex_shader =
          MakeShader(device, ShaderStage::kVertex, "overlay.vert", "Kestrane overlay VS"),
      .pixel_shader =
          MakeShader(device, ShaderStage::kPixel, "overlay.frag", "Kestrane overlay PS"),
      .targets = {.colors = {format}},
      .vertex_attributes = {Format::kRg32Float, Format::kRg32Float, Format::kRgba8Unorm}};
  // Straight alpha: a pixel with alpha 0.25 adds a quarter of its colour and keeps three quarters
  // of the target's.
  desc.blend[0] = {.enable = true,
                   .src = BlendFactor::kSrcAlpha,
                   .dst = BlendFactor::kInvSrcAlpha,
                   .dst_alpha = BlendFactor::kInvSrcAlpha};
  desc.options.fixed_samplers = {{kTextureName, gpu::kLinearClamp}};
  constants_ = device.CreateConstantBuffer("Kestrane overlay constants", sizeof(ScaleAndOffset));
  if (!desc.vertex_shader || !desc.pixel_shader || !constants_) return false;
  pipeline_ = device.CreateGraphicsPipeline(desc);
  return static_cast<bool>(pipeline_);
}

void Overlay::Present(gpu::Context& context, gpu::TextureView& target, qor::ui::Window* window) {
  // Attaching is tried again on each frame until the runtime has an ImGui drawer.
  if (!pipeline_ || !window || (!drawer_ && !Attach(*window))) return;
  RequestPaint(*window);
  if (painter_->active) {
    painter_->collector.TakeNewest(shown_);
    Render(context, target, shown_);
  } else {
    // Also drops the list's references to its textures while no dialog is open.
    shown_.draws.clear();
  }
}

bool Overlay::Attach(qor::ui::Window& window) {
  const qor::system::KernelState* kernel = qor::system::kernel_state();
  drawer_ = kernel && kernel->runtime() ? kernel->runtime()->imgui_drawer() : nullptr;
  if (!drawer_) return false;

  // The raw `drawer` is used only while the painter lives. The overlay has to go before the drawer
  // does, so a successful lock means that the drawer is still there.
  window.app_context().CallInUIThreadDeferred([weak = std::weak_ptr(painter_), drawer = drawer_] {
    const auto painter = weak.lock();
    if (!painter) return;
    drawer->SetPresenter(nullptr);
    drawer->SetImmediateDrawer(&painter->collector);
  });
  QOR_LOG_INFO("[kestrane] the SDK's dialogs (ImGui) are drawn over Kestrane's frames");
  return true;
}

void Overlay::RequestPaint(qor::ui::Window& window) {
  // At most one paint is queued at a time; frames that outpace the UI thread share it.
  if (painter_->paint_pending.exchange(true)) return;
  // `window` is captured by reference and the weak pointer does not cover it: it must outlive the
  // queued paint.
  window.app_context().CallInUIThreadDeferred(
      [weak = std::weak_ptr(painter_), drawer = drawer_, &window] {
        if (const auto painter = weak.lock()) painter->Paint(*drawer, window);
      });
}

void Overlay::Painter::Paint(qor::ui::ImGuiDrawer& drawer, const qor::ui::Window& window) {
  // Cleared before painting, so that a frame shown during the paint can already queue the next
  // one.
  paint_pending = false;
  if (!drawer.HasDialogs()) {
    active = false;
    return;
  }
  qor::ui::AppUIDrawContext context;
  if (window.is_open()) {
    const auto size = window.pixel_size();
    context.width = size.width;
    context.height = size.height;
  }
  drawer.Draw(context);
  // Set after Draw, so that Present does not turn to the collector before this paint's list is
  // finished.
  active = true;
}

void Overlay::Render(gpu::Context& context, gpu::TextureView& target, const OverlayList& list) {
  // Callers other than Present need a successful Initialize first, as pipeline_ is not tested
  // here.
  if (list.draws.empty() || !UploadGeometry(context, list)) return;
  context.SetColorTarget(&target);
  const gpu::Rect whole = {0, 0, static_cast<int32_t>(target.width()),
                           static_cast<int32_t>(target.height())};
  context.SetViewportAndScissor(whole);
  context.SetPipeline(pipeline_.get());
  context.SetVertexBuffer(vertex_buffer_.get());
  context.SetIndexBuffer(index_buffer_.get(), 0, gpu::IndexType::kUint16);

  for (const OverlayListDraw& draw : list.draws) {
    // Draws without a texture get the white 1x1 one, so a single pipeline and binding layout serve
    // both kinds.
    OverlayTexture& texture = draw.texture ? *draw.texture : default_texture_;
    const gpu::Rect scissor = ScissorOf(draw, list, whole);
    if (scissor.empty() || !EnsureTexture(texture)) continue;
    context.SetScissor(scissor);
    context.SetBindings(texture.bindings.get());
    context.DrawIndexed(draw.count, draw.first_index, draw.base_vertex);
  }
}

bool Overlay::UploadGeometry(gpu::Context& context, const OverlayList& list) {
  const auto vertices = std::as_bytes(std::span(list.vertices));
  const auto indices = std::as_bytes(std::span(list.indices));
  // Written as a negated test so that NaN sizes fail too. It protects the divisions by the size
  // below and in ScissorOf.
  if (!(list.width > 0 && list.height > 0) || vertices.empty() || indices.empty()) return false;
  if (!EnsureBuffer(vertex_buffer_, vertices.size(), gpu::Usage::kVertices,
                    "Kestrane overlay vertices") ||
      !EnsureBuffer(index_buffer_, indices.size(), gpu::Usage::kIndices,
                    "Kestrane overlay indices")) {
    return false;
  }
  std::memcpy(context.Map(*vertex_buffer_), vertices.data(), vertices.size());
  std::memcpy(context.Map(*index_buffer_), indices.data(), indices.size());
  // Maps list units to clip space, with y turned upwards. For 1280x720, x = 640 gives 640 * 2 /
  // 1280 - 1 = 0, and y = 720 gives -1, the bottom edge.
  context.Write(*constants_, ScaleAndOffset{2 / list.width, -2 / list.height, -1, 1});
  return true;
}

bool Overlay::EnsureBuffer(gpu::Ref<gpu::Buffer>& buffer, uint64_t bytes, gpu::Usage usage,
                           const char* name) {
  // Buffers only grow, at least doubling: 70,000 bytes asked of a 65,536-byte buffer make one of
  // 131,072. A failed creation leaves null, which counts as capacity 0 next time.
  const uint64_t capacity = buffer ? buffer->size() : 0;
  if (capacity >= bytes) return true;
  buffer = device_->CreateBuffer({.name = name,
                                  .size = std::max({bytes, 2 * capacity, kSmallestBufferBytes}),
                                  .usage = usage,
                                  .dynamic = true});
  return static_cast<bool>(buffer);
}

bool Overlay::EnsureTexture(OverlayTexture& texture) {
  if (texture.bindings) return true;
  // No bindings and no pixels means a texture that was made without contents; its draws are
  // skipped.
  if (texture.pixels.empty()) return false;
  const gpu::TextureData contents[] = {{.texels = texture.pixels.data()}};
  const gpu::Ref<gpu::Texture> created = device_->CreateTexture({.name = "Kestrane overlay texture",
                                                                 .format = gpu::Format::kRgba8Unorm,
                                                                 .width = texture.width,
                                                                 .height = texture.height},
                                                                contents);
  if (!created) return false;

  texture.bindings = pipeline_->layout().CreateSet();
  texture.bindings->Set("OverlayConstants", constants_.get());
  texture.bindings->Set(kTextureName, created->SampledView());
  // Assigning a new vector frees the memory, which clear() would keep. This comes last, so a
  // failed creation still has the pixels for another try.
  texture.pixels = std::vector<uint8_t>();
  return true;
}

}  // namespace kestrane
