// The verification observer (--kestrane_verify): for a window of frames it compares the state that
// the tracker rebuilt for each draw with the registers of the SDK's command processor as it
// executes that draw's packet, and then logs a report. It only reads. The call capture drives it.
#pragma once

#include <cstdint>

#include "kestrane/src/capture/state_tracker.h"

namespace qor::system {
class IGraphicsSystem;
}

namespace kestrane::observer {

// Returns whether the observer is on. Call the rest only if it is.
[[nodiscard]] bool Initialize(const Profile& profile, qor::system::IGraphicsSystem* graphics);
// Abandons a window that is still open.
void Shutdown();

// On the game's render thread, for every call record and after every frame.
void CaptureDraw(const StateTracker::Call& call, const StateTracker& tracker);
void OnFrameEnd(uint32_t frame);

}  // namespace kestrane::observer
