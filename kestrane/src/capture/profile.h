// Everything the renderer must know about one particular game. The game program builds one
// Profile (src/rendering/game_profile.h) and never changes it, so any thread may read it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string_view>

namespace kestrane {

// One 2D draw of a frame, as the overlay's motion pass shows it to Profile::fixup.
struct OverlayDrawView {
  // The hash of the draw's vertex shader: the tag that the renderer records the draw with. Draws
  // are matched across frames by another key, a hash of both programs, the vertex count, the
  // stride and the primitive type.
  uint64_t key = 0;
  uint32_t vertex_count = 0;
  const float* current = nullptr;  // (x, y) pairs in output pixels.
  float* previous = nullptr;       // The same vertices a frame earlier.
  bool matched = false;            // A draw of the previous frame was found for it.
};

struct Profile {
  // An offset that the game does not provide.
  static constexpr uint32_t kAbsent = 0xFFFFFFFF;

  // Byte offsets into the guest's D3D device.
  struct DeviceLayout {
    // 64-bit masks. A bit stands for 16 float-constant dwords, the most significant bit first.
    uint32_t vs_constants_dirty = kAbsent;
    uint32_t ps_constants_dirty = kAbsent;
    uint32_t fetch_constants_dirty = kAbsent;
    // No offset but a bit number, 31 to 63: fetch slot k is this bit minus k.
    uint32_t fetch_dirty_slot0_bit = kAbsent;
    uint32_t command_buffer_write = kAbsent;  // The address of the last dword written.
    uint32_t fetch_constants = kAbsent;
    uint32_t vs_float_constants = kAbsent;
    uint32_t ps_float_constants = kAbsent;
    uint32_t bool_loop_constants = kAbsent;
  };

  // Consecutive device words that shadow consecutive GPU registers.
  struct RegisterBlock {
    uint32_t offset = 0;
    uint16_t first_register = 0;
    uint16_t count = 0;  // 0: the row is unused.
  };

  // Byte offsets into the guest's texture, surface and buffer objects.
  struct ObjectLayout {
    uint32_t texture_fetch = kAbsent;   // The six-dword fetch constant.
    uint32_t surface_info = kAbsent;    // RB_SURFACE_INFO.
    uint32_t surface_format = kAbsent;  // RB_COLOR_INFO or RB_DEPTH_INFO.
    uint32_t surface_size = kAbsent;    // The word that SurfaceWidth and SurfaceHeight decode.
    uint8_t width_shift = 0;
    uint8_t width_bits = 0;
    uint8_t height_shift = 0;
    uint8_t height_bits = 0;
    uint32_t buffer_base = kAbsent;
    uint32_t buffer_size = kAbsent;

    constexpr uint32_t SurfaceWidth(uint32_t size_word) const {
      return ((size_word >> width_shift) & ((1u << width_bits) - 1)) + 1;
    }
    constexpr uint32_t SurfaceHeight(uint32_t size_word) const {
      return ((size_word >> height_shift) & ((1u << height_bits) - 1)) + 1;
    }
  };

  enum class ShaderKind : uint8_t { kVertex, kPixel };

  // A float constant that holds the size of the texture at a fetch slot.
  struct TextureSizeConstant {
    ShaderKind shader;
    uint32_t constant;
    uint32_t fetch_slot;
  };

  // One to eight float constants that hold sample offsets in the texels of that texture.
  struct TexelOffsetConstants {
    ShaderKind shader;
    uint32_t first_constant;
    uint32_t count;
    uint32_t fetch_slot;
  };

  // Takes one buffer to search for shader containers; it need only live during the call.
  using ShaderSink = std::function<void(std::span<const uint8_t> bytes)>;

  std::string_view title;
  std::string_view xdk_version;

  DeviceLayout device;
  std::array<RegisterBlock, 8> register_blocks{};

  // Further byte offsets into the device.
  uint32_t device_flags = kAbsent;
  uint32_t vertex_declaration = kAbsent;
  uint32_t index_buffer = kAbsent;
  uint32_t render_targets = kAbsent;  // Four surface pointers.
  uint32_t depth_stencil = kAbsent;
  uint32_t pixel_shader = kAbsent;
  uint32_t vertex_shader = kAbsent;
  uint32_t predication = kAbsent;
  uint32_t inline_end = kAbsent;  // The last dword that an inline draw reserved.

  ObjectLayout objects;

  uint32_t output_width = 0;
  uint32_t output_height = 0;

  // A call site is the return address at a call of Resolve, a caller the return address one
  // frame further up. A site of 0 means "none", a caller of 0 "any".
  uint32_t scene_resolve = 0;  // Copies the finished 3D scene: antialiasing happens here.
  uint32_t scene_resolve_caller = 0;
  bool first_copy_only = false;                 // Antialias only a frame's first scene copy.
  std::array<uint32_t, 4> mid_scene_callers{};  // Their scene copies are left as they are.
  bool marks_views = false;                     // The game's hooks call BeginView and EndView.
  uint32_t upscale_resolve = 0;                 // The main 3D view ends here.
  uint32_t upscale_resolve_caller = 0;
  uint32_t view_pause_caller = 0;  // Pauses the main view, which then spans two frames.

  bool overlay_motion = false;  // The 2D layer gets motion vectors of its own.
  // Corrects the 2D layer's previous positions, once a frame on the renderer thread.
  void (*fixup)(std::span<const OverlayDrawView> draws) = nullptr;

  bool fill_screen = false;            // Cameras may be widened for a window that is not 16:9.
  bool reduced_screen_copies = false;  // Fractions of the output stay at the game's resolution.
  bool jitter_after_upscale = false;   // Later draws against the view's depth get its jitter.
  float ao_radius = 0.0f;              // In world units; 0 = none.
  bool float_alpha_kept = false;       // 2_10_10_10_FLOAT resolves keep the host's alpha.

  std::span<const TextureSizeConstant> texture_size_constants{};
  std::span<const TexelOffsetConstants> texel_offset_constants{};

  uint32_t title_id = 0;
  // Files with the game's shader containers, relative to the game data folder.
  std::span<const std::string_view> shader_archives{};
  // An optional source of further containers, asked after the archives.
  void (*extra_shaders)(const std::filesystem::path& game_data, const ShaderSink& sink,
                        const Profile& profile) = nullptr;
};

// Whether the state tracker can work with `layout`. If not, warns in the name of `who`.
[[nodiscard]] bool DeviceLayoutComplete(const Profile::DeviceLayout& layout, std::string_view who);

}  // namespace kestrane
