// The renderer's recording side, as the call capture drives it.
#pragma once

#include <array>
#include <cstdint>

#include "kestrane/src/capture/calls.h"
#include "kestrane/src/capture/state_tracker.h"
#include "qor/ppc/context.h"

namespace kestrane {

using ViewMatrix = std::array<float, 16>;

class CallRecorder {
 public:
  virtual ~CallRecorder() = default;

  // On the thread that makes the game's D3D calls.

  // Before the body of every tracked call, while its arguments are still in the registers.
  virtual void RecordCall(CallId id, PPCContext& context, uint8_t* base, bool nested) = 0;
  // After an outermost tracked call that yielded a record. The argument registers are gone.
  virtual void RecordTrackedCall(const StateTracker::Call& call, StateTracker& tracker,
                                 PPCContext& context, uint8_t* base) = 0;
  // Before the body of an outermost TextureLock on the thread that presents.
  virtual void RecordReadBack(PPCContext& context, uint8_t* base) = 0;
  // After each outermost Present. The first frame is 1.
  virtual void RecordFrameEnd(uint32_t frame) = 0;

  // On any thread, for the entries of kestrane/src/kestrane.h.

  virtual double CameraWidening() const = 0;
  virtual void RecordViewFlag(uint8_t value) = 0;
  virtual void RecordBeginView(const ViewMatrix* matrix) = 0;
  virtual void RecordEndView() = 0;
  virtual void MarkView() = 0;
  virtual void SetMeasuring(bool measuring) = 0;
};

}  // namespace kestrane
