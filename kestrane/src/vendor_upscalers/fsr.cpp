/*
 * Upscales a frame by recording one library dispatch into the renderer's command buffer. Load must
 * have succeeded first. Dispatch checks the inputs, makes the context when there is none or when
 * sizes or flags have changed, transitions the textures and then calls the library. The free
 * functions tell the renderer which render size and how many jitter phases suit a display size.
 */
#include "kestrane/src/vendor_upscalers/fsr.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/paths.h"
#include "qorlith-sdk/src/base/log.h"

namespace kestrane {
namespace {

// The ratio applies to each side, so 2.0 means a quarter of the display's pixels.
struct Quality {
  std::string_view name;
  float ratio;  // Of the display size to the render size.
};

// The quality number is the index, so the order matters. A list shorter than kFsrQualityCount
// would still compile and leave entries with a ratio of 0, by which FsrRenderSize would divide.
constexpr std::array<Quality, kFsrQualityCount> kQualities = {{
    {"native AA", 1.0f},
    {"quality", 1.5f},
    {"balanced", 1.7f},
    {"performance", 2.0f},
    {"ultra performance", 3.0f},
}};

// For colour and output this is also the list of accepted formats: Dispatch refuses one that is
// missing here.
constexpr SurfaceFormat kSurfaceFormats[] = {
    {gpu::Format::kRgba32Float, ffx::surface_format::kRgba32Float},
    {gpu::Format::kRgba16Float, ffx::surface_format::kRgba16Float},
    {gpu::Format::kRgb10A2Unorm, ffx::surface_format::kRgb10A2Unorm},
    {gpu::Format::kR11G11B10Float, ffx::surface_format::kR11G11B10Float},
    {gpu::Format::kRgba8Unorm, ffx::surface_format::kRgba8Unorm},
    {gpu::Format::kRgba8UnormSrgb, ffx::surface_format::kRgba8Srgb},
    {gpu::Format::kRg16Float, ffx::surface_format::kRg16Float},
    {gpu::Format::kR32Float, ffx::surface_format::kR32Float},
    {gpu::Format::kBgra8Unorm, ffx::surface_format::kBgra8Unorm},
    {gpu::Format::kBgra8UnormSrgb, ffx::surface_format::kBgra8Srgb},
};

// Every other colour is taken as sRGB-encoded.
bool IsFloatColor(gpu::Format format) {
  // The answer sets both the context's flags and the dispatch's sRGB flag, so the two agree on how
  // the colour is encoded.
  return format == gpu::Format::kRgba32Float || format == gpu::Format::kRgba16Float ||
         format == gpu::Format::kR11G11B10Float;
}

// An RGBA16 float colour with inverted depth gives 0x1 | 0x20 | 0x8 = 0x29; an RGBA8 colour with
// normal depth gives 0x100. Dispatch compares this value with the stored one to see whether the
// context still fits.
uint32_t ContextFlags(const Fsr::Inputs& inputs) {
  using namespace ffx::upscale_flag;
  uint32_t flags = IsFloatColor(inputs.color->format()) ? kHighDynamicRange | kAutomaticExposure
                                                        : kNonLinearColorSpace;
  if (inputs.inverted_depth) flags |= kInvertedDepth;
  return flags;
}

std::atomic<uint32_t> message_count{0};

void Message(uint32_t type, const char16_t* text) {
  LogLibraryMessage(message_count, "FSR 3.1", type, text);
}

}  // namespace

std::string_view FsrQualityName(uint32_t quality) {
  // A number past the end takes the last entry instead of reading outside the table; FsrRenderSize
  // does the same.
  return kQualities[std::min(quality, kFsrQualityCount - 1)].name;
}

FsrSize FsrRenderSize(uint32_t display_width, uint32_t display_height, uint32_t quality) {
  const float ratio = kQualities[std::min(quality, kFsrQualityCount - 1)].ratio;
  const auto side = [ratio](uint32_t display) {
    // The fraction is dropped: 1920x1080 at ratio 1.7 gives 1129x635. The lower bound of 1 keeps a
    // tiny or zero display side from giving an empty texture size.
    return std::max(1u, static_cast<uint32_t>(static_cast<float>(display) / ratio));
  };
  return {side(display_width), side(display_height)};
}

// The count grows with the number of display pixels per rendered pixel, taken from the widths
// alone: 1280 to 1920 is a ratio of 1.5, so 8 * 2.25 = 18 phases. A render width of 0 is treated
// as 1 to avoid dividing by zero, and the result is at least 1.
uint32_t FsrJitterPhaseCount(uint32_t render_width, uint32_t display_width) {
  constexpr float kBasePhases = 8;
  const float ratio =
      static_cast<float>(display_width) / static_cast<float>(std::max(render_width, 1u));
  return std::max(1u, static_cast<uint32_t>(kBasePhases * ratio * ratio));
}

uint32_t FsrSurfaceFormat(gpu::Format format) {
  return FindSurfaceFormat(kSurfaceFormats, format);
}

bool Fsr::Load(gpu::Device& device) {
  return Load(device, platform::ExecutableFolder());
}

bool Fsr::Load(gpu::Device& device, const platform::Path& folder) {
  // The upscaler never calls Configure; its message callback travels in the creation description
  // instead.
  return library_.Load(device, /*needs_configure=*/false, folder);
}

bool Fsr::CreateContext(uint32_t render_width, uint32_t render_height, uint32_t display_width,
                        uint32_t display_height, uint32_t flags) {
  ffx::UpscaleCreateDesc desc = {.header = {ffx::description::kUpscaleCreate, nullptr},
                                 .flags = flags,
                                 .max_render_size = {render_width, render_height},
                                 .max_upscale_size = {display_width, display_height},
                                 .message = Message};
  // A failure leaves the old sizes and flags in place but no context, so the next Dispatch tries
  // again through its has_context() test.
  if (!library_.CreateContext(desc.header)) return false;
  render_width_ = render_width;
  render_height_ = render_height;
  display_width_ = display_width;
  display_height_ = display_height;
  flags_ = flags;
  // 0 means no earlier dispatch, so the first frame is told 16.7 ms and not the time since the
  // previous context was last used.
  last_dispatch_ = 0;

  if (!std::exchange(version_logged_, true)) {
    QOR_LOG_INFO("[kestrane] FSR 3.1: AMD's {} upscaler, {}x{} to {}x{}{}{}",
                 library_.VersionName(), render_width, render_height, display_width, display_height,
                 flags & ffx::upscale_flag::kHighDynamicRange ? ", HDR" : ", LDR",
                 flags & ffx::upscale_flag::kInvertedDepth ? ", inverted depth" : "");
  }
  return true;
}

bool Fsr::Dispatch(gpu::Context& context, const Inputs& inputs) {
  if (!library_.loaded() || !inputs.color || !inputs.depth || !inputs.motion || !inputs.output) {
    return false;
  }
  const uint32_t color_format = FsrSurfaceFormat(inputs.color->format());
  const uint32_t output_format = FsrSurfaceFormat(inputs.output->format());
  // Checked before the context is compared, so an unsupported format does not cost a working
  // context.
  if (!color_format || !output_format) {
    QOR_LOG_ERROR("[kestrane] FSR 3.1: a format it does not take (color {}, output {})",
                  static_cast<int>(inputs.color->format()),
                  static_cast<int>(inputs.output->format()));
    return false;
  }

  const uint32_t flags = ContextFlags(inputs);
  bool reset = inputs.reset;
  // The sizes must match exactly: a colour going from 1280x720 to 1279x720 makes a new context,
  // and releasing the old one waits for the GPU to go idle. Changing the render size often is
  // therefore costly.
  if (!library_.has_context() || inputs.color->width() != render_width_ ||
      inputs.color->height() != render_height_ || inputs.output->width() != display_width_ ||
      inputs.output->height() != display_height_ || flags != flags_) {
    if (!CreateContext(inputs.color->width(), inputs.color->height(), inputs.output->width(),
                       inputs.output->height(), flags)) {
      return false;
    }
    // A new context has no earlier frames to build on, so the history is reset even if the caller
    // did not ask.
    reset = true;
  }

  // These states must match the ones declared in the records below: inputs readable, output
  // writable as storage.
  context.Transition(*inputs.color, gpu::ResourceState::kRead);
  context.Transition(*inputs.depth, gpu::ResourceState::kRead);
  context.Transition(*inputs.motion, gpu::ResourceState::kRead);
  context.Transition(*inputs.output, gpu::ResourceState::kStorage);
  void* const commands = context.NativeCommandBuffer();
  if (!commands) return false;

  const auto read = [](const gpu::Texture& texture) {
    return FsrResource(texture, FsrSurfaceFormat(texture.format()), ffx::kUsageReadOnly,
                       ffx::kStateComputeRead);
  };
  // The exposure, reactive and transparency records are not named, so they are all zero and count
  // as not given. FrameTimeDelta also moves last_dispatch_ forward here, so after a return further
  // up the next frame's time covers the skipped one too.
  const ffx::UpscaleDispatchDesc desc = {
      .header = {ffx::description::kUpscaleDispatch, nullptr},
      .command_list = commands,
      .color = read(*inputs.color),
      .depth = read(*inputs.depth),
      .motion_vectors = read(*inputs.motion),
      .output = FsrResource(*inputs.output, output_format, ffx::kUsageUnorderedAccess,
                            ffx::kStateUnorderedAccess),
      .jitter_offset = {inputs.jitter_x, inputs.jitter_y},
      .motion_vector_scale = {1.0f, 1.0f},
      .render_size = {inputs.color->width(), inputs.color->height()},
      .upscale_size = {inputs.output->width(), inputs.output->height()},
      .enable_sharpening = false,
      .sharpness = 0,
      .frame_time_delta = FrameTimeDelta(last_dispatch_, clock_()),
      .pre_exposure = 1.0f,
      .reset = reset,
      .camera_near = inputs.near_plane,
      .camera_far = inputs.far_plane,
      .camera_fov_vertical = inputs.vertical_fov,
      .view_space_to_meters = 1.0f,
      .flags = IsFloatColor(inputs.color->format()) ? 0 : ffx::kDispatchNonLinearSrgb};
  const ffx::ReturnCode code = library_.Dispatch(desc.header);
  // The context is kept after a failure, so the next frame uses it again unless its sizes or flags
  // differ.
  if (code != ffx::kOk) {
    QOR_LOG_ERROR("[kestrane] FSR 3.1: the upscale failed (FidelityFX error {})", code);
    return false;
  }
  return true;
}

}  // namespace kestrane
