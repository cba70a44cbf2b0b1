// The renderer's options, read as `cvars::kestrane_thread()` from any thread. options.cpp has their
// defaults and says what each does.
//
// A read is one load, except that a string is copied under a lock.
#pragma once

#include <cstdint>
#include <string>

#include "qorlith-sdk/src/base/flags.h"

namespace kestrane::cvars {

// Turns each entry of the list below into two things: the declaration of a flag that is defined
// elsewhere, and an inline function of the same name that returns its value. The type in an entry
// must agree with the flag's definition and is also what the function returns, so a string option
// gives its caller a copy of its own. Nothing is cached between calls: two reads may differ if the
// option changes in between, so code that needs one value throughout a frame keeps it in a local.
// The macro is undefined after the last entry, which keeps it away from the files that include
// this one.
#define KESTRANE_OPTION(Type, name) \
  QOR_DECLARE_FLAG(Type, name);     \
  inline Type name() {              \
    return QOR_FLAG(name);          \
  }

// For example, this entry becomes the declaration of a bool flag `kestrane`, then `inline bool
// kestrane()`, which returns it. The expansion ends in a function body, so the entries take no
// semicolon. The functions pass values on as they are: no number is clamped and no string is
// checked against a set of choices here, so whoever reads an option deals with values out of
// range.
KESTRANE_OPTION(bool, kestrane)
KESTRANE_OPTION(std::string, kestrane_antialiasing)
KESTRANE_OPTION(std::string, kestrane_dlss_model)
KESTRANE_OPTION(bool, kestrane_dlss_log)
KESTRANE_OPTION(bool, kestrane_object_motion)
KESTRANE_OPTION(bool, kestrane_camera_vote)
KESTRANE_OPTION(std::string, kestrane_views)
KESTRANE_OPTION(bool, kestrane_frame_generation)
KESTRANE_OPTION(bool, kestrane_pipeline_storage)
KESTRANE_OPTION(bool, kestrane_wait_offscreen_pipelines)
KESTRANE_OPTION(bool, kestrane_read_back_locks)
KESTRANE_OPTION(bool, kestrane_skip_steady_passes)
KESTRANE_OPTION(bool, kestrane_fill_screen)
KESTRANE_OPTION(double, kestrane_aspect)
KESTRANE_OPTION(bool, kestrane_thread)
KESTRANE_OPTION(bool, kestrane_precise_gate)
KESTRANE_OPTION(bool, kestrane_present_with_swaps)
KESTRANE_OPTION(std::string, kestrane_scaling)
KESTRANE_OPTION(double, kestrane_sharpness)
KESTRANE_OPTION(double, kestrane_resolution_scale)
KESTRANE_OPTION(double, kestrane_scene_scale)
KESTRANE_OPTION(std::string, kestrane_ao)
KESTRANE_OPTION(double, kestrane_ao_radius)
KESTRANE_OPTION(double, kestrane_ao_strength)
KESTRANE_OPTION(double, kestrane_ao_bright)
KESTRANE_OPTION(bool, kestrane_ao_spare_translucent)
KESTRANE_OPTION(bool, kestrane_ao_debug)
KESTRANE_OPTION(std::string, kestrane_ao_resolution)
KESTRANE_OPTION(int32_t, kestrane_ao_denoise)
KESTRANE_OPTION(double, kestrane_ao_denoise_blur)
KESTRANE_OPTION(bool, kestrane_ao_noise_moves)
KESTRANE_OPTION(double, kestrane_texture_lod_bias)
KESTRANE_OPTION(double, kestrane_upscaler_lod_bias)
KESTRANE_OPTION(double, kestrane_shadow_scale)
KESTRANE_OPTION(bool, kestrane_unscaled_screen_fractions)
KESTRANE_OPTION(bool, kestrane_float_7e3_full_alpha)
KESTRANE_OPTION(int32_t, kestrane_resolved_memory_mb)
KESTRANE_OPTION(bool, kestrane_record_thread)
KESTRANE_OPTION(bool, kestrane_display_queue_drain)
KESTRANE_OPTION(int32_t, kestrane_record_delay)
KESTRANE_OPTION(int32_t, kestrane_upload_ahead)
KESTRANE_OPTION(bool, kestrane_present_one_pass)
KESTRANE_OPTION(bool, kestrane_upscale_late)
KESTRANE_OPTION(bool, kestrane_gpu_passes)

// The draw path's.
KESTRANE_OPTION(int32_t, kestrane_draw_log)
KESTRANE_OPTION(std::string, kestrane_alpha_to_coverage)
KESTRANE_OPTION(bool, kestrane_texel_offset_constants)
KESTRANE_OPTION(bool, kestrane_scale_in_constants)

// The texture cache's.
KESTRANE_OPTION(std::string, kestrane_texture_replacements)
KESTRANE_OPTION(bool, kestrane_texture_log)
KESTRANE_OPTION(bool, kestrane_texture_dump)

// The device's.
KESTRANE_OPTION(std::string, kestrane_present_mode)
KESTRANE_OPTION(std::string, kestrane_window_present_mode)
KESTRANE_OPTION(bool, kestrane_dynamic_rendering)
KESTRANE_OPTION(std::string, kestrane_pipeline_library)

// The shader and pipeline caches'.
KESTRANE_OPTION(bool, kestrane_specialize)
KESTRANE_OPTION(bool, kestrane_binding_cache)
KESTRANE_OPTION(bool, kestrane_resource_signature)

#undef KESTRANE_OPTION

}  // namespace kestrane::cvars
