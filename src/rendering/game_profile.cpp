/*
 * Fills one kestrane::Profile with this game's constants and gives it out by reference. It is
 * built at the first call of GameProfile and not changed here afterwards.
 */
#include "src/rendering/game_profile.h"

#include <string>

#include "common/identity.h"
#include "qorlith-sdk/src/graphics/registers.h"

namespace {

namespace reg = qor::graphics::reg;

// Serves as both `scene_resolve` and `upscale_resolve`, so a change here moves the two together.
constexpr uint32_t kSceneResolveSite = 0x8251F04C;
// Lives as long as the program, so it outlasts the profile even if that only refers to it.
constexpr std::string_view kShaderArchives[] = {"DATA/FXFILES/MaterialLibrary.bin.xen"};

// Designated initialisers must keep the order in which the struct declares its fields, so a new
// one cannot go just anywhere. In `register_blocks`, from the second row on, each offset is the
// previous one plus four times its count: 0x28CC + 21 * 4 = 0x2920. A changed count therefore has
// to agree with the row after it.
kestrane::Profile BuildGameProfile(std::string_view title) {
  return {
      .title = title,
      .xdk_version = "2.0.7978",
      .device = {.vs_constants_dirty = 0x0,
                 .ps_constants_dirty = 0x8,
                 .fetch_constants_dirty = 0x18,
                 .fetch_dirty_slot0_bit = 31,
                 .command_buffer_write = 0x30,
                 .fetch_constants = 0x480,
                 .vs_float_constants = 0x780,
                 .ps_float_constants = 0x1780,
                 .bool_loop_constants = 0x2780},
      .register_blocks = {{{0x2880, reg::RB_SURFACE_INFO, 16},
                           {0x28CC, reg::VGT_MAX_VTX_INDX, 21},
                           {0x2920, reg::SQ_PROGRAM_CNTL, 5},
                           {0x2934, reg::RB_DEPTHCONTROL, 12},
                           {0x2964, reg::PA_SU_POINT_SIZE, 21},
                           {0x29B8, reg::PA_SC_LINE_CNTL, 38},
                           {0x2A50, reg::PA_SU_POLY_OFFSET_FRONT_SCALE, 8}}},
      .device_flags = 0x2ABC,
      .vertex_declaration = 0x2E30,
      .index_buffer = 0x309C,
      .render_targets = 0x30A0,
      .depth_stencil = 0x30B0,
      .pixel_shader = 0x319C,
      .vertex_shader = 0x31A0,
      .predication = 0x31AC,
      .inline_end = 0x3484,
      .objects = {.texture_fetch = 0x1C,
                  .surface_info = 0x18,
                  .surface_format = 0x1C,
                  .surface_size = 0x24,
                  .width_shift = 18,
                  .width_bits = 14,
                  .height_shift = 3,
                  .height_bits = 15,
                  .buffer_base = 0x18,
                  .buffer_size = 0x1C},
      .output_width = 1280,
      .output_height = 720,
      .scene_resolve = kSceneResolveSite,
      .upscale_resolve = kSceneResolveSite,
      .overlay_motion = true,
      .fixup = ProfileFixup,
      .fill_screen = true,
      .reduced_screen_copies = true,
      .ao_radius = 0.5f,
      .title_id = common::kTitleId,
      .shader_archives = kShaderArchives,
  };
}

}  // namespace

const kestrane::Profile& GameProfile() {
  // Declared before `profile`, which is built from a view of this text. Statics are destroyed in
  // reverse order, so the text outlives the profile.
  static const std::string title =
      std::string(common::kGameName) + " (" + std::string(common::kTitleIdText) + ")";
  // Initialised once, even if several threads make the first call together; every caller gets the
  // same object.
  static const kestrane::Profile profile = BuildGameProfile(title);
  return profile;
}
