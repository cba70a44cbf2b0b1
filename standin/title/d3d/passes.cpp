/*
 * Turns clears, resolves, tiled passes and frame swaps into register writes, command packets and
 * nested calls through device.Call. A tiled pass is a pair of calls that share state in the
 * device: BeginTiling stores the tiles and starts recording, and EndTiling replays the held
 * command buffers once for each tile. The phase in the device's flags goes from none to recording
 * to replaying and back, and both calls throw when it is not the one they need. Present swaps
 * first and then waits for the fence of the frame before.
 */
#include <algorithm>
#include <stdexcept>

#include "standin/title/d3d/bodies.h"
#include "standin/title/d3d/command_buffer.h"
#include "standin/title/d3d/functions.h"

// Clears and resolves write their registers but no draw packet: a renderer takes them from the
// call, and the stand-in GPU draws nothing.
namespace sample::d3d::body {
namespace {

namespace field = device_field;

// Where red, green, blue and alpha lie in a packed colour.
constexpr int kArgbShifts[] = {16, 8, 0, 24};

void WriteClearValues(const GuestDevice& device, uint32_t color_address, double z,
                      uint32_t stencil) {
  uint32_t argb = 0;
  // A null colour address stands for a colour of zeros, so no guest memory is read.
  const Color color =
      color_address != 0 ? ReadWords<Color>(device.guest(), color_address) : Color{};
  for (size_t i = 0; i < color.size(); ++i) {
    // Adding a half rounds to the nearest step: 0.5 becomes 128. Without the clamp, a component
    // above 1 would spill into its neighbour's bits.
    argb |= static_cast<uint32_t>(std::clamp(color[i], 0.0f, 1.0f) * 255 + 0.5f) << kArgbShifts[i];
  }
  // Depth has 24 bits and is cut off, not rounded: 1.0 gives 0xFFFFFF and 0.5 gives 0x7FFFFF. It
  // sits above the stencil byte, so depth 1 with stencil 0 is 0xFFFFFF00.
  const auto depth = static_cast<uint32_t>(std::clamp(z, 0.0, 1.0) * 0xFFFFFF);
  device.WriteRegisters(reg::RB_DEPTH_CLEAR, {depth << 8 | (stencil & 0xFF), argb});
}

xenos::TextureFetchConstant FetchOf(const GuestDevice& device, uint32_t texture) {
  if (texture == 0) return xenos::TextureFetchConstant{};
  return device.At(texture).Get<xenos::TextureFetchConstant>(texture_field::kFetchConstant);
}

Rect Tile(const GuestDevice& device, uint32_t index) {
  return device.Get<Rect>(field::kTiles + index * sizeof(Rect));
}

// The offset is the negated corner, which moves the tile to the start of the render target: a tile
// whose top is 256 gets a y offset of -256.
void SelectTile(const GuestDevice& device, uint32_t tile_bits, Point origin) {
  device.WriteOperation(Opcode::kSelectTile, {tile_bits});
  device.WriteRegisters(reg::PA_SC_WINDOW_OFFSET,
                        {reg::ToWord(reg::WindowOffset{.x = -origin.x, .y = -origin.y})});
}

}  // namespace

void Clear(GuestDevice device, uint32_t count, uint32_t rects, uint32_t flags, uint32_t argb,
           double z, uint32_t stencil) {
  Color color;
  for (size_t i = 0; i < color.size(); ++i) color[i] = (argb >> kArgbShifts[i] & 0xFF) / 255.0f;
  // ClearF takes the address of its colour, so the unpacked floats must lie in guest memory.
  // Packing them again there gives back the same bytes.
  const uint32_t color_address = device.frame().Push(color);
  // Without rectangles one call with a null rectangle stands for the whole target, and the loop
  // below does not run.
  if (count == 0) device.Call(function::kClearF, flags, 0, color_address, z, stencil);
  for (uint32_t i = 0; i < count; ++i) {
    device.Call(function::kClearF, flags, rects + i * sizeof(Rect), color_address, z, stencil);
  }
}

void ClearF(GuestDevice device, uint32_t /*flags*/, uint32_t /*rect*/, uint32_t color, double z,
            uint32_t stencil) {
  WriteClearValues(device, color, z, stencil);
}

void Resolve(GuestDevice device, uint32_t flags, uint32_t /*source_rect*/, uint32_t texture,
             uint32_t /*point*/, uint32_t /*level*/, uint32_t slice, uint32_t clear_color, double z,
             uint32_t stencil) {
  // The fetch constant counts its pitch in units of 32 texels, the copy register in texels: 40
  // becomes 1280.
  constexpr uint32_t kPitchUnit = 32;
  const xenos::TextureFetchConstant fetch = FetchOf(device, texture);
  // The colour source has two bits, so it keeps just the low two of the flags.
  const reg::CopyControl control{.color_source = flags,
                                 .copy_depth = (flags & kResolveDepth) != 0,
                                 .color_clear = (flags & kResolveClearColor) != 0,
                                 .depth_clear = (flags & kResolveClearDepth) != 0,
                                 .command = xenos::CopyCommand::kConvert};
  // The exponent is signed. The cast comes before the shift so that a negative bias keeps its
  // sign.
  const reg::CopyDestInfo info{
      .endian = static_cast<uint32_t>(fetch.endian),
      .slice = slice,
      .format = fetch.format,
      .exp_bias = static_cast<int32_t>(flags) >> kResolveExponentShift,
      // A texture that takes red from the third component gets it stored there.
      .swap_red_blue = xenos::SwizzleSelector(fetch.swizzle, 0) == xenos::kSwizzleZ};
  device.WriteRegisters(
      reg::RB_COPY_CONTROL,
      {reg::ToWord(control), fetch.BaseAddress(),
       reg::ToWord(reg::CopyDestPitch{.pitch = fetch.pitch * kPitchUnit}), reg::ToWord(info)});
  if (flags & (kResolveClearColor | kResolveClearDepth)) {
    WriteClearValues(device, clear_color, z, stencil);
  }
}

void BeginTiling(GuestDevice device, uint32_t /*flags*/, uint32_t count, uint32_t rects,
                 uint32_t clear_color, double z, uint32_t stencil) {
  // Tiles go into a fixed array in the device, so the count is checked before the first is stored.
  if (count == 0 || count > kMaxTiles || device.tiling() != TilingPhase::kNone) {
    throw std::logic_error("a tiled pass needs 1 to 64 tiles, and cannot begin inside another");
  }
  Viewport whole;
  for (uint32_t i = 0; i < count; ++i) {
    const auto tile = ReadWords<Rect>(device.guest(), rects + i * sizeof(Rect));
    // EndTiling reads the tiles again, so they are copied here and the caller's array need not
    // outlive this call.
    device.Set(field::kTiles + i * sizeof(Rect), tile);
    // The viewport must span all tiles: with right edges at 1280 and bottoms at 256 and 512 it
    // becomes 1280 by 512.
    whole.width = std::max(whole.width, tile.right);
    whole.height = std::max(whole.height, tile.bottom);
  }
  device.Set(field::kTileCount, count);

  // Commands from before the pass are kicked while the phase is still none, so they do not go out
  // as part of the recording.
  device.Call(function::kKickSegment);
  device.Set(field::kFlags, TilingPhase::kRecording);
  // Each tile starts where the last one ended, so the pass must bring all its state along.
  device.MarkEverythingDirty();
  device.Call(function::kSetPredication, 0);
  device.Call(function::kSetViewport, device.frame().Push(whole));
  // The colour is an address, and null means no clear. The call comes after recording has begun,
  // so the clear belongs to the pass.
  if (clear_color != 0) {
    const uint32_t first_tile = device.frame().Push(Tile(device, 0));
    device.Call(function::kClearF, kClearAll, first_tile, clear_color, z, stencil);
  }
}

void EndTiling(GuestDevice device, uint32_t resolve_flags, uint32_t /*resolve_rects*/,
               uint32_t texture, uint32_t clear_color, double z, uint32_t stencil) {
  if (device.tiling() != TilingPhase::kRecording) throw std::logic_error("no tiled pass has begun");
  // The last segment is kicked before the phase changes, so it still counts as recorded.
  device.Call(function::kKickSegment);
  device.Set(field::kFlags, TilingPhase::kReplaying);

  for (uint32_t i = 0; i < device.Get(field::kTileCount); ++i) {
    const Rect tile = Tile(device, i);
    // The remainder is taken before the shift, which keeps the shift below 32. Tile 33 therefore
    // selects bit 1, as tile 1 does.
    SelectTile(device, 1u << i % 32, {tile.left, tile.top});
    // The tile's selection has to go out ahead of the held buffers that depend on it.
    device.Call(function::kKickSegment);
    SubmitHeldBuffers(device);
    if (texture == 0) continue;
    // A rectangle begins with its top left corner, which is the destination point.
    const uint32_t rect = device.address() + field::kTiles + i * sizeof(Rect);
    device.Call(function::kResolve, resolve_flags, rect, texture, rect, 0, 0, clear_color, z,
                stencil);
  }

  // The held buffers are dropped only now, because each tile submits the same ones.
  device.Set(field::kHeldCount, 0);
  device.Set(field::kFlags, TilingPhase::kNone);
  // Later drawing must reach all tiles without an offset, so the last tile's selection is undone.
  SelectTile(device, ~0u, {});
}

void Swap(GuestDevice device, uint32_t front_buffer) {
  device.WriteOperation(Opcode::kSwap, {FetchOf(device, front_buffer).BaseAddress()});
  NoteSwapWritten();
  device.Call(function::kKickSegment);
}

// The game may run one frame ahead of the GPU.
void Present(GuestDevice device, uint32_t front_buffer) {
  device.Call(function::kSwap, front_buffer, 0);
  // The old fence has to be read before the next line replaces it. Swap has already kicked its
  // segment, so if the next fence is now 12, this frame's is 11.
  const uint32_t previous_frame = device.Get(field::kLastSwapFence);
  device.Set(field::kLastSwapFence, device.Get(field::kNextFence) - 1);
  WaitForFence(device, previous_frame);
}

}  // namespace sample::d3d::body
