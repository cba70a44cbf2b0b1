/*
 * Takes commands one at a time, applies the register writes each carries, and hands it to the
 * stage for its kind. The stages share one Core, and several hold references to others, such as
 * the main view that the resolver and the draw stage both use. Execute wraps Dispatch: it times
 * the work for the busy count and then marks the command's end in the record queue.
 */
#include "kestrane/src/renderer/executor.h"

#include <utility>

#include "kestrane/src/capture/write_list.h"

namespace kestrane::renderer {

// Members are built in the header's order, whatever the order written here, so a stage must be
// declared after those it is handed.
Executor::Executor(Core& core, CommandRing& ring, const std::atomic<bool>& measuring,
                   platform::Path cache_folder)
    : core_(core),
      edram_(core),
      main_view_(core, edram_),
      resolver_(core, edram_, main_view_),
      read_back_(core),
      look_ahead_(core, ring),
      draws_(core, edram_, main_view_, look_ahead_, std::move(cache_folder)),
      presenter_(core, measuring),
      frame_end_(core, ring, look_ahead_, presenter_, main_view_) {}

// The stages are destroyed after this body, so recorded work can still use them during the flush.
// The draw path goes last, once the GPU is idle.
Executor::~Executor() {
  core_.queue().Flush();
  core_.queue().SetThreaded(false);
  core_.device->context().WaitIdle();
  core_.draw_path.reset();
}

void Executor::Execute(const Command& command) {
  if (command.kind == CommandKind::kFrameEnd) {
    Dispatch(command);  // It reads the busy time, and is no part of it.
  } else {
    // Scoped to this block, so EndCommand below is not counted.
    const BusyTimer timer(core_);
    Dispatch(command);
  }
  core_.queue().EndCommand();
}

void Executor::Dispatch(const Command& command) {
  presenter_.BeforeCommand();
  look_ahead_.CloseWindowIfPassed();
  // Comes before the switch, so that stages see the registers as of this command. Kinds that the
  // switch ignores still have their writes applied.
  const RegisterGroups written = ApplyRegisterWrites(command.writes, core_.registers.values);
  if (core_.draw_path) core_.draw_path->NoteRegisterWrites(written);
  // The game's view begins anew here: the upscaler keeps no history across it.
  if (command.view_mark && core_.settings.upscaler_on) core_.upscaler.RequestReset();

  switch (command.kind) {
    case CommandKind::kDraw:
      return draws_.ExecuteDraw(command);
    case CommandKind::kClear:
      return edram_.ExecuteClear(command);
    case CommandKind::kResolve:
      return resolver_.ExecuteResolve(command);
    case CommandKind::kBeginTiling:
      return edram_.ExecuteBeginTiling(command);
    case CommandKind::kEndTiling:
      return resolver_.ExecuteEndTiling(command);
    case CommandKind::kQuery:
      return ExecuteQuery(command);
    case CommandKind::kPresent:
      // A widening that a view flag switched on lasts no longer than the present.
      draws_.SetWiden(false);
      main_view_.FrameBoundary();
      return presenter_.ExecutePresent(command);
    case CommandKind::kFrameEnd:
      return frame_end_.ExecuteFrameEnd(command);
    case CommandKind::kBeginView:
      return main_view_.OnBeginView(command);
    case CommandKind::kEndView:
      return main_view_.OnEndView();
    case CommandKind::kViewFlag:
      return draws_.SetWiden(command.flag != 0);
    case CommandKind::kReadBack:
      return read_back_.Execute(command);
    default:
      return;
  }
}

void Executor::ExecuteQuery(const Command& command) {
  const RecordQueue::DirectSection direct(core_.queue());
  gpu::Context& context = core_.device->context();
  if (command.call_flags & query_flags::kBegin) {
    // Of the targets that the coming draws use.
    const TargetScales& scales = core_.settings.scales;
    const Scale scale = edram_.output_reduced() ? scales.reduced : scales.normal;
    // The factor is one of area: a scale of 2 by 2 gives 4.
    core_.queries.Begin(context, double{scale.x} * scale.y);
  } else if (command.call_flags & query_flags::kEnd) {
    core_.queries.End(context, command.value);
  }
}

}  // namespace kestrane::renderer
