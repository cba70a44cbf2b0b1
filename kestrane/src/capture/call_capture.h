// The call capture stands around the game's D3D functions and decides, call by call, what the
// trace, the verification observer and the renderer get to see.
//
// Nesting is judged per thread. Beyond that nothing is locked: the game makes its device calls
// from one thread at a time.
#pragma once

#include <cstdint>
#include <functional>

#include "kestrane/src/capture/calls.h"
#include "qor/ppc/context.h"

namespace qor::system {
class IGraphicsSystem;
}

namespace kestrane {

class CallRecorder;
struct Profile;

// Starts the renderer and returns its recorder, which must outlive the capture; null when the
// renderer stays off.
using RendererStart = std::function<CallRecorder*()>;

// Starts the trace, the observer and then the renderer, each if its options ask for it, and forgets
// any earlier capture. No guest thread may be in a hooked call, here or in StopCapture.
void StartCapture(const Profile& profile, qor::system::IGraphicsSystem* graphics,
                  const RendererStart& start_renderer = {});
// Lets go of the graphics system and the recorder. The tracker's programs stay valid.
void StopCapture();

// Null unless the renderer is on.
CallRecorder* ActiveRecorder();

// Whether anything listens to the hooked calls. Only StartCapture and StopCapture write it.
extern bool hooks_active;

// Always a pair, on one thread, around the translated body of the call.
void OnCallBegin(CallId id, PPCContext& context, uint8_t* base);
void OnCallEnd(CallId id, PPCContext& context, uint8_t* base);

// All that an override of a D3D function does.
inline void RunCapturedCall(CallId id, PPCFunc& body, PPCContext& context, uint8_t* base) {
  if (!hooks_active) return body(context, base);
  OnCallBegin(id, context, base);
  body(context, base);
  OnCallEnd(id, context, base);
}

}  // namespace kestrane
