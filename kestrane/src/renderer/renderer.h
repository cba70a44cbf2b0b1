// The renderer as a whole. It takes the window from the SDK's GPU path, whose command processor
// goes on executing the game's command buffers for their signals alone. Gates hold each signal back
// until the renderer has executed what came before it, so the game never reuses memory too early.
//
//   game's render thread:  Recorder -> CommandRing
//   renderer thread:                   CommandRing -> Executor -> RecordQueue -> GPU
#pragma once

#include <chrono>
#include <memory>
#include <string_view>

#include "kestrane/src/renderer/command_ring.h"
#include "kestrane/src/renderer/core.h"
#include "kestrane/src/renderer/executor.h"
#include "kestrane/src/renderer/recorder.h"
#include "qor/graphics/graphics_system.h"

namespace qor::ui {
class Window;
}

namespace kestrane::renderer {

class Renderer {
 public:
  // On the UI thread, before the guest runs. Null when the renderer is switched off or cannot
  // start, which it logs; the SDK's GPU path then draws as before.
  static std::unique_ptr<Renderer> Create(const Profile& profile,
                                          qor::system::IGraphicsSystem* graphics,
                                          qor::ui::Window* window,
                                          const platform::Path& cache_folder);
  // The same on a device that the caller has made. `output` is the size of its swap chain; without
  // one, frames are finished as for a minimised window.
  Renderer(std::unique_ptr<Core> core, qor::system::IGraphicsSystem& graphics, GuestSize output,
           const platform::Path& cache_folder);
  // Before the window, the graphics system and guest memory go.
  ~Renderer();

  // Executes what is recorded and lets go of the graphics system. False when the renderer's thread
  // is stuck, and nothing may be destroyed; see CommandRing::Stop.
  [[nodiscard]] bool Stop();
  // For a process that is about to be ended at once, on any thread: each of the renderer's threads
  // finishes what it is doing, takes nothing more, and ends, so that none is inside the driver when
  // the process goes. False, and logged, when one is still busy at `deadline`. Destroys nothing,
  // and leaves the renderer fit for nothing but the exit.
  [[nodiscard]] bool Halt(std::chrono::steady_clock::time_point deadline);

  CallRecorder& recorder() { return recorder_; }
  // Returns when every command recorded so far has been executed.
  void WaitForAllCommands() { ring_.WaitIdle(); }
  // The commands recorded so far, on the game's render thread; CommandRing::kEverything elsewhere.
  uint64_t CurrentCommandIndex() const { return ring_.CurrentWriteIndex(); }

 private:
  bool MeasureQueries();
  void PreparePresentation();
  void ChooseThreading();
  std::string_view InstallGates();
  void WaitForCommand(uint64_t marker, uint8_t kind);
  void OnSwapExecuted(uint64_t executed);

  qor::system::IGraphicsSystem& graphics_;
  const std::unique_ptr<Core> core_;
  CommandRing ring_;
  Recorder recorder_;
  Executor executor_;
};

}  // namespace kestrane::renderer
