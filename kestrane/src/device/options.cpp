/*
 * Defines the renderer's options, each with a type, a default, the shared category and a text for
 * the user. Other code reads them through functions of the same name in this namespace, as the
 * device does with cvars::kestrane_present_mode(). Many texts say "Read at startup", so a later
 * change to those needs a restart; the present modes are asked for again at each present. Several
 * options matter only together with others, chiefly the upscaler chosen by kestrane_antialiasing
 * and the threads.
 */
#include "kestrane/src/device/options.h"

namespace kestrane::cvars {

constexpr char kCategory[] = "Kestrane";

// A picture on the screen does not prove that this renderer runs: after a failed start the SDK's
// path draws although the option is true.
QOR_DEFINE_BOOL(kestrane, false, kCategory,
                "Draw the game with this renderer instead of the SDK's GPU path, which still "
                "draws when the renderer cannot start. Read at startup.");

// The upscaling names join a prefix and a quality, as in dlss_quality or fsr_ultra_performance.
// With the default there is no upscaler, so the options that begin "With an upscaler" do nothing.
QOR_DEFINE_STRING(kestrane_antialiasing, "smaa", kCategory,
                  "smaa (the default), fxaa or off: antialiasing of the finished scene, before "
                  "the HUD. dlaa or fsr_native: DLSS or FSR 3.1 at the render resolution. dlss_ "
                  "or fsr_ followed by quality, balanced, performance or ultra_performance "
                  "(experimental): the 3D view is drawn smaller and upscaled. An upscaler that "
                  "cannot be set up falls back to smaa. Read at startup.");

// Since the driver may choose otherwise, kestrane_dlss_log is the way to see which preset was
// used.
QOR_DEFINE_STRING(kestrane_dlss_model, "", kCategory,
                  "The DLSS model to ask for, a hint that the driver may override: transformer or "
                  "empty (NVIDIA's default for the mode), cnn, or a render preset from a to z. "
                  "Read at startup.");

QOR_DEFINE_BOOL(kestrane_dlss_log, false, kCategory,
                "Write NGX's verbose log into the game's: which DLSS was loaded and which preset "
                "it used. Read at startup.");

// Such an upscaler uses motion vectors to find where a pixel was in earlier frames. With the
// camera's motion alone, an object that moves by itself is looked up in the wrong place and can
// leave a trail.
QOR_DEFINE_BOOL(kestrane_object_motion, true, kCategory,
                "With an upscaler, give objects that move by themselves motion vectors of their "
                "own. False: the camera's motion only. Read at startup.");

QOR_DEFINE_BOOL(kestrane_camera_vote, false, kCategory,
                "With an upscaler, find the camera's motion by a vote of the main view's draws "
                "instead of taking the matrix of the game's view hook. The log compares the two. "
                "Read at startup.");

// Empty is a choice of its own, which leaves the decision to the profile; it does not mean hooks.
QOR_DEFINE_STRING(kestrane_views, "", kCategory,
                  "Where the main 3D view starts and ends: hooks (the game's view hooks), auto "
                  "(found from the draws, with the camera vote), or empty for the choice of the "
                  "game's profile. Read at startup.");

// On a 120 Hz display the game runs at 60 and the generated frames fill the other 60. It needs
// V-Sync, which Device::ForceVsync imposes over both present mode options.
QOR_DEFINE_BOOL(kestrane_frame_generation, false, kCategory,
                "FSR 3.1 frame generation: a generated frame between each two of the game's. "
                "Needs DLSS or FSR 3.1, and the game running at half the display's refresh rate. "
                "Read at startup.");

// Prepared pipelines carry a stamp with the text of Device::DriverText, because a compiled
// pipeline is tied to the GPU and driver that it was made for.
QOR_DEFINE_BOOL(kestrane_pipeline_storage, true, kCategory,
                "Keep the shaders and pipelines used between runs, and prepare them when the game "
                "starts. Read at startup.");

// A scene draw missed in one frame is normally drawn again in the next. A mask or a shadow map may
// be drawn once and read for long, so a hole in it could stay.
QOR_DEFINE_BOOL(kestrane_wait_offscreen_pipelines, true, kCategory,
                "A draw into a target that is not of the game's output size (post-processing, "
                "masks, shadows) waits for its shaders and pipeline. False: it is skipped "
                "meanwhile, as the scene's draws are.");

// The copy has to wait until the GPU has drawn the texture, which is the price of correct
// contents.
QOR_DEFINE_BOOL(kestrane_read_back_locks, true, kCategory,
                "When the game locks a texture that a resolve wrote, copy it back into guest "
                "memory first, so that the game reads what the GPU drew.");

// The exception to kestrane_wait_offscreen_pipelines: a pass that is repeated each frame soon
// replaces what it missed, so skipping it avoids a stall at little cost.
QOR_DEFINE_BOOL(kestrane_skip_steady_passes, true, kCategory,
                "An offscreen pass that the game draws frame after frame is skipped until its "
                "pipelines are ready. False: every offscreen draw waits.");

QOR_DEFINE_BOOL(kestrane_fill_screen, true, kCategory,
                "Fill an output that is not 16:9, where the game's hooks widen its cameras. "
                "False: the 16:9 image with bars. Read at startup.");

// 2.3889 is 3440 / 1440, a common "21:9" size, and not 21 / 9, which is 2.3333. At 2.3889 an
// output of 1920x1080 shows an image about 804 lines high, with bars above and below.
QOR_DEFINE_DOUBLE(kestrane_aspect, 0, kCategory,
                  "With kestrane_fill_screen, the aspect ratio to render at (2.3889 for 21:9, "
                  "3.5556 for 32:9), with bars where the output differs. 0: the output's own. "
                  "Read at startup.");

QOR_DEFINE_BOOL(kestrane_thread, true, kCategory,
                "Run the renderer on a thread of its own. False: on the game's render thread, "
                "inside its D3D calls. Read at startup.");

// A signal recorded after 10 commands waits for those 10, even if 50 are recorded by then. With
// false it waits for all 50.
QOR_DEFINE_BOOL(kestrane_precise_gate, true, kCategory,
                "With the renderer's own thread, each signal of the command processor to the game "
                "waits only for the commands recorded before it. False: for everything recorded. "
                "Read at startup.");

QOR_DEFINE_BOOL(kestrane_present_with_swaps, false, kCategory,
                "Show each frame when the command processor executes the game's swap for it, "
                "instead of when the game calls Present. Needs kestrane_thread. Read at startup.");

QOR_DEFINE_STRING(kestrane_scaling, "bilinear", kCategory,
                  "How a smaller image is scaled to the window, or the 3D view enlarged with "
                  "kestrane_scene_scale: bilinear (the default), fsr (FidelityFX Super Resolution "
                  "1) or nis (NVIDIA Image Scaling). Read at startup.");

// The default has to be negative because 0 is a real setting, none. RCAS itself counts in stops
// away from its sharpest, so there a larger number means softer, the reverse of this option.
QOR_DEFINE_DOUBLE(kestrane_sharpness, -1, kCategory,
                  "Sharpening with kestrane_scaling, from 0 (none) to 1: CAS with bilinear, RCAS "
                  "with fsr, its own with nis. Negative: the filter's default (none, 0.2 stops, "
                  "0.5). Read at startup.");

// With 0, an image of 1280x720 gets 2 in a window of 2560x1440. In one of 1024x576 it would fit at
// 0.8, but is still drawn at 1.
QOR_DEFINE_DOUBLE(kestrane_resolution_scale, 0, kCategory,
                  "Host pixels for each guest pixel, from 0.25 up to what the device allows. 0: "
                  "the largest at which the image fits the window, at least 1. Below 1, only "
                  "targets of the game's output size shrink. Read at startup.");

// The fraction applies to each side: 0.5 of 2560x1440 is 1280x720, a quarter of the pixels.
QOR_DEFINE_DOUBLE(kestrane_scene_scale, 0, kCategory,
                  "Draw the main 3D view at this fraction of the render resolution, from 0.125 to "
                  "below 1, and enlarge it with kestrane_scaling; the HUD stays sharp. 0: the "
                  "render resolution. Ignored with DLSS or FSR 3.1 and with a render scale below "
                  "1. Read at startup.");

QOR_DEFINE_STRING(kestrane_ao, "off", kCategory,
                  "Ambient occlusion on the main 3D view: off (the default), low, medium, high or "
                  "ultra. Read at startup.");

// 0 is free to mean the profile's radius, since an effect without reach would darken nothing.
QOR_DEFINE_DOUBLE(kestrane_ao_radius, 0, kCategory,
                  "The ambient occlusion's reach in the game's world units. 0: the radius of the "
                  "game's profile. Read at startup.");

QOR_DEFINE_DOUBLE(kestrane_ao_strength, 1, kCategory,
                  "The ambient occlusion's strength: 1 as computed, 0.5 half, 2 doubled. Read at "
                  "startup.");

// Luminance ends at 1, so with a threshold of 1 there is nothing above it to spare.
QOR_DEFINE_DOUBLE(kestrane_ao_bright, 0.85, kCategory,
                  "The luminance, from 0 to 1, above which the ambient occlusion fades out, so "
                  "that lamps, screens and fire are not darkened. 1: never. Read at startup.");

QOR_DEFINE_BOOL(kestrane_ao_spare_translucent, true, kCategory,
                "The ambient occlusion spares the light that beams and haze add over a surface. "
                "False: the whole pixel is darkened. Read at startup.");

QOR_DEFINE_BOOL(kestrane_ao_debug, false, kCategory,
                "Draw the ambient occlusion's multiplier in place of the 3D view, to tune the "
                "radius. Read at startup.");

QOR_DEFINE_STRING(kestrane_ao_resolution, "full", kCategory,
                  "The resolution that the ambient occlusion is computed at: full (the default) "
                  "or half of the view's. Read at startup.");

// DLSS and FSR 3.1 gather several frames and so average out part of the noise themselves, which is
// why 0 gives them one pass fewer.
QOR_DEFINE_INT32(kestrane_ao_denoise, 0, kCategory,
                 "The ambient occlusion's denoise passes, 1 to 4. 0: one with DLSS or FSR 3.1, "
                 "two without. Read at startup.");

QOR_DEFINE_DOUBLE(kestrane_ao_denoise_blur, 1.2, kCategory,
                  "A pixel's weight against its neighbours' in the denoise, from 0.05 to 10. "
                  "Lower blurs the grain more. Read at startup.");

// A changing pattern helps where frames are averaged together. Without that, it can be seen as
// flicker, hence the default.
QOR_DEFINE_BOOL(kestrane_ao_noise_moves, false, kCategory,
                "Change the ambient occlusion's noise pattern every frame, also without DLSS or "
                "FSR 3.1. Read at startup.");

// One level is a factor of two on each side, so -1 picks a mip level with four times the texels.
QOR_DEFINE_DOUBLE(kestrane_texture_lod_bias, 0, kCategory,
                  "Mip levels added to the texture bias of the main 3D view: negative is sharper, "
                  "positive softer, 0 as its resolution gives. Read at startup.");

// The two biases add up: -0.5 above and -1 here shift the levels by -1.5 while an upscaler runs.
QOR_DEFINE_DOUBLE(kestrane_upscaler_lod_bias, 0, kCategory,
                  "Mip levels added to that bias while DLSS, DLAA or FSR 3.1 runs. -1 is the "
                  "usual advice. Read at startup.");

// At a render scale of 2, a value of 1.5 still gives 2, and 3 gives 3. At a render scale of 0.5,
// the default 0 gives 1, so shadow maps do not shrink with the image.
QOR_DEFINE_DOUBLE(kestrane_shadow_scale, 0, kCategory,
                  "Host pixels for each guest pixel in shadow maps. 0, or anything up to the "
                  "render scale: the render scale, and at least 1. Read at startup.");

QOR_DEFINE_BOOL(kestrane_unscaled_screen_fractions, true, kCategory,
                "Where the game's profile asks for it, draw the reduced copies of the screen that "
                "its post-processing uses at the game's resolution instead of the render scale. "
                "Read at startup.");

// Two bits hold only 0, 1/3, 2/3 and 1, so with false an alpha of 0.4 becomes 0.333.
QOR_DEFINE_BOOL(kestrane_float_7e3_full_alpha, true, kCategory,
                "Where the game's profile asks for it, a resolve of a 2_10_10_10_FLOAT target "
                "keeps its alpha at the host's precision. False: rounded to 2 bits. Read at "
                "startup.");

// Age alone does not free a texture. One that is unused for two minutes stays while the total is
// 300 MB; at 400 MB the least recently used go first, until the total is within 384.
QOR_DEFINE_INT32(kestrane_resolved_memory_mb, 384, kCategory,
                 "Resolved textures unused for a minute that still hold the game's resolve are "
                 "kept, as the console's memory would keep them, while all resolved textures take "
                 "at most this many MB; above it the least recently used are freed. 0: all are "
                 "freed after a minute unused.");

// Frames are then executed before their end is signalled. That is why the device keeps two counts,
// and has a wait for each: WaitExecutedFramesInFlight and WaitFramesInFlight.
QOR_DEFINE_BOOL(kestrane_record_thread, false, kCategory,
                "Run the GPU work that the renderer records on a thread of its own, while the "
                "renderer prepares the next commands.");

// At 60 Hz one surplus frame in the queue is 16.7 ms of delay. It does not act where
// kestrane_window_present_mode replaces V-Sync, as Device::ApplyPresentMode logs.
QOR_DEFINE_BOOL(kestrane_display_queue_drain, true, kCategory,
                "With the record thread and V-Sync, leave one frame unshown when the display's "
                "queue holds one more than it needs, which removes that frame of latency.");

QOR_DEFINE_INT32(kestrane_record_delay, 0, kCategory,
                 "For testing: run the recorded operations every this many commands, on the same "
                 "thread. Below 1: at once.");

// Vulkan allows no buffer copies inside a render pass, so an upload means ending the pass and
// starting it again. Gathering 256 draws can turn that many interruptions into one.
QOR_DEFINE_INT32(kestrane_upload_ahead, 256, kCategory,
                 "Upload the vertices and indices of up to this many queued draws with a draw's "
                 "own, so that their copies interrupt the render pass once. 0: each draw uploads "
                 "its own.");

QOR_DEFINE_BOOL(kestrane_present_one_pass, true, kCategory,
                "Take a front buffer of the window's size through the gamma ramp straight into "
                "the window's image. False: into a texture first, then a clear and a copy.");

QOR_DEFINE_BOOL(kestrane_upscale_late, false, kCategory,
                "Experimental: evaluate DLSS one frame late, first thing in the next frame. Only "
                "for a DLSS mode that upscales, without frame generation. Read at startup.");

// At 60 frames a second, a report comes every 10 seconds. This takes precedence over
// kestrane_record_thread.
QOR_DEFINE_BOOL(kestrane_gpu_passes, false, kCategory,
                "For measuring: log the GPU time of each kind of pass every 600 frames. The "
                "record thread is not started meanwhile. Read at startup.");

QOR_DEFINE_INT32(kestrane_draw_log, 0, kCategory,
                 "Log the primitive, indices and shaders of the first so many draws.");

// With blend, a pixel of alpha 0.4 is mixed into the picture but leaves depth alone, so things
// behind it can still be drawn later. Device::HasSampleRateShading tells whether a device has the
// feature that dither needs.
QOR_DEFINE_STRING(kestrane_alpha_to_coverage, "auto", kCategory,
                  "What becomes of alpha to coverage, since no host target has MSAA. blend: the "
                  "colour is blended by its alpha, and depth written where that is at least 0.5. "
                  "dither: the shader's 2x2 pattern, which needs the GPU's sample rate shading. "
                  "auto: blend on surfaces that the game draws with MSAA, dither on the others. "
                  "Read at startup.");

// For a shadow map of 1024 texels drawn at twice the size, an offset of 1/1024 would skip a host
// texel; it becomes 1/2048, the next one.
QOR_DEFINE_BOOL(kestrane_texel_offset_constants, true, kCategory,
                "For a game whose profile lists them: a filter's sample offsets follow the size "
                "that its texture has on the host, so that the samples of a larger shadow map "
                "stay neighbours. False keeps the game's offsets.");

// With false, going from a scale of 2 to 3 needs new translations of the shaders, and the
// pipelines stored for 2 do not serve.
QOR_DEFINE_BOOL(kestrane_scale_in_constants, true, kCategory,
                "Shaders read the render scale from each draw's constants, so that one "
                "translation and one pipeline cache serve every window size. False builds the "
                "scale into each translation. Read at startup.");

// A name such as 0123456789abcdef_wall.png works, as only the leading digits identify the texture.
// The DDS files of kestrane_texture_dump bear the same hash, but have to be converted to one of
// these formats first.
QOR_DEFINE_STRING(kestrane_texture_replacements, "", kCategory,
                  "A folder of images that replace the game's textures (D176): each named by the "
                  "hash kestrane_texture_log gives (16 hexadecimal digits, then anything), .png, "
                  ".jpg, .jpeg, .bmp or .tga, subfolders too; relative to the game's executable. "
                  "Empty: none");

QOR_DEFINE_BOOL(kestrane_texture_log, false, kCategory,
                "Log each texture the first time it loads: the hash of its base level that names "
                "a replacement image (D176), its format, size and levels");

// Textures of other formats are not written, though kestrane_texture_log still gives their hashes.
QOR_DEFINE_BOOL(kestrane_texture_dump, false, kCategory,
                "Write each 2D DXT1, DXT3, DXT5 or 8_8_8_8 texture's base level the first time it "
                "loads, as a DDS file named by its hash in texture_dump next to the executable "
                "(D176)");

// Device::ApplyPresentMode reads it at each present, so a change shows at once. Text that is none
// of these gives a warning and the default.
QOR_DEFINE_STRING(kestrane_present_mode, "", kCategory,
                  "How frames reach the screen: vsync (each shown once, never torn), mailbox (no "
                  "tearing and no waiting), immediate (tearing, or a variable refresh rate), or "
                  "empty for mailbox where there is one, else immediate.");

// Has no effect while frame generation forces V-Sync. Text other than mailbox or immediate keeps
// V-Sync, and a window that starts or stops covering its display is noticed within 30 presents.
QOR_DEFINE_STRING(kestrane_window_present_mode, "vsync", kCategory,
                  "With kestrane_present_mode vsync, the mode of a window that does not cover its "
                  "display: vsync (the default), mailbox or immediate.");

// False also turns off linking pipelines from parts, even with kestrane_pipeline_library on.
QOR_DEFINE_BOOL(kestrane_dynamic_rendering, true, kCategory,
                "Draw with Vulkan's dynamic rendering where the device has it. False: with render "
                "pass objects. Read at startup.");

// The list of allowed values matters, because WhyNoPipelineLibrary compares only with "off" and
// "auto" and treats other text as "on". Even "on" gives way when the GPU or driver lacks a needed
// feature.
QOR_DEFINE_STRING(kestrane_pipeline_library, "auto", kCategory,
                  "Link a new game pipeline from parts at once and compile the whole one behind "
                  "it: on, off, or auto (the default: on with an NVIDIA GPU). Needs dynamic "
                  "rendering and kestrane_resource_signature. Read at startup.")
    .allowed({"auto", "on", "off"});

// The general shader draws until the specialized one is compiled, so this adds compiling but no
// waiting.
QOR_DEFINE_BOOL(kestrane_specialize, true, kCategory,
                "Also compile pixel shaders specialized to each draw's texture signs, swizzles and "
                "flags, and draw with them once they are ready. Read at startup.");

QOR_DEFINE_BOOL(kestrane_binding_cache, true, kCategory,
                "Keep a binding for each set of textures and samplers that a pipeline is drawn "
                "with. False: set them for every draw. Read at startup.");

// Vulkan links pipeline parts only if their layouts are compatible, which one shared layout
// ensures; kestrane_pipeline_library therefore needs this on.
QOR_DEFINE_BOOL(kestrane_resource_signature, true, kCategory,
                "The game's pipelines share one layout. False: each gets its own from its "
                "shaders. Read at startup.");

}  // namespace kestrane::cvars
