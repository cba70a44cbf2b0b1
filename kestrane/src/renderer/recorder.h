// The renderer's half on the game's render thread: turns the tracked D3D calls into commands,
// taking from guest memory whatever the game may have changed by the time they are executed.
// CallRecorder says when, and on which thread, each function is called.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <unordered_set>
#include <vector>

#include "kestrane/src/capture/call_recorder.h"
#include "kestrane/src/renderer/command_ring.h"
#include "kestrane/src/renderer/settings.h"
#include "qor/graphics/graphics_system.h"
#include "qorlith-sdk/src/memory/guest_memory.h"

namespace kestrane::renderer {

class Recorder final : public CallRecorder {
 public:
  // All four must outlive it.
  Recorder(const Profile& profile, const Settings& settings, CommandRing& ring,
           qor::system::IGraphicsSystem& graphics)
      : profile_(profile), settings_(settings), ring_(ring), graphics_(graphics) {}

  void RecordCall(CallId id, PPCContext& context, uint8_t* base, bool nested) override;
  void RecordTrackedCall(const StateTracker::Call& call, StateTracker& tracker, PPCContext& context,
                         uint8_t* base) override;
  // Returns when guest memory holds what the GPU drew.
  void RecordReadBack(PPCContext& context, uint8_t* base) override;
  void RecordFrameEnd(uint32_t frame) override;

  double CameraWidening() const override { return settings_.FillRatio(); }
  void RecordViewFlag(uint8_t value) override;
  void RecordBeginView(const ViewMatrix* matrix) override;
  void RecordEndView() override;
  void MarkView() override { view_mark_ = true; }
  void SetMeasuring(bool measuring) override { measuring_ = measuring; }

  // Whether frames count as the game's main activity.
  const std::atomic<bool>& measuring() const { return measuring_; }
  // The swaps that the guest wrote before the renderer started.
  void SetLastSwapNumber(uint64_t number) { last_swap_number_ = number; }

 private:
  // The outermost call under way, whose argument registers are gone when it ends.
  struct PendingCall {
    std::optional<CallId> id;
    std::array<uint32_t, 8> arguments{};
    float z = 0;
    uint32_t call_site = 0;
    uint32_t caller_site = 0;
    GuestSurface tiled_source;  // EndTiling's render target 0.
  };

  struct ViewEvent {
    CommandKind kind;
    uint8_t value = 0;
    std::optional<ViewMatrix> matrix{};
  };

  Command& NewCommand(CommandKind kind);
  Command& AcquireCounted(CommandKind kind);
  void PostViewEvent(const ViewEvent& event);
  void PublishViewEvents();

  void NotePendingCall(CallId id, const PPCContext& context, qor::GuestView guest);
  void RecordClear(const PPCContext& context, qor::GuestView guest);
  void RecordBeginTiling(qor::GuestView guest);
  void RecordDraw(const StateTracker::Call& call, StateTracker& tracker, qor::GuestView guest);
  void RecordResolve(const StateTracker::Call& call, qor::GuestView guest);
  void RecordEndTiling(const StateTracker::Call& call, qor::GuestView guest);
  void DescribeCopy(Command& command, const StateTracker::Call& call, qor::GuestView guest,
                    uint32_t clear_color) const;
  void RecordQuery(const Packets& packets);
  void RecordPresent(StateTracker& tracker, qor::GuestView guest);

  // `slot` counts as in GuestSurfaces.
  GuestSurface ReadDeviceSurface(qor::GuestView guest, uint32_t device, uint32_t slot) const;
  std::optional<FetchWords> ReadTexture(qor::GuestView guest, uint32_t texture) const;

  const Profile& profile_;
  const Settings& settings_;
  CommandRing& ring_;
  qor::system::IGraphicsSystem& graphics_;

  PendingCall pending_;
  bool in_begin_tiling_ = false;
  uint64_t last_swap_number_ = 0;
  uint32_t commands_since_frame_end_ = 0;

  std::mutex resolved_pages_mutex_;
  std::unordered_set<uint32_t> resolved_pages_;  // Page keys resolved to and not read back since.

  std::mutex view_events_mutex_;
  std::vector<ViewEvent> view_events_;
  std::vector<ViewEvent> taken_view_events_;  // The producer's own.
  std::atomic<bool> has_view_events_ = false;
  std::atomic<bool> view_mark_ = false;
  std::atomic<bool> measuring_ = false;
};

// All zero for address 0.
GuestSurface ReadGuestSurface(qor::GuestView guest, uint32_t address, bool is_depth,
                              const Profile::ObjectLayout& layout);

}  // namespace kestrane::renderer
