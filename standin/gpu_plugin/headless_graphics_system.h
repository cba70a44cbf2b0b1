// A graphics system without a picture: the command processor on its thread, with the gates and
// callbacks. The plug-in adds presentation to it; tests use it as it is.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "qor/graphics/graphics_system.h"
#include "standin/gpu_plugin/command_processor.h"

namespace qor::gpu {

// What the command processor is about to tell the guest when it passes a gate.
enum class SignalKind : uint8_t {
  kFence = 0,
  kSampleCount = 1,
  kSwap = 4,
  kUnmarked = 5,  // Submitted before the precise gate was installed: its marker means nothing.
};

class HeadlessGraphicsSystem : public system::IGraphicsSystem, private CommandProcessor::Listener {
 public:
  // What a query reports when no renderer measures it.
  static constexpr uint32_t kFakeSampleCount = 1000;

  ~HeadlessGraphicsSystem() override;

  uint32_t SetupPresentation(ui::WindowedAppContext& context) override;
  ui::Presenter* presenter() override { return nullptr; }
  ui::GraphicsProvider* provider() override { return nullptr; }
  uint32_t Setup(memory::Memory& memory) override;
  void Shutdown() override;

  void Submit(uint32_t address, uint32_t dwords) override;
  void NoteSwapWritten() override { ++swaps_written_; }
  bool WaitForFence(uint32_t address, uint32_t value) override;

  bool SetHostRendering(bool enabled) override;
  bool SetDrawObserver(DrawObserver observer, const void* user) override;
  bool SetOcclusionQueryCallback(SampleCountCallback callback, void* user) override;
  bool SetSignalGate(SignalGate gate, void* user) override;
  bool SetPreciseGate(GateMarker marker, GateWait wait, void* user) override;
  bool GetSwapCounts(uint64_t* written, uint64_t* executed) override;
  bool SetSwapCallback(SwapCallback callback, void* user) override;
  bool GetGammaRamp(system::GammaRamp* ramp) override;

 protected:
  // On the command processor's thread, while host rendering is on. A class that overrides it calls
  // Shutdown in its own destructor.
  virtual void OnFrameSwapped() {}

 private:
  template <typename Function, typename User = void*>
  struct Callback {
    Function function = nullptr;
    User user = nullptr;
  };

  struct Submission {
    uint32_t address;
    uint32_t dwords;
    std::optional<uint64_t> marker;
  };

  template <typename Function, typename User>
  bool Install(Callback<Function, User>& slot, Function function, User user);
  void Run();
  void PassGate(SignalKind kind);
  std::atomic_ref<uint32_t> GuestWord(uint32_t address) const;

  void OnDraw(const system::DrawObservation& draw) override;
  void OnFence(uint32_t address, uint32_t value) override;
  void OnSampleCountWanted(uint32_t address) override;
  void OnSwap() override;
  void OnGammaRamp(const system::GammaRamp& ramp) override;

  memory::Memory* memory_ = nullptr;
  std::thread thread_;
  std::optional<uint64_t> current_marker_;  // Of the submission that the thread executes.
  std::atomic<bool> host_rendering_ = true;
  std::atomic<uint64_t> swaps_written_ = 0;
  std::atomic<uint64_t> swaps_executed_ = 0;

  // Never held for long: the guest's render thread takes it to submit.
  std::mutex mutex_;
  std::condition_variable work_arrived_;
  std::condition_variable fence_passed_;
  std::vector<Submission> queue_;
  GateMarker gate_marker_ = nullptr;
  system::GammaRamp gamma_ = CommandProcessor::LinearGammaRamp();
  bool running_ = false;

  // Held during every callback, so that one which has been removed is no longer running.
  std::mutex callback_mutex_;
  Callback<DrawObserver, const void*> draw_observer_;
  Callback<SampleCountCallback> sample_count_;
  SignalGate signal_gate_ = nullptr;
  Callback<GateWait> gate_wait_;
  Callback<SwapCallback> swap_callback_;
};

}  // namespace qor::gpu
