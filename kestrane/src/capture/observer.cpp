/*
 * Gathers two views of the same draws in one VerifyWindow: the render thread adds the tracker's
 * state through CaptureDraw, and the graphics system's callback adds what was executed. OnFrameEnd
 * drives the cycle from idle through capturing to draining, and reports when the window closes.
 * The window is shared between the threads under the mutex, while the state and frame numbers
 * belong to the render thread. Initialize must have stored the profile and the graphics system
 * before a window can open or close.
 */
#include "kestrane/src/capture/observer.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <utility>

#include "kestrane/src/capture/verify_report.h"
#include "kestrane/src/capture/verify_window.h"
#include "qorlith-sdk/src/base/flags.h"
#include "qor/graphics/graphics_system.h"
#include "qorlith-sdk/src/base/log.h"
#include "qor/ui/key_binds.h"

QOR_DEFINE_BOOL(kestrane_verify, false, "Kestrane",
                "Observer: the verify key (or kestrane_verify_at) compares the GPU state of every "
                "draw with the D3D device's, through the SDK's draw observer");
QOR_DEFINE_INT32(kestrane_verify_frames, 1, "Kestrane",
                 "Observer: how many frames one verification covers");
QOR_DEFINE_INT32(kestrane_verify_at, 0, "Kestrane",
                 "Observer: verify from the frame with this number without pressing the key (0 = "
                 "off)");

namespace kestrane::observer {
namespace {

constexpr std::string_view kBindName = "bind_kestrane_verify";
// How long the command processor gets to catch up after a window's last frame.
constexpr uint32_t kDrainFrames = 8;

enum class VerifyState { kIdle, kCapturing, kDraining };

struct Observer {
  const Profile* profile = nullptr;
  qor::system::IGraphicsSystem* graphics = nullptr;
  // Set by the key's handler and consumed by OnFrameEnd. A press during an open window is kept and
  // opens another once the state is idle again; several presses count as one.
  std::atomic<bool> requested = false;

  // Only the render thread uses these.
  VerifyState state = VerifyState::kIdle;
  uint32_t current_frame = 0;
  uint32_t last_frame = 0;

  // Never held across SetDrawObserver: the command processor may be waiting for it in the callback.
  std::mutex mutex;
  std::optional<VerifyWindow> window;
};

Observer observer;

void OnDrawExecuted(const void* /*user*/, const DrawObservation* observation) {
  const std::lock_guard lock(observer.mutex);
  // A callback can still arrive after CloseWindow has taken the window, hence the test.
  if (observer.window) observer.window->Execute(*observation);
}

std::optional<VerifyWindow> CloseWindow() {
  observer.graphics->SetDrawObserver(nullptr, nullptr);
  observer.state = VerifyState::kIdle;
  const std::lock_guard lock(observer.mutex);
  // Assigning nullopt matters: an optional that is merely moved from still counts as holding a
  // value.
  return std::exchange(observer.window, std::nullopt);
}

void OpenWindow(uint32_t first_frame) {
  // Both ends are included: first frame 100 with 3 frames gives 102. A flag of 0 or less counts as
  // one frame.
  observer.last_frame = first_frame + std::max(QOR_FLAG(kestrane_verify_frames), 1) - 1;
  observer.state = VerifyState::kCapturing;
  {
    // The window exists before the observer is registered, so the first callback already finds it.
    const std::lock_guard lock(observer.mutex);
    observer.window.emplace(*observer.profile, first_frame, observer.last_frame);
  }
  if (observer.graphics->SetDrawObserver(OnDrawExecuted, nullptr)) {
    QOR_LOG_INFO("[kestrane] verify: capturing frames {}..{}", first_frame, observer.last_frame);
  } else {
    QOR_LOG_WARN(
        "[kestrane] verify: the graphics system has no draw observer (SDK patch missing?)");
    CloseWindow();
  }
}

}  // namespace

bool Initialize(const Profile& profile, qor::system::IGraphicsSystem* graphics) {
  // Only the address is kept, so the profile must outlive the observer.
  observer.profile = &profile;
  observer.graphics = graphics;
  if (!QOR_FLAG(kestrane_verify)) return false;
  if (!graphics) {
    QOR_LOG_WARN("[kestrane] verify: needs the graphics system; off");
    return false;
  }
  if (!DeviceLayoutComplete(profile.device, "verify")) return false;

  qor::ui::RegisterBind(
      kBindName, "F10", "Kestrane: verify the next frames' draws",
      [] { observer.requested = true; }, /*debug_only=*/false);
  const int32_t verify_at = QOR_FLAG(kestrane_verify_at);
  QOR_LOG_INFO("[kestrane] verify on: F10 (bind_kestrane_verify) verifies {} frame(s){}",
               QOR_FLAG(kestrane_verify_frames),
               verify_at > 0 ? fmt::format(", automatically from frame {}", verify_at) : "");
  return true;
}

void Shutdown() {
  qor::ui::UnregisterBind(kBindName);
  observer.requested = false;
  CloseWindow();
}

void CaptureDraw(const StateTracker::Call& call, const StateTracker& tracker) {
  if (observer.state != VerifyState::kCapturing) return;
  const std::lock_guard lock(observer.mutex);
  // No test for an empty window is needed: kCapturing implies an open one, and both change on this
  // thread.
  observer.window->Capture(call, tracker, observer.current_frame);
}

void OnFrameEnd(uint32_t frame) {
  observer.current_frame = frame + 1;
  switch (observer.state) {
    case VerifyState::kIdle:
      if (observer.requested.exchange(false) ||
          std::cmp_equal(QOR_FLAG(kestrane_verify_at), observer.current_frame)) {
        OpenWindow(observer.current_frame);
      }
      break;
    case VerifyState::kCapturing:
      if (frame >= observer.last_frame) observer.state = VerifyState::kDraining;
      break;
    case VerifyState::kDraining:
      // With last_frame 102, capturing ends after frame 102 and the report follows after frame
      // 110. Until then the window still takes executed draws but no new captures. The mutex is
      // free again while the report is made.
      if (frame >= observer.last_frame + kDrainFrames) Report(CloseWindow()->data());
      break;
  }
}

}  // namespace kestrane::observer
