/*
 * Plays the part of the game's code that calls the D3D library. A method turns its arguments into
 * guest values, puts structures and arrays into guest memory, and calls a library function by its
 * guest address, mostly with the device first. Engine supplies the stack frame and return
 * addresses for such a call. Small values are pushed onto that frame, while arrays go into a
 * single staging block that the next use overwrites. A few methods write registers, packets or
 * device fields directly.
 */
#include "standin/title/d3d/device.h"

#include "qor/system/kernel_state.h"
#include "standin/title/d3d/command_buffer.h"
#include "standin/title/d3d/shader_inputs.h"

namespace sample::d3d {
namespace {

namespace field = device_field;

constexpr uint32_t kStagingBytes = 0x10000;

uint32_t Allocate(uint32_t bytes) {
  const uint32_t address = qor::system::kernel_state()->memory()->Allocate(bytes);
  if (address == 0) throw std::bad_alloc();
  return address;
}

// Returns the context so that Engine's initializer list can set the link register before the frame
// is built on it.
PPCContext& ReturningTo(uint32_t address, PPCContext& context) {
  context.lr.u64 = address;
  return context;
}

}  // namespace

// The device is built on the frame, so frame_ must stay declared before device_ in the class. The
// caller's address goes into the link register, and the site accompanies each call made through
// the engine.
Device::Engine::Engine(const Device& device, CallSite from)
    : frame_(ReturningTo(from.caller, device.context_), device.guest_.base()),
      device_(frame_, from.site, device.address_),
      site_(from.site) {}

Device::Device(PPCContext& context, uint8_t* base, const DeviceOptions& options)
    : context_(context),
      guest_(base),
      address_(Allocate(field::kSize)),
      staging_(Allocate(kStagingBytes)) {
  // Guest code finds the device through this global pointer. The ring follows, before any library
  // call that could write packets.
  guest_.Write<uint32_t>(kDevicePointer, address_);
  InitializeRing(Engine(*this).device(), options.segment_count, options.segment_bytes);
  SetDefaultState();

  const SurfaceDescription screen;
  back_buffer_ = CreateRenderTarget(screen);
  depth_buffer_ = CreateDepthStencil(screen);
  front_buffer_ = CreateTexture({.width = screen.width, .height = screen.height});
  SetTargets(back_buffer_, depth_buffer_);
}

void Device::SetDefaultState() {
  constexpr int32_t kLargestScreen = 8192;
  constexpr uint32_t kOnePixel = 8;
  Engine(*this).device().MarkEverythingDirty();
  Set(reg::ScreenScissor{.x = kLargestScreen, .y = kLargestScreen}, reg::PA_SC_SCREEN_SCISSOR_BR);
  // The largest 24-bit index, so that no vertex index is clamped.
  Set(0xFFFFFFu, reg::VGT_MAX_VTX_INDX);
  Set(reg::ResetIndex{.index = 0xFFFF});
  // Four channel bits for each of four render targets.
  Set(0xFFFFu, reg::RB_COLOR_MASK);
  // Front and back faces have a register each with the same layout, so the index is given instead
  // of taken from the structure.
  for (const auto index : {reg::RB_STENCILREFMASK, reg::RB_STENCILREFMASK_BF}) {
    Set(reg::StencilRefMask{.read_mask = 0xFF, .write_mask = 0xFF}, index);
  }
  for (const auto index : reg::kBlendControl) Set(kOpaque, index);
  Set(reg::ColorControl{.alpha_function = xenos::CompareFunction::kAlways});
  // Clips z to 0..w, as Direct3D does, not to -w..w.
  Set(reg::ClipControl{.d3d_clip_space = 1});
  Set(kNoCulling);
  Set(reg::ViewportControl{.x_scale_enable = 1,
                           .x_offset_enable = 1,
                           .y_scale_enable = 1,
                           .y_offset_enable = 1,
                           .z_scale_enable = 1,
                           .z_offset_enable = 1,
                           .w_not_reciprocal = 1});
  Set(reg::ModeControl{.edram_mode = xenos::EdramMode::kColorDepth});
  // Point registers hold half the size in sixteenths of a pixel: 8 is half a pixel to each side,
  // thus one pixel, and the maximum of 256 * 8 = 2048 is 256 pixels.
  Set(reg::PointSize{.height = kOnePixel, .width = kOnePixel});
  Set(reg::PointMinMax{.min_size = kOnePixel, .max_size = 256 * kOnePixel});
  Set(reg::VertexControl{.pixel_center = xenos::PixelCenter::kHalf});
  Set(reg::ConstantBase{.base = kVertexStage.constant_base}, reg::SQ_VS_CONST);
  Set(reg::ConstantBase{.base = kPixelStage.constant_base}, reg::SQ_PS_CONST);
  CallDevice(function::kSetShaderGPRAllocation, 0, /*vertex=*/64, /*pixel=*/64);
}

void Device::SetTargets(Surface color, Surface depth) {
  CallDevice(function::kSetDepthStencilSurface, depth);
  SetRenderTarget(0, color);
}

void Device::SetRenderTarget(uint32_t index, Surface surface) {
  CallDevice(function::kSetRenderTarget, index, surface);
}

void Device::SetViewport(const Viewport& viewport) {
  // The library takes a pointer, so the structure is staged as an array of one.
  CallDevice(function::kSetViewport, Stage(std::span(&viewport, 1)));
}

void Device::SetScissor(const Rect& rect) {
  CallDevice(function::kSetScissorRect, Stage(std::span(&rect, 1)));
}

void Device::SetShaders(VertexShader vertex, PixelShader pixel) {
  CallDevice(function::kSetVertexShader, vertex);
  CallDevice(function::kSetPixelShader, pixel);
}

void Device::SetTexture(uint32_t sampler, Texture texture) {
  CallDevice(function::kSetTexture, sampler, texture);
}

void Device::SetVertices(VertexBuffer buffer, uint32_t stream, uint32_t byte_offset) {
  CallDevice(function::kSetStreamSource, stream, buffer, byte_offset, /*stride=*/0);
}

void Device::SetIndices(IndexBuffer buffer) {
  CallDevice(function::kSetIndices, buffer);
}

void Device::SetVertexConstants(uint32_t first, List<float> values) {
  // The library counts constants, not floats: a matrix of 16 floats sets 4. Floats beyond a
  // multiple of four are staged but not counted.
  CallDevice(function::kSetVertexShaderConstantF, first, Stage(values), values.size() / 4);
}

void Device::SetPixelConstants(uint32_t first, List<float> values) {
  CallDevice(function::kSetPixelShaderConstantF, first, Stage(values), values.size() / 4);
}

void Device::SetBoolConstant(uint32_t index, bool value) {
  // Thirty-two constants share a register, so the other bits are read and kept. Index 37 is bit 5
  // of the second word.
  const uint32_t word = reg::SHADER_CONSTANT_BOOL_000_031 + index / 32;
  const uint32_t others = Engine(*this).device().GetRegister(word) & ~(1u << index % 32);
  SetRegister(word, others | uint32_t{value} << index % 32);
}

void Device::SetLoopConstant(uint32_t index, uint8_t count, uint8_t start, int8_t step) {
  // The cast keeps a negative step within its byte: count 4, start 0 and step -1 give 0x00FF0004,
  // where sign extension would also fill the top byte.
  SetRegister(reg::SHADER_CONSTANT_LOOP_00 + index,
              count | start << 8 | static_cast<uint8_t>(step) << 16);
}

void Device::SetRegister(uint32_t index, uint32_t value) {
  Engine(*this).device().SetRegister(index, value);
}

void Device::Clear(const Color& color, uint32_t flags, float depth, uint32_t stencil,
                   std::optional<Rect> rect) {
  // The pushed copies lie in this engine's frame, so the same engine has to make the call. Without
  // a rectangle the library gets address 0.
  Engine engine(*this);
  engine.Call(function::kClearF, address_, flags, engine.Push(rect), engine.Push(color), depth,
              stencil);
}

void Device::ClearRects(List<Rect> rects, uint32_t argb, uint32_t flags, float depth,
                        uint32_t stencil) {
  CallDevice(function::kClear, rects.size(), rects.empty() ? 0 : Stage(rects), flags, argb, depth,
             stencil);
}

void Device::Draw(Primitive primitive, uint32_t vertex_count, uint32_t first_vertex) {
  // The library takes the first vertex before the count, the reverse of this method; DrawIndexed
  // reorders its arguments too.
  CallDevice(function::kDrawVertices, primitive, first_vertex, vertex_count);
}

void Device::DrawIndexed(Primitive primitive, uint32_t index_count, uint32_t first_index,
                         uint32_t base_vertex) {
  CallDevice(function::kDrawIndexedVertices, primitive, base_vertex, first_index, index_count);
}

void Device::DrawUP(Primitive primitive, Elements vertices) {
  CallDevice(function::kDrawVerticesUP, primitive, vertices.count, Stage(vertices),
             vertices.stride);
}

void Device::DrawInline(Primitive primitive, Elements vertices, Elements indices) {
  BeginVertices(primitive, vertices, indices);
  EndVertices();
}

// The library call makes room in the command buffer and leaves the addresses for indices, vertices
// and the packet's end in device fields. The data is then copied straight there, so the limit of
// the staging block does not apply. IndexFormatOf throws for a bad index size before the call is
// made.
void Device::BeginVertices(Primitive primitive, Elements vertices, Elements indices) {
  if (indices.count == 0) {
    CallDevice(function::kBeginVertices, primitive, vertices.count, vertices.stride);
  } else {
    CallDevice(function::kBeginIndexedVertices, primitive, 0, vertices.count, indices.count,
               IndexFormatOf(indices), vertices.stride);
    StoreIndices(Field(field::kInlineIndices), indices);
  }
  CopyWords(guest_.Host(Field(field::kInlineVertices)), vertices.data, vertices.bytes());
}

// The game's compiler inlines this, which is why no override can see it.
void Device::EndVertices() {
  // Until this write the inline data lies beyond the write pointer, where the next packet would
  // overwrite it.
  guest_.Write<uint32_t>(address_ + field::kWritePointer, Field(field::kInlineEnd));
}

void Device::Resolve(Texture destination, const ResolveOptions& options, CallSite from) {
  Engine engine(*this, from);
  engine.Call(function::kResolve, address_, options.flags, engine.Push(options.source), destination,
              engine.Push(options.destination), options.level, options.slice,
              engine.Push(options.clear_color), options.clear_depth, options.clear_stencil);
}

void Device::BeginTiling(List<Rect> tiles, std::optional<Color> clear_color, float depth,
                         uint32_t stencil) {
  Engine engine(*this);
  // The tiles take the staging block and the colour goes on the frame: two staged arguments would
  // overwrite each other.
  engine.Call(function::kBeginTiling, address_, 0, tiles.size(), Stage(tiles),
              engine.Push(clear_color), depth, stencil);
}

void Device::SetPredication(uint32_t tile_mask) {
  CallDevice(function::kSetPredication, tile_mask);
}

void Device::EndTiling(Texture destination, const ResolveOptions& options, CallSite from) {
  Engine engine(*this, from);
  engine.Call(function::kEndTiling, address_, options.flags, 0, destination,
              engine.Push(options.clear_color), options.clear_depth, options.clear_stencil, 0);
}

void Device::BeginQuery(Query query) {
  // Query functions take the query first and no device, hence Call instead of CallDevice.
  Call({}, function::kQueryIssue, query, kQueryBegin);
}

void Device::EndQuery(Query query) {
  Call({}, function::kQueryIssue, query, kQueryEnd);
}

std::optional<uint32_t> Device::SamplesPassed(Query query) {
  // Any result but 0 means that there is no count yet. The count is returned through the staging
  // block, so data staged earlier is lost.
  if (Call({}, function::kQueryGetData, query, staging_, sizeof(uint32_t), 0) != 0)
    return std::nullopt;
  return guest_.Read<uint32_t>(staging_);
}

void Device::SetGammaRamp(const qor::system::GammaRamp& ramp) {
  const Engine engine(*this);
  const auto write = [&](uint32_t data_register, Elements entries) {
    const uint32_t dwords = entries.bytes() / 4;
    // The whole run goes to one data register, and the hardware steps the index with each entry.
    // The index must therefore go back to 0 before each of the two ramps.
    engine.device().WriteRegisters(qor::pm4::kGammaIndexRegister, {0});
    // One dword for the packet's header: 1024 bytes of entries claim 1 + 256.
    const uint32_t packet = engine.device().Claim(1 + dwords);
    guest_.Write<uint32_t>(packet,
                           authoring::RegisterRun(data_register, dwords) | qor::pm4::kSameRegister);
    CopyWords(guest_.Host(packet + 4), entries.data, entries.bytes());
  };
  write(qor::pm4::kGammaTableDataRegister, ramp.table);
  write(qor::pm4::kGammaPwlDataRegister, ramp.pwl);
}

void Device::Present(Texture front_buffer) {
  CallDevice(function::kPresent, front_buffer);
}

void Device::EndFrame() {
  Resolve(front_buffer_);
  Present(front_buffer_);
}

void Device::Finish() {
  // The next fence is by definition not written yet, so outside a tiled pass WaitForFence kicks
  // everything so far and waits for the fence behind it.
  WaitForFence(Engine(*this).device(), Field(field::kNextFence));
}

// Each use starts at the beginning of the block, so a call can have only one staged argument. The
// stride must be a multiple of 4 because the copy works in dwords: an array of uint16_t throws
// even if its total size is even dwords.
uint32_t Device::Stage(Elements words) {
  if (words.bytes() > kStagingBytes || words.stride % 4 != 0) {
    throw std::length_error("a call's data must be whole dwords, and at most 64 KiB");
  }
  CopyWords(guest_.Host(staging_), words.data, words.bytes());
  return staging_;
}

void Device::WritePackets(List<uint32_t> dwords) {
  const uint32_t packets = Engine(*this).device().Claim(dwords.size());
  CopyWords(guest_.Host(packets), dwords.data(), dwords.size_bytes());
}

}  // namespace sample::d3d
