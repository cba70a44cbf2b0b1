/*
 * Turns a frame's textures and camera into the library's descriptions and records its two passes
 * into the renderer's command buffer. CreateContext must have succeeded first. RecordPrepare hands
 * over depth and motion, RecordGenerate configures and dispatches the generation, and both name
 * their frame by frame_id. The message count and the failure flags are shared by the whole
 * process, so they do not start afresh with a new object or context.
 */
#include "kestrane/src/vendor_upscalers/frame_generation_library.h"

#include <utility>

#include "platform/paths.h"
#include "qorlith-sdk/src/base/log.h"

namespace kestrane {
namespace {

constexpr uint32_t kDebugLevel = 2;

constexpr SurfaceFormat kSurfaceFormats[] = {
    {gpu::Format::kRgba8Unorm, ffx::surface_format::kRgba8Unorm},
    {gpu::Format::kRg16Float, ffx::surface_format::kRg16Float},
    {gpu::Format::kR32Float, ffx::surface_format::kR32Float},
    {gpu::Format::kBgra8Unorm, ffx::surface_format::kBgra8Unorm},
};

// Message receives no user pointer from the library, so its counter has to live outside any
// object.
std::atomic<uint32_t> message_count{0};
std::atomic<bool> prepare_failure_logged{false};
std::atomic<bool> dispatch_failure_logged{false};

void Message(uint32_t type, const char16_t* text) {
  LogLibraryMessage(message_count, "frame generation", type, text);
}

ffx::Resource ReadOnly(const gpu::Texture& texture) {
  return FsrResource(texture, FrameGenerationSurfaceFormat(texture.format()), ffx::kUsageReadOnly,
                     ffx::kStateComputeRead);
}

ffx::Rectangle ToRectangle(const gpu::Rect& rect) {
  return {rect.x, rect.y, rect.width, rect.height};
}

}  // namespace

uint32_t FrameGenerationSurfaceFormat(gpu::Format format) {
  return FindSurfaceFormat(kSurfaceFormats, format);
}

bool FrameGenerationLibrary::Load(gpu::Device& device) {
  return Load(device, platform::ExecutableFolder());
}

bool FrameGenerationLibrary::Load(gpu::Device& device, const platform::Path& folder) {
  // Configure is called both after making a context and for each generated frame, so a library
  // without ffxConfigure is refused at load.
  return library_.Load(device, /*needs_configure=*/true, folder);
}

bool FrameGenerationLibrary::CreateContext(uint32_t display_width, uint32_t display_height,
                                           uint32_t render_width, uint32_t render_height) {
  ffx::FrameGenerationCreateDesc desc = {
      .header = {ffx::description::kFrameGenerationCreate, nullptr},
      .flags = 0,
      .display_size = {display_width, display_height},
      .max_render_size = {render_width, render_height},
      .back_buffer_format = ffx::surface_format::kRgba8Unorm};
  // The sizes are stored only after success. After a failure they still describe the released
  // context, so has_context() must be asked before they are relied on.
  if (!library_.CreateContext(desc.header)) return false;
  display_width_ = display_width;
  display_height_ = display_height;
  render_width_ = render_width;
  render_height_ = render_height;

  const ffx::GlobalDebugDesc debug = {.header = {ffx::description::kGlobalDebug, nullptr},
                                      .message = Message,
                                      .debug_level = kDebugLevel};
  // The debug description is configured on a context, so it has to follow creation and be sent
  // again for each new context. Its result does not decide whether creation succeeded.
  library_.Configure(debug.header);

  // exchange returns the old value, so the version is logged for the first context only and not
  // again whenever a size change makes another.
  if (!std::exchange(version_logged_, true)) {
    QOR_LOG_INFO("[kestrane] frame generation: AMD's {}, from a {}x{} view into a {}x{} picture",
                 library_.VersionName(), render_width, render_height, display_width,
                 display_height);
  }
  return true;
}

bool FrameGenerationLibrary::RecordPrepare(gpu::Context& context, const Prepare& prepare) {
  if (!library_.has_context() || !prepare.depth || !prepare.motion) return false;
  // ReadOnly declares both textures as readable by compute, so these transitions must come before
  // the library's commands.
  context.Transition(*prepare.depth, gpu::ResourceState::kRead);
  context.Transition(*prepare.motion, gpu::ResourceState::kRead);
  void* const commands = context.NativeCommandBuffer();
  if (!commands) return false;

  // The render size comes from the depth texture itself, not from the size stored at creation. A
  // motion scale of 1 passes the vectors on unchanged, as they are already in pixels.
  const ffx::FrameGenerationPrepareDesc desc = {
      .header = {ffx::description::kFrameGenerationPrepare, nullptr},
      .frame_id = prepare.frame_id,
      .flags = 0,
      .command_list = commands,
      .render_size = {prepare.depth->width(), prepare.depth->height()},
      .jitter_offset = {prepare.jitter_x, prepare.jitter_y},
      .motion_vector_scale = {1.0f, 1.0f},
      .frame_time_delta = prepare.frame_time_ms,
      .camera_near = prepare.near_plane,
      .camera_far = prepare.far_plane,
      .camera_fov_vertical = prepare.vertical_fov,
      .view_space_to_meters = 1.0f,
      .depth = ReadOnly(*prepare.depth),
      .motion_vectors = ReadOnly(*prepare.motion)};
  const ffx::ReturnCode code = library_.Dispatch(desc.header);
  if (code == ffx::kOk) return true;
  // This pass is meant to run for each frame, so a lasting failure would flood the log. Only the
  // caller that changes the flag from false writes the line; later failures just return false.
  if (!prepare_failure_logged.exchange(true)) {
    QOR_LOG_ERROR("[kestrane] frame generation: the prepare pass failed (FidelityFX error {})",
                  code);
  }
  return false;
}

bool FrameGenerationLibrary::RecordGenerate(gpu::Context& context, const Generate& generate) {
  if (!library_.has_context() || !generate.picture || !generate.output) return false;
  // Frame id, rectangle and HUD-less picture belong to one frame, so the configuration is sent
  // again for each generation, ahead of its dispatch. The id and rectangle are repeated in the
  // dispatch below and must stay equal. Without a HUD-less picture an all-zero record is sent.
  const ffx::FrameGenerationConfigureDesc configure = {
      .header = {ffx::description::kFrameGenerationConfigure, nullptr},
      .generation_enabled = true,
      .allow_async_work = false,
      .hudless_color = generate.hudless ? ReadOnly(*generate.hudless) : ffx::Resource{},
      .flags = ffx::kFrameGenerationNoSwapChainNotify,
      .only_present_generated = false,
      .generation_rect = ToRectangle(generate.rect),
      .frame_id = generate.frame_id};
  library_.Configure(configure.header);

  context.Transition(*generate.picture, gpu::ResourceState::kRead);
  if (generate.hudless) context.Transition(*generate.hudless, gpu::ResourceState::kRead);
  // The output is written as a storage image, which matches the unordered access state declared in
  // its record below.
  context.Transition(*generate.output, gpu::ResourceState::kStorage);
  void* const commands = context.NativeCommandBuffer();
  if (!commands) return false;

  // One frame is asked for, so only outputs[0] is filled and the other three entries stay zero.
  // Raising generated_frames would need as many output records.
  const ffx::FrameGenerationDispatchDesc desc = {
      .header = {ffx::description::kFrameGenerationDispatch, nullptr},
      .command_list = commands,
      .present_color = ReadOnly(*generate.picture),
      .outputs = {FsrResource(*generate.output,
                              FrameGenerationSurfaceFormat(generate.output->format()),
                              ffx::kUsageUnorderedAccess, ffx::kStateUnorderedAccess)},
      .generated_frames = 1,
      .reset = generate.reset,
      .back_buffer_transfer_function = 0,
      .luminance_range = {0.0f, 1.0f},
      .generation_rect = ToRectangle(generate.rect),
      .frame_id = generate.frame_id};
  const ffx::ReturnCode code = library_.Dispatch(desc.header);
  if (code == ffx::kOk) return true;
  // This flag is separate from the prepare pass's, so a failure there does not hide the first one
  // here.
  if (!dispatch_failure_logged.exchange(true)) {
    QOR_LOG_ERROR("[kestrane] frame generation: the dispatch failed (FidelityFX error {})", code);
  }
  return false;
}

}  // namespace kestrane
