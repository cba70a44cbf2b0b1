/*
 * Turns each draw call of the title's D3D library into a command for the draw path. The
 * constructor sets up the path and its targets, then starts the capture with the rig itself as the
 * recorder. From then on a draw made through d3d() arrives in RecordTrackedCall, which builds a
 * command and either runs it through Execute or hands it to on_draw. The register file and the
 * targets are shared by all commands, so state carries over from one to the next.
 */
#include "tests/support/draw/draw_rig.h"

#include <stdexcept>

#include "kestrane/src/capture/call_capture.h"
#include "kestrane/src/capture/write_list.h"
#include "qorlith-sdk/src/graphics/cached_options.h"
#include "src/rendering/game_profile.h"

namespace test {

using kestrane::renderer::kDepthSurface;

DrawRig::DrawRig(kestrane::Device& device, const Options& options) : device_(device) {
  qor::graphics::RefreshCvarCache();
  render_targets_.Initialize(device.render_device(), options.scale);
  resolved_.Initialize(device.render_device(), options.scale);
  if (!path_.Initialize(device, *registers_, memory(), resolved_, options.scale,
                        options.storage_base)) {
    throw std::runtime_error("no draw path");
  }
  // Only the first colour slot and the depth slot are filled; the others keep their empty default.
  for (const uint32_t slot : {0u, kDepthSurface}) {
    targets[slot] = render_targets_.Get(
        {.address = 1, .width = kSize, .height = kSize, .is_depth = slot == kDepthSurface},
        kestrane::TargetKind::kNormal);
  }
  Clear();

  // Has to come before the device is made below, so that the device's calls find a recorder in
  // place.
  kestrane::StartCapture(GameProfile(), &machine_->graphics(),
                         [this]() -> CallRecorder* { return this; });
  d3d_.emplace(machine_->context(), machine_->base());
  d3d_->SetTargets(d3d_->CreateRenderTarget({.width = kSize, .height = kSize, .edram_base = 0}),
                   d3d_->CreateDepthStencil({.width = kSize, .height = kSize, .edram_base = 8}));
}

void DrawRig::Execute(const kestrane::renderer::Command& command) {
  // The values must be in the register file, and the path told of the changes, before Draw.
  path_.NoteRegisterWrites(kestrane::ApplyRegisterWrites(command.writes, registers_->values));
  path_.Draw(command, targets, inputs);
  device_.record_queue().EndCommand();
}

void DrawRig::Execute(std::span<const kestrane::renderer::Command> commands) {
  for (size_t i = 0; i < commands.size(); ++i) {
    // Looks two commands ahead, with null past the end: of three commands, the first step passes
    // the second and third, the next passes the third and null, the last passes two nulls.
    kestrane::renderer::PrefetchCommands(i + 1 < commands.size() ? &commands[i + 1] : nullptr,
                                         i + 2 < commands.size() ? &commands[i + 2] : nullptr);
    Execute(commands[i]);
  }
}

void DrawRig::Clear() {
  // Copies the targets into the closure, so that a test may change the member before the queue
  // runs it.
  device_.record_queue().Run([targets = targets](kestrane::gpu::Context& context) {
    context.ClearColor(targets[0]->target_view, {});
    context.ClearDepthStencil(targets[kDepthSurface]->target_view, 1.0f, 0);
  });
}

void DrawRig::EndFrame() {
  device_.record_queue().Flush();
  device_.CountExecutedFrame();
  device_.FinishFrame();
  path_.EndFrame(/*view_continues=*/false);
}

void DrawRig::RecordTrackedCall(const kestrane::StateTracker::Call& call,
                                kestrane::StateTracker& tracker, PPCContext&, uint8_t*) {
  // Other calls return before the write list is taken, so it is taken once for each draw.
  if (!call.draw) return;
  kestrane::renderer::Command command;
  tracker.TakeWriteList(command.writes);
  command.vertex_program = tracker.current_programs()[0];
  command.pixel_program = tracker.current_programs()[1];
  if (on_draw) {
    // Nothing is drawn after the hook; it must call Execute itself if it wants the draw made.
    on_draw(command);
  } else {
    Execute(command);
  }
}

}  // namespace test
