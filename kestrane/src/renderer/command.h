// One tracked D3D call, with everything that its execution needs. The Recorder fills a Command on
// the game's render thread, and the CommandRing carries it to the Executor.
//
// Words read from guest memory are in host byte order. Commands are reused, so a field that does
// not belong to the command's kind may hold anything.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "kestrane/src/capture/calls.h"
#include "kestrane/src/resources/guest_surface.h"

namespace kestrane {
struct Program;
}

namespace kestrane::renderer {

enum class CommandKind : uint8_t {
  kNone,
  kDraw,
  kClear,
  kResolve,
  kBeginTiling,
  kEndTiling,
  kQuery,
  kPresent,
  kFrameEnd,
  kBeginView,
  kEndView,
  kViewFlag,
  kReadBack,
};

// A device's surfaces are its colour targets, then its depth-stencil surface.
inline constexpr uint32_t kColorSurfaceCount = 4;
inline constexpr uint32_t kDepthSurface = kColorSurfaceCount;
using GuestSurfaces = std::array<GuestSurface, kColorSurfaceCount + 1>;

// The flags of the game's ClearF. Bits 0 to 3 select the colour targets.
namespace clear_flags {
inline constexpr uint32_t kDepth = 0x10;
inline constexpr uint32_t kStencil = 0x20;
}  // namespace clear_flags

// The flags of the game's Resolve and EndTiling.
namespace resolve_flags {
inline constexpr uint32_t kSourceMask = 0x7;  // An index into GuestSurfaces.
inline constexpr uint32_t kDepthSource = 0x4;
inline constexpr uint32_t kSampleMask = 0xF0;  // No bit: the mean of all samples.
inline constexpr uint32_t kSampleShift = 4;
inline constexpr uint32_t kClearColor = 0x100;
inline constexpr uint32_t kClearDepthStencil = 0x200;
}  // namespace resolve_flags

// The flags with which the game issues an occlusion query. With both, it begins.
namespace query_flags {
inline constexpr uint32_t kEnd = 0x1;
inline constexpr uint32_t kBegin = 0x2;
}  // namespace query_flags

// As the game passes it. The second corner is outside, and may lie before the first.
struct GuestRect {
  int32_t x1 = 0;
  int32_t y1 = 0;
  int32_t x2 = 0;
  int32_t y2 = 0;
};

struct GuestPoint {
  uint32_t x = 0;
  uint32_t y = 0;
};

struct GuestSize {
  uint32_t width = 0;
  uint32_t height = 0;

  bool operator==(const GuestSize&) const = default;
};

using FetchWords = std::array<uint32_t, 6>;  // A texture's fetch constant.
using ClearColor = std::array<float, 4>;

// Vertices or indices of a user-pointer draw, copied because the game reuses their buffer at once.
struct InlineRange {
  uint32_t address = 0;
  uint32_t offset = 0;  // Into Command::inline_bytes.
  uint32_t size = 0;
};

struct Command {
  // Empties the fields that a recorder need not write. The vectors keep their storage.
  void Reset();
  std::span<const InlineRange> InlineRanges() const {
    return std::span(inline_ranges).first(inline_range_count);
  }

  CommandKind kind = CommandKind::kNone;
  bool view_mark = false;  // The upscaler starts a new history here.
  // Clear: it was made by BeginTiling itself. ViewFlag: its value.
  uint8_t flag = 0;
  CallId call_id{};              // Of a draw.
  std::vector<uint32_t> writes;  // A WriteList's words; draws and presents have them.
  // Draw. The programs belong to the state tracker, and are null when the game has loaded none.
  // Beside the words, which a draw reads with them.
  const Program* vertex_program = nullptr;
  const Program* pixel_program = nullptr;
  uint32_t inline_range_count = 0;
  std::array<InlineRange, 2> inline_ranges{};

  // Draw: the device's. Clear: the cleared ones. Resolve and EndTiling: the source first, and the
  // depth-stencil surface if that is cleared.
  GuestSurfaces surfaces{};
  std::vector<uint8_t> inline_bytes;

  // Clear, Resolve, EndTiling and Query: the call's flags.
  uint32_t call_flags = 0;

  // Clear, and the clears that follow a resolve.
  std::optional<ClearColor> clear_color;
  std::optional<GuestRect> clear_rect;
  float z = 0;
  uint8_t depth_clear_stencil = 0;

  // Resolve and EndTiling. Present and ReadBack name their texture here too.
  std::optional<FetchWords> dest_texture;
  std::optional<GuestRect> src_rect;
  std::optional<GuestPoint> dest_point;
  uint32_t dest_level = 0;
  uint32_t dest_slice = 0;
  uint32_t copy_dest_info = 0;  // RB_COPY_DEST_INFO.
  uint32_t call_site = 0;
  uint32_t caller_site = 0;    // 0 unless the profile asks about callers.
  bool scene_resolve = false;  // The one that the profile names.

  // BeginTiling.
  uint32_t tile_count = 0;
  GuestSize tile_size;    // The largest width and height of a tile.
  GuestSize tile_extent;  // The largest right and bottom edge.

  // Query: the address of the sample counts. ReadBack: the texture's page key.
  uint32_t value = 0;

  // Present: the count of executed swaps at which to show the frame; 0 shows it at once.
  uint64_t swap_number = 0;

  // FrameEnd.
  uint32_t frame_number = 0;
  uint32_t commands_since_frame_end = 0;  // This one included.

  std::optional<std::array<float, 16>> view_matrix;  // BeginView.
};

inline constexpr size_t kCacheLineBytes = 64;

// Asks the processor for what executing the commands to come reads while one is executed: the first
// lines of the next, which hold a draw's fields and surfaces, and the word list of the one after
// it. Either may be null. A prefetch never faults.
inline void PrefetchCommands(const Command* next, const Command* after) {
  constexpr size_t kLines = 4;
  if (next) {
    const auto* const bytes = reinterpret_cast<const char*>(next);
    for (size_t line = 0; line < kLines; ++line) __builtin_prefetch(bytes + line * kCacheLineBytes);
  }
  if (after) __builtin_prefetch(after->writes.data());
}

inline void Command::Reset() {
  kind = CommandKind::kNone;
  view_mark = scene_resolve = false;
  flag = depth_clear_stencil = 0;
  writes.clear();
  vertex_program = pixel_program = nullptr;
  inline_range_count = 0;
  inline_bytes.clear();
  clear_color.reset();
  clear_rect.reset();
  dest_texture.reset();
  src_rect.reset();
  dest_point.reset();
  dest_level = dest_slice = copy_dest_info = call_site = caller_site = 0;
  swap_number = 0;
  view_matrix.reset();
}

}  // namespace kestrane::renderer
