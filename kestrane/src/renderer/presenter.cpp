#include "kestrane/src/renderer/presenter.h"

#include <algorithm>
#include <utility>

#include "kestrane/src/renderer/rectangles.h"

namespace kestrane::renderer {
namespace {

using Clock = std::chrono::steady_clock;

// The clock is read only at one command in this many.
constexpr uint32_t kTimeoutCheckInterval = 16;
constexpr uint32_t kLateFramesBeforeDrain = 16;

}  // namespace

void Presenter::ExecutePresent(const Command& command) {
  if (core_.pass_timer.enabled()) {
    const auto previous = std::exchange(last_command_, Clock::now());
    command_interval_ms_ = previous ? Timing::MillisecondsSince(*previous) : 0;
  }
  if (core_.queue().threaded() && !core_.settings.frame_generation && command.swap_number == 0 &&
      pending_.empty() && core_.device->WindowMatchesSwapChain()) {
    PresentRecorded(command);
  } else {
    PresentDirectly(command);
  }
  core_.ForgetBoundState();
}

void Presenter::PresentRecorded(const Command& command) {
  core_.device->CountExecutedFrame();
  core_.queue().Run([this, picture = FindFrontBuffer(core_.resolved_textures, command)](
                        gpu::Context&) { ShowFrontBuffer(picture); });
  core_.queue().SubmitNow();
  NoteGpuWait(core_.device->WaitExecutedFramesInFlight());
}

void Presenter::PresentDirectly(const Command& command) {
  Device& device = *core_.device;
  const RecordQueue::DirectSection direct(core_.queue());
  const bool waits_for_swap = command.swap_number != 0;
  if (waits_for_swap) ShowSwappedFrames(/*make_room=*/true, /*time_out=*/true);

  const FrontBuffer picture = FindFrontBuffer(core_.resolved_textures, command);
  if (!device.ResizeToWindow()) {
    DropGenerationFrame();
    EndTimedFrame();
    device.CountExecutedFrame();
    NoteGpuWait(device.FinishFrame());
    BeginTimedFrame();
    EvaluateLateUpscale(Path::kDirect);
    return;
  }

  gpu::Ref<gpu::Texture>& image = frame_images_[pending_.next_image()];
  if (core_.settings.frame_generation && !waits_for_swap && EnsureFrameImage(device, game_frame_)) {
    PresentWithGeneratedFrame(picture);
    return;
  }
  DropGenerationFrame();
  if (waits_for_swap && EnsureFrameImage(device, image)) {
    DrawFrame(picture, image->TargetView());
    pending_.Add(command.swap_number, Clock::now());
    ShowSwappedFrames(/*make_room=*/false, /*time_out=*/true);
  } else {
    DrawFrame(picture, device.swap_chain()->BackBuffer());
    PresentFrame(Path::kDirect, /*show=*/true);
  }
}

// A frame shown without frame generation leaves the next one nothing to match or generate from.
void Presenter::DropGenerationFrame() {
  if (!core_.settings.frame_generation) return;
  core_.frame_generation_inputs.reset();
  core_.hudless_captured = false;
  core_.overlay_motion.ClearFrame();
}

void Presenter::PollPendingFrames() {
  ShowSwappedFrames(/*make_room=*/false, ++pending_checks_ % kTimeoutCheckInterval == 0);
}

void Presenter::OnRendererIdle() {
  const BusyTimer timer(core_);
  ShowSwappedFrames(/*make_room=*/false, /*time_out=*/true);
}

void Presenter::ShowSwappedFrames(bool make_room, bool time_out) {
  const auto due =
      pending_.TakeDue(make_room, time_out ? std::optional(Clock::now()) : std::nullopt);
  if (!due) return;

  const RecordQueue::DirectSection direct(core_.queue());
  BlitToBackBuffer(*frame_images_[*due]->SampledView());
  PresentFrame(Path::kDirect, /*show=*/true);
  core_.ForgetBoundState();
}

// The generated frame goes first, each of the two with the dialogs over it.
void Presenter::PresentWithGeneratedFrame(const FrontBuffer& picture) {
  PrepareGeneratedFrame();
  core_.pass_timer.Switch({.kind = PassKind::kPresent});
  const gpu::Rect placed = DrawFrontBuffer(core_, picture, *game_frame_->TargetView());
  // The capture belongs to this frame alone, whether or not it is drawn.
  const bool captured = std::exchange(core_.hudless_captured, false);
  const bool hudless = captured && picture.view && core_.hudless_scene &&
                       EnsureFrameImage(*core_.device, hudless_frame_);
  if (hudless) {
    DrawFrontBuffer(core_,
                    {gpu::Ref(core_.hudless_scene->SampledView()), picture.format, picture.swizzle},
                    *hudless_frame_->TargetView());
  }
  pacing_.NoteGameFrame(Clock::now());

  FrameGeneration& generation = core_.frame_generation;
  if (generation.Generate(core_.device->context(), game_frame_.get(),
                          hudless ? hudless_frame_.get() : nullptr, placed)) {
    ShowFrameImage(*generation.generated_view());
  }
  ShowFrameImage(*game_frame_->SampledView());
  generation.Presented();
}

// A frame that the upscaler gave no view has nothing to match the next one's 2D layer against.
void Presenter::PrepareGeneratedFrame() {
  const std::optional<FrameGeneration::Inputs> inputs =
      std::exchange(core_.frame_generation_inputs, std::nullopt);
  if (!inputs) {
    core_.overlay_motion.ClearFrame();
    return;
  }
  gpu::Context& context = core_.device->context();
  if (core_.profile.overlay_motion) {
    const auto [width, height] = core_.settings.output;
    core_.overlay_motion.Draw(core_.device->render_device(), context, inputs->motion, inputs->depth,
                              width, height, fixup_);
    core_.ForgetBoundState();
  }
  const gpu::SwapChain& swap_chain = *core_.device->swap_chain();
  core_.frame_generation.Prepare(context, *inputs, swap_chain.width(), swap_chain.height());
}

void Presenter::ShowFrameImage(gpu::TextureView& image) {
  gpu::TextureView* back_buffer = core_.device->swap_chain()->BackBuffer();
  BlitToBackBuffer(image);
  if (back_buffer) core_.overlay.Present(core_.device->context(), *back_buffer, core_.window);
  PresentFrame(Path::kDirect, /*show=*/true);
}

void Presenter::BlitToBackBuffer(gpu::TextureView& image) {
  gpu::TextureView* back_buffer = core_.device->swap_chain()->BackBuffer();
  if (!back_buffer) return;
  const gpu::Rect source = WholeRect(image.width(), image.height());
  const gpu::Rect target = WholeRect(back_buffer->width(), back_buffer->height());
  core_.Blit(&image, source == target ? Blitter::Kind::kColor : Blitter::Kind::kScaled, source,
             back_buffer, target);
}

// The profile sees the 2D layer's draws by the hash of their vertex shaders.
OverlayMotion::Callback Presenter::ProfileFixup(const Profile& profile) {
  if (!profile.fixup) return {};
  return [fixup = profile.fixup, views = std::vector<OverlayDrawView>()](
             std::span<OverlayMotion::CallbackRecord> records) mutable {
    views.clear();
    for (const OverlayMotion::CallbackRecord& record : records) {
      views.push_back({.key = record.tag,
                       .vertex_count = record.count,
                       .current = record.current,
                       .previous = record.previous,
                       .matched = record.matched});
    }
    fixup(views);
  };
}

void Presenter::ShowFrontBuffer(const FrontBuffer& picture) {
  const bool show = !DisplayQueueTooDeep();
  if (show) {
    DrawFrame(picture, core_.device->swap_chain()->BackBuffer());
  } else {
    ++frames_not_shown_;
  }
  PresentFrame(Path::kRecorded, show);
}

// A GPU that has time to spare, yet never finishes a frame before the next is presented, is waiting
// for the display.
bool Presenter::DisplayQueueTooDeep() {
  const Device& device = *core_.device;
  if (!drain_active_ || !device.PresentsWithVsync()) return false;
  const bool late = device.frame_fence().CompletedValue() < device.frames_signalled();
  late_frames_in_a_row_ = late ? late_frames_in_a_row_ + 1 : 0;
  if (late_frames_in_a_row_ < kLateFramesBeforeDrain) return false;
  late_frames_in_a_row_ = 0;
  return pacing_.GpuHasTimeToSpare();
}

void Presenter::DrawFrame(const FrontBuffer& picture, gpu::TextureView* target) {
  if (!target) return;
  core_.pass_timer.Switch({.kind = PassKind::kPresent});
  DrawFrontBuffer(core_, picture, *target);
  core_.overlay.Present(core_.device->context(), *target, core_.window);
}

// On the recorded path the renderer thread has counted the frame, and does the waiting.
void Presenter::PresentFrame(Path path, bool show) {
  const bool direct = path == Path::kDirect;
  EndTimedFrame();
  if (direct) core_.device->CountExecutedFrame();
  const double waited = core_.device->Present(/*wait=*/direct, show);
  if (direct) NoteGpuWait(waited);
  pacing_.NotePresent(Clock::now(), measuring_);
  BeginTimedFrame();
  EvaluateLateUpscale(path);
}

// A late DLSS evaluation of the frame just shown runs while the game prepares the next. The draw
// path belongs to the renderer thread, which forgets what it had bound once it has handed a
// recorded present over.
void Presenter::EvaluateLateUpscale(Path path) {
  if (!core_.settings.upscale_late) return;
  const RecordQueue::DirectSection direct(core_.queue());
  const PassTimer::Scope pass(core_.pass_timer, {.kind = PassKind::kUpscaler});
  if (core_.upscaler.EvaluateLate(core_.device->context()) && path == Path::kDirect) {
    core_.ForgetBoundState();
  }
}

void Presenter::NoteGpuWait(double milliseconds) {
  pacing_.NoteGpuWait(milliseconds);
  last_gpu_wait_ms_ = milliseconds;
}

void Presenter::BeginTimedFrame() {
  if (const auto gpu_ms = core_.frame_timer.Begin(core_.device->context())) {
    pacing_.NoteGpuTime(*gpu_ms);
  }
  core_.pass_timer.EndFrame();
}

void Presenter::EndTimedFrame() {
  if (core_.pass_timer.enabled()) {
    const uint64_t ticks = core_.busy_ticks - std::exchange(timed_busy_ticks_, core_.busy_ticks);
    const double cpu_ms = core_.clock.Milliseconds(ticks) - last_gpu_wait_ms_;
    core_.pass_timer.CloseFrame(std::max(cpu_ms, 0.0), command_interval_ms_);
  }
  core_.frame_timer.End(core_.device->context());
}

}  // namespace kestrane::renderer
