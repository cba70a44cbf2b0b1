/*
 * Carries out the state calls of the D3D device. Surfaces, viewport and scissor become register
 * writes at once, while shaders, constants and fetch constants are stored in the device and marked
 * dirty. Calls build on each other: a new leading surface resets the viewport, and a new viewport
 * resets the scissor, so a caller has to set them in that order. Textures, vertex buffers and the
 * index buffer are stamped with a fence as they leave their slots.
 */
#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

#include "qor/memory/memory.h"
#include "standin/title/d3d/bodies.h"
#include "standin/title/d3d/functions.h"
#include "standin/title/d3d/shader_inputs.h"
#include "standin/title/hooks.h"

namespace sample::d3d::body {
namespace {

namespace field = device_field;

constexpr uint32_t kGprManagementRegister = 0x0D00;

// Slots are turned into offsets within the device, so an index past the end would overwrite other
// fields. The limit itself is refused.
void RequireBelow(uint32_t value, uint32_t limit) {
  if (value >= limit) throw std::out_of_range("a D3D call names a slot that does not exist");
}

// The object that leaves a slot is in use until the next fence.
void Bind(const GuestDevice& device, uint32_t slot_field, uint32_t object,
          bool (*stamp_hook)(PPCRegister& fence, PPCRegister& header)) {
  PPCRegister previous{device.Get(slot_field)};
  PPCRegister fence{device.Get(field::kNextFence)};
  // An empty slot has nothing to stamp. The hook gets the first chance, and when it returns true
  // the fence is not written here.
  if (previous.u32 != 0 && !stamp_hook(fence, previous)) {
    device.At(previous.u32).Set(object_field::kFence, fence.u32);
  }
  device.Set(slot_field, object);
}

// The first surface in use decides the pitch, the multisampling and the viewport.
void AdoptLeadingSurface(const GuestDevice& device) {
  // Colour target 0 goes before the depth surface. With neither bound, the registers and the
  // viewport stay as they are.
  const uint32_t target = device.Get(field::kRenderTargets);
  const uint32_t address = target != 0 ? target : device.Get(field::kDepthStencil);
  if (address == 0) return;
  const GuestObject surface = device.At(address);
  device.SetRegister(reg::RB_SURFACE_INFO, surface.Get(surface_field::kSurfaceInfo));
  const auto size = surface.Get<SurfaceDimensions>(surface_field::kDimensions);
  // Sizes are stored less one: 1279 and 719 mean 1280 by 720.
  const Viewport whole{.width = size.width_minus_1 + 1, .height = size.height_minus_1 + 1};
  device.Call(function::kSetViewport, device.frame().Push(whole));
}

uint32_t FormatInfo(const GuestDevice& device, uint32_t surface) {
  return surface == 0 ? 0 : device.At(surface).Get(surface_field::kFormatInfo);
}

// The fields are unsigned and 14 bits wide, so a corner of -8 would turn into 16376 if it were not
// raised to 0.
uint32_t ScissorCorner(int32_t x, int32_t y) {
  return reg::ToWord(reg::WindowScissor{.x = static_cast<uint32_t>(std::max(x, 0)),
                                        .y = static_cast<uint32_t>(std::max(y, 0))});
}

// A stage without a shader reads as 0, which adds nothing when words are combined and marks an
// empty range of constants.
uint32_t ShaderWord(const GuestDevice& device, const ShaderStage& stage, uint32_t offset) {
  const uint32_t shader = device.Get(stage.shader_field);
  return shader == 0 ? 0 : device.At(shader).Get(offset);
}

void SetShader(const GuestDevice& device, const ShaderStage& stage, uint32_t shader) {
  // The old shader's literals have taken the place of the game's constants.
  device.MarkConstantsDirty(stage.dirty_constants_field,
                            ShaderWord(device, stage, shader_field::kFirstLiteral),
                            ShaderWord(device, stage, shader_field::kLiteralCount));
  // The slot changes after the old shader's literal range has been read and before the program
  // control is put together, since both look the shader up through it.
  device.Set(stage.shader_field, shader);
  device.MarkDirty(field::kDirtyState, stage.dirty_shader);
  // One register serves both stages, so a change in either one rebuilds it from the two shaders'
  // words.
  device.SetRegister(reg::SQ_PROGRAM_CNTL,
                     ShaderWord(device, kVertexStage, shader_field::kProgramControl) |
                         ShaderWord(device, kPixelStage, shader_field::kProgramControl));
}

void SetConstants(const GuestDevice& device, const ShaderStage& stage, uint32_t start,
                  uint32_t data, uint32_t count) {
  // The end of the range may equal the number of constants: start 250 takes 6 constants, but not
  // 7.
  RequireBelow(start + count, kConstantsPerStage + 1);
  constexpr uint32_t kBytes = 4 * sizeof(float);
  // Both sides are guest memory, so the bytes are copied as they lie and keep the guest's byte
  // order.
  std::memcpy(device.guest().Host(device.address() + stage.constants_field + start * kBytes),
              device.guest().Host(data), count * kBytes);
  device.MarkConstantsDirty(stage.dirty_constants_field, start, count);
}

}  // namespace

void SetRenderTarget(GuestDevice device, uint32_t index, uint32_t surface) {
  RequireBelow(index, xenos::kColorTargetCount);
  // The slot is stored first because AdoptLeadingSurface reads the bound surfaces back from the
  // device.
  device.Set(field::kRenderTargets + 4 * index, surface);
  device.SetRegister(reg::kColorInfo[index], FormatInfo(device, surface));
  if (index == 0) AdoptLeadingSurface(device);
}

void SetDepthStencilSurface(GuestDevice device, uint32_t surface) {
  device.Set(field::kDepthStencil, surface);
  device.SetRegister(reg::RB_DEPTH_INFO, FormatInfo(device, surface));
  // The depth surface leads only while colour target 0 is empty.
  if (device.Get(field::kRenderTargets) == 0) AdoptLeadingSurface(device);
}

void SetViewport(GuestDevice device, uint32_t viewport) {
  const auto view = ReadWords<Viewport>(device.guest(), viewport);
  // SetScissorRect, called at the end, cuts its rectangle to this stored viewport, so it must be
  // up to date by then.
  device.Set(field::kViewport, view);
  const float half_width = view.width / 2.0f;
  const float half_height = view.height / 2.0f;
  // The order is that of the registers: scale and offset for x, then y, then z. The y scale is
  // negative because clip space points up and the screen down. A viewport of 1280 by 720 at the
  // origin gives 640, 640, -360, 360.
  const float scales_and_offsets[] = {half_width,           view.x + half_width,     -half_height,
                                      view.y + half_height, view.max_z - view.min_z, view.min_z};
  uint32_t index = reg::PA_CL_VPORT_XSCALE;
  for (const float value : scales_and_offsets) {
    device.SetRegister(index++, std::bit_cast<uint32_t>(value));
  }
  const Rect whole{view.x, view.y, view.x + view.width, view.y + view.height};
  device.Call(function::kSetScissorRect, device.frame().Push(whole));
}

void SetScissorRect(GuestDevice device, uint32_t rect) {
  const auto wanted = ReadWords<Rect>(device.guest(), rect);
  const auto view = device.Get<Viewport>(field::kViewport);
  // The scissor is the overlap with the viewport: in one from 0 to 1280, a rectangle from -10 to
  // 2000 is cut to 0 and 1280.
  device.WriteRegisters(reg::PA_SC_WINDOW_SCISSOR_TL,
                        {ScissorCorner(std::max(wanted.left, view.x), std::max(wanted.top, view.y)),
                         ScissorCorner(std::min(wanted.right, view.x + view.width),
                                       std::min(wanted.bottom, view.y + view.height))});
}

void SetVertexShader(GuestDevice device, uint32_t shader) {
  SetShader(device, kVertexStage, shader);
}

void SetPixelShader(GuestDevice device, uint32_t shader) {
  SetShader(device, kPixelStage, shader);
  device.SetRegister(reg::SQ_CONTEXT_MISC,
                     ShaderWord(device, kPixelStage, shader_field::kContextMisc));
  // Without a pixel shader there is no colour to write, so only depth is processed.
  const auto mode = shader != 0 ? xenos::EdramMode::kColorDepth : xenos::EdramMode::kDepthOnly;
  device.SetRegister(reg::RB_MODECONTROL, reg::ToWord(reg::ModeControl{.edram_mode = mode}));
}

// Our shaders' fetch instructions describe the vertices themselves.
void SetVertexDeclaration(GuestDevice device, uint32_t declaration) {
  device.Set(field::kVertexDeclaration, declaration);
}

void SetStreamSource(GuestDevice device, uint32_t stream, uint32_t buffer, uint32_t offset,
                     uint32_t /*stride*/) {
  RequireBelow(stream, kStreams);
  Bind(device, field::kStreams + 4 * stream, buffer, HalvornStreamSourceFenceHook);
  xenos::VertexFetchConstant fetch;
  if (buffer != 0) {
    const GuestObject object = device.At(buffer);
    const uint32_t data = qor::memory::Memory::GetPhysicalAddress(object.Get(buffer_field::kData));
    // The offset moves the start and shortens the rest: 4096 bytes at offset 1024 leave 3072, or
    // 768 words. An empty slot keeps the default constant.
    fetch = VertexFetch(data + offset, object.Get(buffer_field::kBytes) - offset);
  }
  device.Set(field::kFetchConstants + 4 * StreamFetchDword(stream), fetch);
  // Streams and textures share one array of fetch constants, and dirty marks count in slots of a
  // texture constant's size, hence the division.
  device.MarkFetchSlotDirty(StreamFetchDword(stream) / xenos::kTextureFetchConstantWords);
}

void SetIndices(GuestDevice device, uint32_t buffer) {
  Bind(device, field::kIndexBuffer, buffer, HalvornIndicesFenceHook);
}

void SetTexture(GuestDevice device, uint32_t sampler, uint32_t texture) {
  RequireBelow(sampler, kSamplers);
  Bind(device, field::kTextures + 4 * sampler, texture, HalvornTextureFenceHook);
  using Fetch = xenos::TextureFetchConstant;
  // Unbinding stores a default constant, so the old texture's address does not linger in the slot.
  const auto fetch =
      texture != 0 ? device.At(texture).Get<Fetch>(texture_field::kFetchConstant) : Fetch{};
  device.Set(field::kFetchConstants + sampler * sizeof(Fetch), fetch);
  device.MarkFetchSlotDirty(sampler);
}

void SetVertexShaderConstantF(GuestDevice device, uint32_t start, uint32_t data, uint32_t count) {
  SetConstants(device, kVertexStage, start, data, count);
}

void SetPixelShaderConstantF(GuestDevice device, uint32_t start, uint32_t data, uint32_t count) {
  SetConstants(device, kPixelStage, start, data, count);
}

void SetShaderGPRAllocation(GuestDevice device, uint32_t /*flags*/, uint32_t vertex_gprs,
                            uint32_t pixel_gprs) {
  // The pixel count starts at bit 4 and the vertex count at bit 12: 96 pixel and 32 vertex
  // registers give 0x20600.
  device.WriteRegisters(kGprManagementRegister, {pixel_gprs << 4 | vertex_gprs << 12});
}

void SetPredication(GuestDevice device, uint32_t mask) {
  device.Set(field::kPredication, mask);
  // A mask of 0 means no restriction. It is stored as 0 but sent with all bits set, since a mask
  // without bits would name no tile.
  device.WriteOperation(Opcode::kSetTileMask, {mask != 0 ? mask : ~0u});
}

}  // namespace sample::d3d::body
