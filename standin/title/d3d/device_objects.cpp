// The Device's methods that create and fill objects.

#include <algorithm>
#include <cstring>

#include "qor/memory/memory.h"
#include "qor/system/kernel_state.h"
#include "standin/title/d3d/device.h"
#include "standin/title/d3d/texture_memory.h"
#include "standin/title/guest_memory.h"

namespace sample::d3d {
namespace {

qor::memory::Memory& GuestMemory() {
  return *qor::system::kernel_state()->memory();
}

// Headers and data share pages, as they do in the game's heap.
uint32_t AllocateForGpu(uint32_t bytes) {
  constexpr uint32_t kAlignment = 32;
  // The minimum size gives even an empty request, such as a shader without literals, an address of
  // its own.
  const uint32_t address = GuestMemory().AllocatePhysical(std::max(bytes, kAlignment), kAlignment);
  if (address == 0) throw std::bad_alloc();
  return address;
}

uint32_t TilesFor(uint32_t samples, uint32_t tile_size) {
  // Rounds up: 100 samples in tiles of 80 need 2.
  return (samples + tile_size - 1) / tile_size;
}

template <typename Handle>
uint32_t FieldOf(Handle object, uint32_t offset) {
  return static_cast<uint32_t>(object) + offset;
}

template <typename Buffer>
void RequireRoom(GuestView guest, Buffer buffer, Elements elements) {
  // Compares with the size noted when the buffer was made. Less data is allowed. Both callers
  // check before they lock, so a throw leaves no buffer locked.
  if (elements.bytes() > guest.Read<uint32_t>(FieldOf(buffer, buffer_field::kBytes))) {
    throw std::length_error("the data does not fit into the buffer");
  }
}

}  // namespace

uint32_t Device::CreateObject(std::initializer_list<std::pair<uint32_t, uint32_t>> fields) {
  const uint32_t object = AllocateForGpu(object_field::kSize);
  guest_.Write<uint32_t>(object + object_field::kDevice, address_);
  // Written after the device's address, so a listed field at the same offset would win.
  for (const auto& [offset, value] : fields) guest_.Write<uint32_t>(object + offset, value);
  return object;
}

Surface Device::CreateSurface(const SurfaceDescription& description, uint32_t format, bool wide) {
  // 2X doubles the samples vertically only, 4X in both directions. With tiles of 80x16 samples, a
  // 640x360 surface at 4X has 1280x720 samples and takes 16 * 45 = 720 tiles, or 1440 if it is
  // wide.
  const uint32_t samples_x = description.msaa == xenos::MsaaSamples::k4X ? 2 : 1;
  const uint32_t samples_y = description.msaa == xenos::MsaaSamples::k1X ? 1 : 2;
  const uint32_t columns = TilesFor(description.width * samples_x, xenos::kEdramTileWidth);
  const uint32_t rows = TilesFor(description.height * samples_y, xenos::kEdramTileHeight);
  const uint32_t base = description.edram_base.value_or(next_edram_tile_);
  // Tiles are handed out in order and never given back. After the last one the count wraps to the
  // start, so a later surface can share tiles with an earlier one. A base given in the description
  // moves the count as well.
  next_edram_tile_ = (base + columns * rows * (wide ? 2 : 1)) % xenos::kEdramTileCount;

  // The pitch is in pixels but covers whole tiles: 100 pixels at 1X fill 2 columns and get a pitch
  // of 160. Dividing by samples_x turns samples back into pixels.
  const reg::SurfaceInfo info{.pitch = columns * xenos::kEdramTileWidth / samples_x,
                              .msaa_samples = description.msaa};
  const SurfaceDimensions dimensions{.height_minus_1 = description.height - 1,
                                     .width_minus_1 = description.width - 1};
  // The format word is built with a base of 0, so the tile number can simply be combined with it.
  return Surface{CreateObject({{surface_field::kSurfaceInfo, reg::ToWord(info)},
                               {surface_field::kFormatInfo, format | base},
                               {surface_field::kDimensions, reg::ToWord(dimensions)}})};
}

Surface Device::CreateRenderTarget(const SurfaceDescription& description,
                                   xenos::ColorTargetFormat format) {
  return CreateSurface(description, reg::ToWord(reg::ColorInfo{.format = format}),
                       xenos::Is64Bpp(format));
}

Surface Device::CreateDepthStencil(const SurfaceDescription& description,
                                   xenos::DepthTargetFormat format) {
  // Depth formats have 32 bits per sample, so a depth surface is never wide.
  return CreateSurface(description, reg::ToWord(reg::DepthInfo{.format = format}), false);
}

Texture Device::CreateTexture(const TextureDescription& description, Elements base_level) {
  const xenos::TextureFetchConstant fetch = AllocateTexture(GuestMemory(), description);
  const Texture texture{
      CreateObject({{texture_field::kBaseBytes, LayoutOf(fetch).base.level_data_extent}})};
  // Replaces the whole fetch constant, whatever the new object held. This must precede the upload,
  // which takes the texture's address and layout from it.
  EditTexture(texture, [&](xenos::TextureFetchConstant& stored) { stored = fetch; });
  if (base_level.count > 0) Upload(texture, base_level);
  return texture;
}

void Device::Upload(Texture texture, Elements texels, uint32_t level, uint32_t slice) {
  // The lock's address is not used, because StoreTextureLevel works out the place from the fetch
  // constant. The call is still made, so that the library sees the write as it would see one of
  // the game's.
  Call({}, function::kTextureLock, texture, 0, slice, level, 0);
  StoreTextureLevel(guest_, FetchConstant(texture), level, slice, {texels.data, texels.bytes()});
  Unlock(texture);
}

xenos::TextureFetchConstant Device::FetchConstant(Texture texture) const {
  return ReadWords<xenos::TextureFetchConstant>(guest_,
                                                FieldOf(texture, texture_field::kFetchConstant));
}

void Device::EditTexture(Texture texture,
                         const std::function<void(xenos::TextureFetchConstant&)>& edit) {
  // The edit works on a host copy that is written back afterwards, so an edit that throws leaves
  // the texture unchanged.
  xenos::TextureFetchConstant fetch = FetchConstant(texture);
  edit(fetch);
  CopyWords(guest_.Host(FieldOf(texture, texture_field::kFetchConstant)), &fetch, sizeof fetch);
}

std::span<uint8_t> Device::Lock(Texture texture, uint32_t level) {
  const uint32_t data = Call({}, function::kTextureLock, texture, 0, /*slice=*/0, level, 0);
  // A view of guest memory, not a copy: the bytes are in guest order, and writes to them take
  // effect directly.
  return {guest_.Host(data), guest_.Read<uint32_t>(FieldOf(texture, texture_field::kBaseBytes))};
}

void Device::Unlock(Texture texture) {
  Call({}, function::kTextureUnlock, texture);
}

VertexBuffer Device::CreateVertexBuffer(Elements vertices) {
  // Header and data are two allocations. The size noted here is the limit for later uploads, which
  // can refill the buffer but not enlarge it.
  const VertexBuffer buffer{CreateObject({{buffer_field::kData, AllocateForGpu(vertices.bytes())},
                                          {buffer_field::kBytes, vertices.bytes()}})};
  Upload(buffer, vertices);
  return buffer;
}

IndexBuffer Device::CreateIndexBuffer(Elements indices) {
  const IndexBuffer buffer{
      CreateObject({{buffer_field::kData, AllocateForGpu(indices.bytes())},
                    {buffer_field::kBytes, indices.bytes()},
                    {buffer_field::kIndexFormat, static_cast<uint32_t>(IndexFormatOf(indices))}})};
  Upload(buffer, indices);
  return buffer;
}

void Device::Upload(VertexBuffer buffer, Elements vertices) {
  if (vertices.stride % 4 != 0) throw std::invalid_argument("a vertex must be whole dwords");
  RequireRoom(guest_, buffer, vertices);
  // Only the range about to be written is locked, from offset 0.
  const uint32_t data = Call({}, function::kVertexBufferLock, buffer, 0, vertices.bytes(), 0, 0);
  CopyWords(guest_.Host(data), vertices.data, vertices.bytes());
  Call({}, function::kVertexBufferUnlock, buffer);
}

// The indices must be as wide as those the buffer was made with, since the format stays in the
// object and is not changed here.
void Device::Upload(IndexBuffer buffer, Elements indices) {
  RequireRoom(guest_, buffer, indices);
  StoreIndices(Call({}, function::kIndexBufferLock, buffer, 0, indices.bytes(), 0, 0), indices);
  Call({}, function::kIndexBufferUnlock, buffer);
}

// Goes by size alone. An empty Elements has a stride of 0 and throws, so BeginVertices asks only
// when there are indices.
xenos::IndexFormat Device::IndexFormatOf(Elements indices) {
  if (indices.stride == sizeof(uint16_t)) return xenos::IndexFormat::k16Bit;
  if (indices.stride == sizeof(uint32_t)) return xenos::IndexFormat::k32Bit;
  throw std::invalid_argument("an index has 16 or 32 bits");
}

void Device::StoreIndices(uint32_t address, Elements indices) {
  for (uint32_t offset = 0; offset < indices.bytes(); offset += indices.stride) {
    const uint8_t* index = indices.data + offset;
    // Reverses each index by itself: 0x1234 lies as 34 12 on a little-endian host and is stored as
    // 12 34. Swapping whole dwords would also exchange neighbouring 16-bit indices.
    std::reverse_copy(index, index + indices.stride, guest_.Host(address + offset));
  }
}

uint32_t Device::CreateShader(std::span<const uint32_t> microcode, const ShaderOptions& options,
                              reg::ProgramControl control) {
  const uint32_t code = AllocateForGpu(microcode.size_bytes());
  // A plain copy, since the microcode is in guest order already; the literals below are host
  // values and go through CopyWords.
  std::memcpy(guest_.Host(code), microcode.data(), microcode.size_bytes());
  const Elements literals(options.literals);
  const uint32_t literals_copy = AllocateForGpu(literals.bytes());
  CopyWords(guest_.Host(literals_copy), literals.data, literals.bytes());

  // Without a position register this holds 0, which is also a valid register number. For pixel
  // shaders, param_gen in the program control tells the two cases apart.
  const reg::ContextMisc misc{.sample_control = xenos::SampleControl::kCentersOnly,
                              .param_gen_position = options.position_register.value_or(0)};
  // The size of the code is counted in dwords, the literals in constants of four values: 8 values
  // are 2 constants.
  return CreateObject({{shader_field::kMicrocode, code},
                       {shader_field::kDwords, microcode.size()},
                       {shader_field::kImmediate, options.immediate},
                       {shader_field::kProgramControl, reg::ToWord(control)},
                       {shader_field::kContextMisc, reg::ToWord(misc)},
                       {shader_field::kLiterals, literals_copy},
                       {shader_field::kFirstLiteral, options.first_literal},
                       {shader_field::kLiteralCount, literals.count / 4}});
}

VertexShader Device::CreateVertexShader(std::span<const uint32_t> microcode,
                                        const ShaderOptions& options) {
  // The field names the highest register, not how many there are: a shader with 3 registers stores
  // 2.
  return VertexShader{CreateShader(
      microcode, options, reg::ProgramControl{.vs_highest_register = options.registers - 1})};
}

PixelShader Device::CreatePixelShader(std::span<const uint32_t> microcode,
                                      const ShaderOptions& options) {
  return PixelShader{
      CreateShader(microcode, options,
                   reg::ProgramControl{.ps_highest_register = options.registers - 1,
                                       .param_gen = options.position_register.has_value()})};
}

Query Device::CreateQuery() {
  // A query needs no fields beyond the device's address, which CreateObject writes for every
  // object.
  return Query{CreateObject({})};
}

}  // namespace sample::d3d
