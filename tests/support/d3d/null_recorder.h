/*
 * Implements the recorder interface with empty bodies, so that a test class overrides just the
 * calls it looks at; DrawRig, for one, replaces RecordTrackedCall alone.
 */
#pragma once

#include "kestrane/src/capture/call_recorder.h"

namespace test {

// A renderer that ignores everything; override what the test looks at.
class NullRecorder : public kestrane::CallRecorder {
 public:
  void RecordCall(kestrane::CallId, PPCContext&, uint8_t*, bool) override {}
  void RecordTrackedCall(const kestrane::StateTracker::Call&, kestrane::StateTracker&, PPCContext&,
                         uint8_t*) override {}
  void RecordReadBack(PPCContext&, uint8_t*) override {}
  void RecordFrameEnd(uint32_t) override {}
  // Unlike the other methods this one must give a value, even when nothing is recorded.
  double CameraWidening() const override { return 1.0; }
  void RecordViewFlag(uint8_t) override {}
  void RecordBeginView(const kestrane::ViewMatrix*) override {}
  void RecordEndView() override {}
  void MarkView() override {}
  void SetMeasuring(bool) override {}
};

}  // namespace test
