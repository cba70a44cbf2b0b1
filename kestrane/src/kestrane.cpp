/*
 * Holds the process's one renderer and passes the game's view hooks on to a recorder. Initialize
 * gives StartCapture a callback that creates the renderer and returns its recorder. The hooks go
 * by ActiveRecorder(), not by the renderer pointer, which only start, halt and shutdown use.
 */
#include "kestrane/src/kestrane.h"

#include <chrono>
#include <utility>

#include "kestrane/src/capture/call_capture.h"
#include "kestrane/src/capture/call_recorder.h"
#include "kestrane/src/renderer/renderer.h"
#include "platform/process.h"
#include "qorlith-sdk/src/base/log.h"

namespace kestrane {
namespace {

// Owned, but only Shutdown may destroy it: at static destruction its window is long gone.
renderer::Renderer* running_renderer = nullptr;

}  // namespace

const char* VersionText() {
  return "Kestrane 0.10 (--kestrane draws with Kestrane, the Xenos path otherwise; trace and "
         "observer)";
}

void Initialize(const Profile& profile, qor::system::IGraphicsSystem* graphics,
                qor::ui::Window* window, const std::filesystem::path& cache_root) {
  QOR_LOG_INFO("[kestrane] profile: {} (XDK {})", profile.title, profile.xdk_version);
  StartCapture(profile, graphics, [&]() -> CallRecorder* {
    running_renderer = renderer::Renderer::Create(profile, graphics, window, cache_root).release();
    // Create can yield null; the null recorder passes that on to StartCapture.
    return running_renderer ? &running_renderer->recorder() : nullptr;
  });
}

void Shutdown() {
  // The recorder belongs to the renderer, so capture stops before the renderer is stopped and
  // deleted.
  StopCapture();
  if (running_renderer && !running_renderer->Stop()) {
    // Its thread still uses the window and the runtime, which our caller is about to destroy.
    QOR_LOG_ERROR("[kestrane] the renderer's thread does not end; exiting without it");
    // The process ends on the next line, so the error must be written out first.
    qor::FlushLogging();
    platform::ExitImmediately(1);
  }
  // The pointer is null before the destructor runs, so a repeated Shutdown or a later HaltForExit
  // finds no renderer.
  delete std::exchange(running_renderer, nullptr);
}

bool HaltForExit() {
  if (!running_renderer) return true;
  const auto start = std::chrono::steady_clock::now();
  // Halt takes a deadline, not a duration. The renderer stays allocated whatever the result.
  if (!running_renderer->Halt(start + renderer::CommandRing::kStopPatience)) return false;
  QOR_LOG_INFO("[kestrane] renderer halted for the exit in {} ms",
               (std::chrono::steady_clock::now() - start) / std::chrono::milliseconds(1));
  return true;
}

bool RendererOn() {
  return ActiveRecorder() != nullptr;
}

double CameraWidening() {
  return RendererOn() ? ActiveRecorder()->CameraWidening() : 1.0;
}

void ViewFlag(uint8_t value) {
  if (RendererOn()) ActiveRecorder()->RecordViewFlag(value);
}

void BeginView(const ViewMatrix* view_matrix) {
  if (RendererOn()) ActiveRecorder()->RecordBeginView(view_matrix);
}

void EndView() {
  if (RendererOn()) ActiveRecorder()->RecordEndView();
}

void FlagNextCommand() {
  if (RendererOn()) ActiveRecorder()->MarkView();
}

void SetStatisticsTag(uint8_t tag) {
  // Tags 1 and 7 both turn measuring on; 0 turns it off.
  if (RendererOn()) ActiveRecorder()->SetMeasuring(tag != 0);
}

}  // namespace kestrane
