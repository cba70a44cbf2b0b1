// The game's D3D library, as a scene or a test uses it:
//
//   Device device(context, base);
//   device.SetShaders(device.CreateVertexShader(kVertexSource),
//   device.CreatePixelShader(kPixelSource)); device.SetTexture(0, device.CreateTexture({.width =
//   64, .height = 64}, texels)); device.SetVertexConstants(0, matrix); device.Set(kDepthTest);
//   device.Clear({0, 0, 0.2f, 1});
//   device.DrawUP(Primitive::kTriangleList, vertices);
//   device.EndFrame();
//
// Each call goes through the guest function table with big-endian arguments in guest memory, so the
// renderer sees what it would see of the game. It needs a runtime whose table has FunctionTable()'s
// rows. Objects last as long as the runtime. Misuse is a programming error and throws.
//
// A new device draws into its 1280x720 back buffer without depth test, culling or blending, with
// pixel centres at halves. Shaders are written as standin/authoring/microcode/assembler.h says.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <ranges>
#include <span>
#include <string_view>

#include "qor/graphics/gamma_ramp.h"
#include "standin/title/d3d/functions.h"
#include "standin/title/d3d/guest_device.h"
#include "standin/title/d3d/render_states.h"
#include "standin/title/d3d/resources.h"
#include "standin/title/guest_memory.h"

namespace sample::d3d {

// A borrowed array, or a braced list, of T.
template <typename T>
struct List : std::span<const T> {
  List() = default;
  List(std::initializer_list<T> values) : std::span<const T>(values) {}
  template <std::ranges::contiguous_range Range>
  List(const Range& values) : std::span<const T>(values) {}
};

// A borrowed array of any type, as bytes. Vertices must consist of 32-bit fields.
struct Elements {
  Elements() = default;
  template <std::ranges::contiguous_range Range>
  Elements(const Range& values)
      : data(reinterpret_cast<const uint8_t*>(std::ranges::data(values))),
        count(std::ranges::size(values)),
        stride(sizeof(std::ranges::range_value_t<Range>)) {}

  uint32_t bytes() const { return count * stride; }

  const uint8_t* data = nullptr;
  uint32_t count = 0;
  uint32_t stride = 0;
};

struct ResolveOptions {
  uint32_t flags = 0;  // ResolveFlags.
  std::optional<Rect> source;
  std::optional<Point> destination;
  uint32_t level = 0;
  uint32_t slice = 0;
  Color clear_color{};
  float clear_depth = 1.0f;
  uint32_t clear_stencil = 0;
};

// The return addresses by which the renderer tells the game's resolves apart.
struct CallSite {
  uint32_t site = 0x82400104;    // In the function that calls the library.
  uint32_t caller = 0x82400004;  // In the one that called that.
};
inline constexpr CallSite kSceneResolveSite{.site = 0x8251F04C};

struct DeviceOptions {
  uint32_t segment_count = 32;  // Of the command buffer ring.
  uint32_t segment_bytes = 0x20000;
};

class Device {
 public:
  // On the guest thread that `context` belongs to, like every other call.
  Device(PPCContext& context, uint8_t* base, const DeviceOptions& options = {});

  uint32_t address() const { return address_; }
  Surface back_buffer() const { return back_buffer_; }
  Surface depth_buffer() const { return depth_buffer_; }
  Texture front_buffer() const { return front_buffer_; }

  // Objects.

  Surface CreateRenderTarget(const SurfaceDescription& description,
                             xenos::ColorTargetFormat format = {});
  Surface CreateDepthStencil(const SurfaceDescription& description,
                             xenos::DepthTargetFormat format = {});
  // Texels and compressed blocks come in rows without padding, in the host's byte order.
  Texture CreateTexture(const TextureDescription& description, Elements base_level = {});
  void Upload(Texture texture, Elements texels, uint32_t level = 0, uint32_t slice = 0);
  xenos::TextureFetchConstant FetchConstant(Texture texture) const;
  // Takes effect when the texture is next bound.
  void EditTexture(Texture texture, const std::function<void(xenos::TextureFetchConstant&)>& edit);
  // The base level as it lies in guest memory, once the GPU is done with it.
  std::span<uint8_t> Lock(Texture texture, uint32_t level = 0);
  void Unlock(Texture texture);

  VertexBuffer CreateVertexBuffer(Elements vertices);
  IndexBuffer CreateIndexBuffer(Elements indices);  // Of uint16_t or uint32_t.
  // Lock, overwrite from the start, unlock.
  void Upload(VertexBuffer buffer, Elements vertices);
  void Upload(IndexBuffer buffer, Elements indices);

  // Assembled from text as they are made; the tests have these (shader_text.cpp), the title not.
  VertexShader CreateVertexShader(std::string_view source, const ShaderOptions& options = {});
  PixelShader CreatePixelShader(std::string_view source, const ShaderOptions& options = {});
  // From microcode in guest byte order.
  VertexShader CreateVertexShader(std::span<const uint32_t> microcode,
                                  const ShaderOptions& options = {});
  PixelShader CreatePixelShader(std::span<const uint32_t> microcode,
                                const ShaderOptions& options = {});

  Query CreateQuery();

  // State.

