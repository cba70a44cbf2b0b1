// The call trace (--kestrane_trace): counts the game's hooked D3D calls per frame and, on request,
// logs whole frames call by call. It only reads. The call capture drives it.
#pragma once

#include <cstdint>

#include "kestrane/src/capture/calls.h"
#include "kestrane/src/capture/profile.h"
#include "qor/ppc/context.h"

namespace kestrane::trace {

// Returns whether the trace is on. Call the rest only if it is.
[[nodiscard]] bool Initialize(const Profile& profile);
void Shutdown();

// On any guest thread. `other_thread`: it is not the one that presents.
void CallBegin(CallId id, const PPCContext& context, uint8_t* base, bool nested, bool other_thread);
void CallEnd(CallId id, const PPCContext& context, uint8_t* base);

// On the thread that presents.
void OnFrameEnd(uint32_t frame);

}  // namespace kestrane::trace
