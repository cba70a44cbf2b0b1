// The runtime's flags that other modules read by name, and the folders' flags.
#include "standin/runtime/base/own_flags.h"
#include "qor/path_flags.h"

// Starts the flag empty and marks it so that the registry ignores a value for it from a settings
// file once the mark is in place.
#define DEFINE_PATH_FLAG(name, help) \
  QOR_DEFINE_STRING(name, "", "Folders", help).lifecycle(qor::standin::kCommandLineOnly)

DEFINE_PATH_FLAG(game_data_root, "The folder of default.xex and the game's data");
DEFINE_PATH_FLAG(user_data_root, "The folder of saves, achievements and installed content");
DEFINE_PATH_FLAG(update_data_root, "The folder of a title update");
DEFINE_PATH_FLAG(cache_root, "The folder of files that can be made again");
DEFINE_PATH_FLAG(metadata_root, "The folder of the title's metadata");
DEFINE_PATH_FLAG(profile_root, "The folder of the player's profile; empty: the user data folder");
DEFINE_PATH_FLAG(profile_name, "The name of the player's profile");

namespace {

// Read by name by the message boxes, the runtime's and the program's. Not from a file, so that a
// player's settings never hide an error.
QOR_DEFINE_STRING(message_box_answer, "", "UI",
                  "For unattended runs: every message box is answered yes or no, and not shown")
    .allowed({"", "yes", "no"})
    .lifecycle(qor::standin::kCommandLineOnly);

// From here down the names are what settings files, the environment and readers in other modules
// go by. A reader with an outdated name gets no error, just zero, false or empty text.
QOR_DEFINE_UINT32(user_language, 1, "System", "The console's language number (1 = English)");

QOR_DEFINE_BOOL(input_background, false, "Input",
                "Controllers work while the window is in the background");

// This flag and those below it have no list of allowed values, so the registry stores whatever
// number fits the type, even a negative one. Code that reads them has to bring the value into
// range. Width and height are separate flags, so a new mode means setting both.
QOR_DEFINE_INT32(video_mode_width, 1280, "Video", "The width of the console's video mode");
QOR_DEFINE_INT32(video_mode_height, 720, "Video", "The height of the console's video mode");
QOR_DEFINE_BOOL(vblank_follows_display, false, "Video",
                "V-Sync: the game's frame rate is kept within the display's");

// For the SDK's graphics code, which is compiled into the program.
QOR_DEFINE_STRING(gpu_adapter, "", "GPU", "The graphics card, as vendor:device in hexadecimal");
QOR_DEFINE_STRING(dump_shaders, "", "GPU", "A folder to write the game's shaders to");
QOR_DEFINE_BOOL(store_shaders, true, "GPU", "The GPU plug-in keeps its shaders between runs");
QOR_DEFINE_BOOL(occlusion_query_enable, true, "GPU", "Occlusion queries count real samples");
// Each step doubles the level: the default of 3 means 4x, and 4 means 8x.
QOR_DEFINE_INT32(anisotropic_override, 3, "GPU",
                 "Anisotropic filtering: 5 = 16x down to 2 = 2x, 0 = off, -1 = as the game asks");
// Applies to both axes, so the cost grows with the square: 2 turns a guest pixel into four host
// pixels, and 1280x720 into 2560x1440.
QOR_DEFINE_INT32(resolution_scale, 1, "GPU", "Host pixels for each guest pixel, both ways");
// A separate flag from resolution_scale: the registry doesn't link the two, and setting one leaves
// the other as it is.
QOR_DEFINE_INT32(draw_resolution_scale_x, 1, "GPU", "Host pixels for each guest pixel, across");
QOR_DEFINE_INT32(draw_resolution_scale_y, 1, "GPU", "Host pixels for each guest pixel, down");
QOR_DEFINE_BOOL(half_pixel_offset, true, "GPU", "Follow the console's pixel centre convention");
QOR_DEFINE_BOOL(resolve_resolution_scale_fill_half_pixel_offset, true, "GPU",
                "A scaled resolve fills the edge that the half-pixel offset leaves empty");
QOR_DEFINE_BOOL(pre_mask_resolve_l2_block, true, "GPU",
                "Test coarse blocks before looking for scaled resolves page by page");
QOR_DEFINE_BOOL(gpu_allow_invalid_fetch_constants, false, "GPU",
                "Use fetch constants that are marked invalid");
// The soft limit looks at age and the hard one doesn't. With the defaults, 700 MB of textures
// costs those unused for 30 seconds, and 1100 MB any that is not in use. A soft limit above the
// hard one would leave the age without effect.
QOR_DEFINE_INT32(texture_cache_memory_limit_soft, 512, "GPU",
                 "Megabytes of textures above which old ones are dropped");
QOR_DEFINE_INT32(texture_cache_memory_limit_hard, 1024, "GPU",
                 "Megabytes of textures above which any unused one is dropped");
QOR_DEFINE_INT32(texture_cache_memory_limit_soft_lifetime, 30, "GPU",
                 "Seconds without use after which a texture is old");
QOR_DEFINE_INT32(texture_cache_memory_limit_render_to_texture, 32, "GPU",
                 "Megabytes of those limits that grow with the resolution scale");
// False here and in the next two flags still allows conversion where the host can't draw the
// primitive itself.
QOR_DEFINE_BOOL(force_convert_triangle_fans_to_lists, false, "GPU",
                "Convert triangle fans even where the host draws them");
QOR_DEFINE_BOOL(force_convert_line_loops_to_strips, false, "GPU",
                "Convert line loops even where the host draws them");
QOR_DEFINE_BOOL(force_convert_quad_lists_to_triangle_lists, false, "GPU",
                "Convert quad lists even where the host draws them");
// With the default, a conversion of 1023 indices isn't kept and one of 1024 is.
QOR_DEFINE_INT32(primitive_processor_cache_min_indices, 1024, "GPU",
                 "The fewest indices whose conversion is kept for the frame; negative: none");

}  // namespace