  // Also resets the viewport and the scissor, as does SetRenderTarget for index 0.
  void SetTargets(Surface color, Surface depth = {});
  void SetRenderTarget(uint32_t index, Surface surface);
  void SetViewport(const Viewport& viewport);  // Resets the scissor.
  void SetScissor(const Rect& rect);
  // Without a pixel shader only depth is drawn.
  void SetShaders(VertexShader vertex, PixelShader pixel);
  void SetTexture(uint32_t sampler, Texture texture);
  void SetVertices(VertexBuffer buffer, uint32_t stream = 0, uint32_t byte_offset = 0);
  void SetIndices(IndexBuffer buffer);
  // Four floats for each constant from `first` on.
  void SetVertexConstants(uint32_t first, List<float> values);
  void SetPixelConstants(uint32_t first, List<float> values);
  void SetBoolConstant(uint32_t index, bool value);
  void SetLoopConstant(uint32_t index, uint8_t count, uint8_t start = 0, int8_t step = 1);

  // Render state is a register of kStateBlocks, given as one of reg's structures, a word or a
  // float: Set(kAlphaBlend), Set(0.5f, reg::RB_ALPHA_REF).
  template <typename T>
  void Set(T value, uint32_t index = T::kIndex) {
    SetRegister(index, std::bit_cast<uint32_t>(value));
  }

  // Drawing.

  void Clear(const Color& color, uint32_t flags = kClearAll, float depth = 1.0f,
             uint32_t stencil = 0, std::optional<Rect> rect = {});
  // The library's other clear, which calls the first once for each rectangle.
  void ClearRects(List<Rect> rects, uint32_t argb, uint32_t flags = kClearAll, float depth = 1.0f,
                  uint32_t stencil = 0);
  void Draw(Primitive primitive, uint32_t vertex_count, uint32_t first_vertex = 0);
  void DrawIndexed(Primitive primitive, uint32_t index_count, uint32_t first_index = 0,
                   uint32_t base_vertex = 0);
  // These put up to kMaxInlineBytes into the command buffer; the shader finds them in stream 0.
  void DrawUP(Primitive primitive, Elements vertices);
  void DrawInline(Primitive primitive, Elements vertices, Elements indices = {});
  // DrawInline's two halves. Nothing is drawn unless EndVertices is the next thing to happen.
  void BeginVertices(Primitive primitive, Elements vertices, Elements indices = {});
  void EndVertices();

  // Passes and frames.

  void Resolve(Texture destination, const ResolveOptions& options = {}, CallSite from = {});
  // What is drawn until EndTiling runs once for each tile, in targets of one tile's size.
  void BeginTiling(List<Rect> tiles, std::optional<Color> clear_color = {}, float depth = 1.0f,
                   uint32_t stencil = 0);
  // Bit n lets the following draws run in tile n; 0 means every tile.
  void SetPredication(uint32_t tile_mask);
  // Resolves with the flags and clear values of `options`, if there is a destination.
  void EndTiling(Texture destination = {}, const ResolveOptions& options = {}, CallSite from = {});

  void BeginQuery(Query query);
  void EndQuery(Query query);
  // Nothing until the GPU has passed the query's end.
  std::optional<uint32_t> SamplesPassed(Query query);

  // Writes both the table and the piecewise-linear ramp.
  void SetGammaRamp(const qor::system::GammaRamp& ramp);
  void Present(Texture front_buffer);
  // Resolves render target 0 into the front buffer and presents that.
  void EndFrame();
  // Blocks until the GPU has executed everything so far.
  void Finish();

  // For doing what the game does behind the library's back.

  // Calls a function of functions.h with integer, handle and float arguments. Returns r3.
  template <typename... Args>
  uint32_t Call(CallSite from, uint32_t function, Args... arguments) {
    return Engine(*this, from).Call(function, arguments...);
  }
  // Copies data of 32-bit fields into guest memory, where it stays until the next call of a method.
  uint32_t Stage(Elements words);
  // Appends to the command buffer outside any call; see standin/authoring/pm4.h.
  void WritePackets(List<uint32_t> dwords);

 private:
  // The frame of the engine function that calls the library.
  class Engine {
   public:
    explicit Engine(const Device& device, CallSite from = {});

    const GuestDevice& device() const { return device_; }
    // The guest address of a copy, or 0 for nothing.
    template <typename T>
    uint32_t Push(const std::optional<T>& value) {
      return value ? frame_.Push(*value) : 0;
    }
    template <typename T>
    uint32_t Push(const T& value) {
      return frame_.Push(value);
    }
    template <typename... Args>
    uint32_t Call(uint32_t function, Args... arguments) {
      return frame_.Call(function, site_, arguments...);
    }

   private:
    GuestFrame frame_;
    GuestDevice device_;
    uint32_t site_;
  };

  template <typename... Args>
  uint32_t CallDevice(uint32_t function, Args... arguments) {
    return Call({}, function, address_, arguments...);
  }

  void SetRegister(uint32_t index, uint32_t value);
  void SetDefaultState();
  uint32_t Field(uint32_t offset) const { return guest_.Read<uint32_t>(address_ + offset); }
  uint32_t CreateObject(std::initializer_list<std::pair<uint32_t, uint32_t>> fields);
  Surface CreateSurface(const SurfaceDescription& description, uint32_t format, bool wide);
  uint32_t CreateShader(std::span<const uint32_t> microcode, const ShaderOptions& options,
                        reg::ProgramControl control);
  static xenos::IndexFormat IndexFormatOf(Elements indices);
  void StoreIndices(uint32_t address, Elements indices);

  PPCContext& context_;
  const GuestView guest_;
  const uint32_t address_;
  const uint32_t staging_;
  uint32_t next_edram_tile_ = 0;
  Surface back_buffer_{};
  Surface depth_buffer_{};
  Texture front_buffer_{};
};

}  // namespace sample::d3d
