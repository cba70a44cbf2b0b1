/*
 * Takes each frame through three steps in order: Prepare gives the library the frame's depth and
 * motion, Generate records the frame in between, and Presented moves on to the next id. The steps
 * share frame_id_, which ties a Generate to its Prepare, and flags that say whether the frame was
 * prepared and whether the history is unbroken. A step that fails costs only the generated frame,
 * as Generate then returns false.
 */
#include "kestrane/src/framegen/frame_generation.h"

#include "platform/paths.h"

namespace kestrane {

bool FrameGeneration::Load(gpu::Device& device) {
  return Load(device, platform::ExecutableFolder());
}

bool FrameGeneration::Load(gpu::Device& device, const platform::Path& folder) {
  device_ = &device;
  return library_.Load(device, folder);
}

void FrameGeneration::Prepare(gpu::Context& context, const Inputs& inputs, uint32_t display_width,
                              uint32_t display_height) {
  // Cleared first, so that each early return below leaves the frame unprepared and Generate skips
  // it.
  prepared_ = false;
  if (!library_.loaded() || !inputs.depth || !inputs.motion) return;
  bool reset = inputs.reset;
  // Either size can change alone: a new resolution scale may turn a 1920x1080 view into 2560x1440
  // on the same display.
  if (!library_.has_context() || library_.display_width() != display_width ||
      library_.display_height() != display_height ||
      library_.render_width() != inputs.depth->width() ||
      library_.render_height() != inputs.depth->height()) {
    if (!library_.CreateContext(display_width, display_height, inputs.depth->width(),
                                inputs.depth->height())) {
      return;
    }
    // Outlives this call: if RecordPrepare fails below, `reset` is lost, but this still makes the
    // next generation start a new history.
    last_generated_ = false;
    reset = true;
  }

  const FrameGenerationLibrary::Prepare prepare = {
      .frame_id = frame_id_,
      .depth = inputs.depth,
      .motion = inputs.motion,
      .jitter_x = inputs.jitter[0],
      .jitter_y = inputs.jitter[1],
      .frame_time_ms = FrameTimeDelta(last_prepare_, clock_()),
      .near_plane = inputs.near_plane,
      .far_plane = inputs.far_plane,
      .vertical_fov = inputs.vertical_fov};
  if (library_.RecordPrepare(context, prepare)) {
    prepared_ = true;
    prepare_reset_ = reset;
  }
}

bool FrameGeneration::Generate(gpu::Context& context, gpu::Texture* picture, gpu::Texture* hudless,
                               const gpu::Rect& rect) {
  // Taken and cleared together, so one Prepare serves one Generate at most.
  const bool prepared = std::exchange(prepared_, false);
  if (!picture || !library_.has_context() || !prepared ||
      picture->width() != library_.display_width() ||
      picture->height() != library_.display_height()) {
    last_generated_ = false;
    ++statistics_.skipped;
    return false;
  }
  if (!EnsureGenerated(*picture)) {
    last_generated_ = false;
    return false;
  }

  // A history that the last generation broke off starts again.
  const bool reset = prepare_reset_ || !last_generated_;
  // Recorded even on a reset, to give the next frame a history. After a reset, frame 1 records and
  // returns false; frame 2 finds last_generated_ set and is the first to be shown.
  last_generated_ = library_.RecordGenerate(context, {.frame_id = frame_id_,
                                                      .picture = picture,
                                                      .hudless = hudless,
                                                      .output = generated_.get(),
                                                      .rect = rect,
                                                      .reset = reset});
  // The first frame of a history is made between frames that do not follow each other.
  if (!last_generated_ || reset) {
    ++statistics_.skipped;
    return false;
  }
  ++statistics_.generated;
  return true;
}

void FrameGeneration::Presented() {
  // Advanced only here, so that both calls for a frame use the same id.
  ++frame_id_;
  prepared_ = false;
}

bool FrameGeneration::EnsureGenerated(const gpu::Texture& picture) {
  if (generated_ && generated_->width() == picture.width() &&
      generated_->height() == picture.height()) {
    return true;
  }
  // Dropped before anything can fail, so generated_view() is then null and not an image of the old
  // size.
  generated_ = nullptr;
  if (!device_) return false;
  generated_ = device_->CreateTexture({.name = "Kestrane generated frame",
                                       .format = gpu::Format::kRgba8Unorm,
                                       .width = picture.width(),
                                       .height = picture.height(),
                                       .usage = gpu::Usage::kStorage | gpu::Usage::kSampled});
  return static_cast<bool>(generated_);
}

}  // namespace kestrane
