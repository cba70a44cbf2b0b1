// The graphics system: the console's GPU, as a GPU plug-in provides it. The program gets one from
// qor::system::LoadGpuPlugin and hands it to the runtime, which owns it from then on.
//
// Its command processor executes the guest's command buffers on a thread of its own. A renderer
// that draws in its place turns host rendering off and keeps it in step through the gates.
//
// Callbacks are plain function pointers, most with the user value given at installation; the
// signal gate and the gate marker take none. Installing a null callback removes the previous one.
// An installation waits for a callback that is under way, and returns false when the plug-in lacks
// the feature.
#pragma once

#include <cstdint>
#include <filesystem>

#include "qor/export.h"
#include "qor/graphics/draw_observation.h"
#include "qor/graphics/gamma_ramp.h"

namespace qor::memory {
class Memory;
}

namespace qor::ui {
class GraphicsProvider;
class Presenter;
class WindowedAppContext;
}  // namespace qor::ui

namespace qor::system {

class QOR_API IGraphicsSystem {
 public:
  using DrawObserver = void (*)(const void* user, const DrawObservation* observation);
  // Stores the samples that passed for the query at a physical address; false for "no answer".
  using SampleCountCallback = bool (*)(void* user, uint32_t address, uint64_t* samples);
  using SignalGate = void (*)();
  using GateMarker = uint64_t (*)();
  // `kind`: what the command processor is about to tell the guest; 4 a swap, 5 a signal submitted
  // before the precise gate was installed, whose marker means nothing.
  using GateWait = void (*)(void* user, uint64_t marker, uint8_t kind);
  using SwapCallback = void (*)(void* user, uint64_t executed_swaps);

  virtual ~IGraphicsSystem() = default;

  // For the application and the runtime, on the UI thread. Statuses fail from 0x40000000 upward.

  [[nodiscard]] virtual uint32_t SetupPresentation(ui::WindowedAppContext& context) = 0;
  virtual ui::Presenter* presenter() = 0;        // May be null.
  virtual ui::GraphicsProvider* provider() = 0;  // May be null.
  // Starts the command processor. `memory` must stay alive until Shutdown.
  [[nodiscard]] virtual uint32_t Setup(memory::Memory& memory) = 0;
  // Stops the command processor and releases every guest thread that waits for it.
  virtual void Shutdown() = 0;
  // A plug-in that translates no shaders has nothing to store.
  virtual void InitializeShaderStorage(const std::filesystem::path& /*cache_root*/,
                                       uint32_t /*title_id*/, bool /*blocking*/) {}

  // For the guest's D3D library, on its render thread. Addresses are physical.

  // Queues `dwords` of packets (qor/graphics/command_stream.h). The memory belongs to the GPU
  // until a fence that follows it has passed.
  virtual void Submit(uint32_t address, uint32_t dwords) = 0;
  // The guest has written a swap packet, which it is about to submit.
  virtual void NoteSwapWritten() = 0;
  // Blocks until the rising big-endian counter at `address` reaches `value`; false after Shutdown.
  virtual bool WaitForFence(uint32_t address, uint32_t value) = 0;

  // For a renderer, on any thread. Callbacks run on the command processor's thread unless noted.

  // Off: command buffers are executed for synchronisation only.
  virtual bool SetHostRendering(bool enabled) = 0;
  // Called for every draw packet executed.
  virtual bool SetDrawObserver(DrawObserver observer, const void* user) = 0;
  // Without an answer from the callback, a query gets a fixed, fake count.
  virtual bool SetOcclusionQueryCallback(SampleCountCallback callback, void* user) = 0;
  // Called, and waited for, before every signal to the guest. `user` is not passed to the gate.
  virtual bool SetSignalGate(SignalGate gate, void* user) = 0;
  // Takes the signal gate's place: `marker` runs inside Submit, on the submitting thread, and
  // `wait` gets its result, with `user`, before every signal of that submission.
  virtual bool SetPreciseGate(GateMarker marker, GateWait wait, void* user) = 0;
  virtual bool GetSwapCounts(uint64_t* written, uint64_t* executed) = 0;
  virtual bool SetSwapCallback(SwapCallback callback, void* user) = 0;
  // Copies the ramp as of the packets executed so far.
  virtual bool GetGammaRamp(GammaRamp* ramp) = 0;
};

}  // namespace qor::system
