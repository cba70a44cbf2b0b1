/*
 * Feeds the trace, the observer and the recorder from the begin and end of each hooked call.
 * StartCapture picks the consumers and, for the observer or the recorder, builds the StateTracker
 * they share; OnCallBegin and OnCallEnd tell it of tracked calls and pass on what it returns. The
 * state of each thread judges nesting and carries a call from its begin to its end, while
 * `capture` is common to the threads. With the recorder alone, a state setter can take a shorter,
 * lean path that skips RecordCall.
 */
#include "kestrane/src/capture/call_capture.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <utility>

#include "kestrane/src/capture/call_recorder.h"
#include "kestrane/src/capture/observer.h"
#include "kestrane/src/capture/state_tracker.h"
#include "kestrane/src/capture/trace.h"
#include "platform/threads.h"
#include "qorlith-sdk/src/base/flags.h"

QOR_DEFINE_BOOL(kestrane_lean_setters, true, "Kestrane",
                "With the renderer alone, a state setter's packets are read only if it wrote some. "
                "false = every setter goes through the state tracker's full path");

namespace kestrane {

bool hooks_active = false;

namespace {

struct ThreadCallState {
  int32_t depth = 0;     // Hooked calls that are open.
  bool tracked = false;  // Of the outermost one, and so of all inside it.
  // The outermost call is a state setter that nobody has been told of.
  bool lean_pending = false;
  uint32_t lean_device = 0;
  uint32_t lean_write_position = 0;
};

struct Capture {
  std::unique_ptr<StateTracker> tracker;
  CallRecorder* recorder = nullptr;
  bool trace_on = false;
  bool observer_on = false;
  bool lean_active = false;
  std::atomic<uint32_t> present_thread = 0;  // 0 until the first Present.
  std::atomic<uint32_t> frame_counter = 0;
};

constinit thread_local ThreadCallState thread_state;
constinit Capture capture;

bool OnOtherThanPresentThread() {
  // Before the first Present the id is 0 and this is false. Relaxed order is enough, as no other
  // data is read on the strength of the id.
  const uint32_t thread = capture.present_thread.load(std::memory_order_relaxed);
  return thread != 0 && thread != platform::CurrentThreadId();
}

bool OnPresentThread() {
  return capture.present_thread.load(std::memory_order_relaxed) == platform::CurrentThreadId();
}

// Shows the consumers the EndVertices call that the game makes where no override can see it.
void HandOverInlineDraw(PPCContext& context, uint8_t* base) {
  const StateTracker::Call* call = capture.tracker->TakeCommittedInlineDraw(base);
  if (!call) return;
  // The consumers get the context as if EndVertices were being called, with the device in r3. The
  // game's own value must be back before the body of its pending call runs.
  const uint64_t saved_r3 = std::exchange(context.r3.u64, call->device);
  if (capture.trace_on) {
    trace::CallBegin(CallId::kEndVertices, context, base, /*nested=*/false, /*other_thread=*/false);
    trace::CallEnd(CallId::kEndVertices, context, base);
  }
  if (capture.observer_on) observer::CaptureDraw(*call, *capture.tracker);
  if (capture.recorder) {
    capture.recorder->RecordCall(CallId::kEndVertices, context, base, /*nested=*/false);
    capture.recorder->RecordTrackedCall(*call, *capture.tracker, context, base);
  }
  context.r3.u64 = saved_r3;
}

void Deliver(const StateTracker::Call* call, PPCContext& context, uint8_t* base) {
  if (!call) return;
  if (capture.observer_on) observer::CaptureDraw(*call, *capture.tracker);
  if (capture.recorder) capture.recorder->RecordTrackedCall(*call, *capture.tracker, context, base);
}

void EndFrame() {
  capture.present_thread.store(platform::CurrentThreadId(), std::memory_order_relaxed);
  const uint32_t frame = ++capture.frame_counter;
  if (capture.trace_on) trace::OnFrameEnd(frame);
  if (capture.observer_on) observer::OnFrameEnd(frame);
  if (capture.recorder) capture.recorder->RecordFrameEnd(frame);
}

}  // namespace

void StartCapture(const Profile& profile, qor::system::IGraphicsSystem* graphics,
                  const RendererStart& start_renderer) {
  capture.trace_on = trace::Initialize(profile);
  capture.observer_on = observer::Initialize(profile, graphics);
  capture.recorder = start_renderer ? start_renderer() : nullptr;
  capture.present_thread = 0;
  capture.frame_counter = 0;

  const bool renderer_on = capture.recorder != nullptr;
  const bool diagnostics_on = capture.trace_on || capture.observer_on;
  capture.tracker.reset();
  // A trace alone needs no tracker, and no call is then tracked.
  if (renderer_on || capture.observer_on) {
    capture.tracker = std::make_unique<StateTracker>(
        profile, StateTracker::Consumers{.observer = capture.observer_on, .renderer = renderer_on});
  }
  // The lean path hides setters from the trace and the observer, so either of them rules it out.
  // It also uses the tracker unchecked, which exists whenever the renderer is on.
  capture.lean_active = renderer_on && !diagnostics_on && QOR_FLAG(kestrane_lean_setters);
  // Comes last, once all that the hooks use is in place.
  hooks_active = renderer_on || diagnostics_on;
}

void StopCapture() {
  // Comes first, so that later calls go straight to their bodies.
  hooks_active = false;
  capture.recorder = nullptr;
  if (std::exchange(capture.trace_on, false)) trace::Shutdown();
  if (std::exchange(capture.observer_on, false)) observer::Shutdown();
}

CallRecorder* ActiveRecorder() {
  return capture.recorder;
}

void OnCallBegin(CallId id, PPCContext& context, uint8_t* base) {
  ThreadCallState& state = thread_state;
  const CallInfo& info = InfoOf(id);
  const bool nested = state.depth++ > 0;

  if (!nested) {
    state.tracked = info.Tracked() && capture.tracker;
    // Must come before the tracker and the consumers hear of the new call, since the draw was made
    // ahead of it.
    if (state.tracked) HandOverInlineDraw(context, base);
    if (capture.lean_active && info.Has(kCallSetsState)) {
      state.lean_pending = true;
      state.lean_device = context.r3.u32;
      state.lean_write_position = capture.tracker->BeginSetter(state.lean_device, base);
      return;
    }
  } else if (std::exchange(state.lean_pending, false)) {
    // A hooked call inside a lean setter closes the setter's lean part before it is itself
    // reported. With `lean_pending` cleared, the setter's own end takes the full path.
    capture.tracker->EndSetter(state.lean_device, state.lean_write_position);
  }

  if (capture.trace_on) trace::CallBegin(id, context, base, nested, OnOtherThanPresentThread());
  if (id == CallId::kTextureLock && !nested && capture.recorder && OnPresentThread()) {
    capture.recorder->RecordReadBack(context, base);
  }
  if (state.tracked) {
    capture.tracker->BeginCall(id, context.r3.u32, base, nested);
    if (capture.recorder) capture.recorder->RecordCall(id, context, base, nested);
  }
}

void OnCallEnd(CallId id, PPCContext& context, uint8_t* base) {
  ThreadCallState& state = thread_state;
  // Kept from going below 0: from -1, the next call would leave the depth at 0, and a call inside
  // it would count as outermost too.
  state.depth = std::max(state.depth - 1, 0);
  const bool nested = state.depth > 0;

  if (state.lean_pending) {
    state.lean_pending = false;
    Deliver(capture.tracker->EndLeanSetter(id, state.lean_device, state.lean_write_position, base),
            context, base);
    return;
  }

  if (capture.trace_on) trace::CallEnd(id, context, base);
  if (state.tracked) Deliver(capture.tracker->EndCall(id, base, nested), context, base);
  // Comes after delivery, so that the call still belongs to the frame it ends. A present inside
  // another hooked call ends no frame.
  if (!nested && InfoOf(id).Has(kCallPresents)) EndFrame();
}

}  // namespace kestrane
