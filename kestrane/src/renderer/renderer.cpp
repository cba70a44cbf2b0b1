/*
 * Builds the renderer on a window taken from the SDK, connects it to the graphics system and takes
 * it apart again. Create checks the preconditions, makes the device and turns host rendering off;
 * the constructor then decides the settings, prepares the parts that read them, starts the ring
 * and only then installs the gates. From there the graphics system calls back into the ring: gates
 * wait on it until recorded commands are executed, and executed swaps may wake it. Stop and Halt
 * both begin with the ring, because the thread that empties it uses the other parts.
 */
#include "kestrane/src/renderer/renderer.h"

#include <atomic>
#include <functional>
#include <utility>

#include "kestrane/src/device/options.h"
#include "kestrane/src/renderer/post_processing.h"
#include "qorlith-sdk/src/base/flags.h"
#include "qorlith-sdk/src/base/log.h"
#include "qor/ui/window.h"

namespace kestrane::renderer {
namespace {

using qor::system::IGraphicsSystem;
// The wait kinds of the graphics system's signals that the precise gate treats apart.
constexpr uint8_t kSwapSignal = 4;
constexpr uint8_t kUnmarkedSignal = 5;  // Its marker means nothing.

// A single absent offset, or a size field of zero bits, rejects the whole layout; CanStart then
// keeps the renderer off instead of starting it on objects whose fields cannot be located.
bool CanReadObjects(const Profile::ObjectLayout& layout) {
  for (const uint32_t offset :
       {layout.texture_fetch, layout.surface_info, layout.surface_format, layout.surface_size}) {
    if (offset == Profile::kAbsent) return false;
  }
  return layout.width_bits != 0 && layout.height_bits != 0;
}

bool CanStart(const Profile& profile, const IGraphicsSystem* graphics,
              const qor::ui::Window* window) {
  // The switch is tested first, so a renderer that is turned off does not check the device layout
  // at all.
  if (!cvars::kestrane() || !DeviceLayoutComplete(profile.device, "renderer")) return false;
  if (!CanReadObjects(profile.objects)) {
    QOR_LOG_WARN(
        "[kestrane] renderer: the profile's object layout lacks the texture or surface fields; "
        "off");
    return false;
  }
  if (!window || !window->native_handle() || !graphics) {
    QOR_LOG_ERROR("[kestrane] renderer: needs the graphics system and the game's window; off");
    return false;
  }
  return true;
}

// Null when the device or the blitter cannot be made; what was built so far is destroyed on the
// way out. The device moves into the core, so from then on it is reached through core->device.
std::unique_ptr<Core> CreateCore(const Profile& profile, platform::NativeWindow window) {
  auto device = std::make_unique<Device>();
  // Any value that begins with "fsr" counts, whatever follows it.
  const bool fsr = cvars::kestrane_antialiasing().starts_with("fsr");
  if (!device->Create(window, fsr, /*threads=*/0)) return nullptr;
  auto core = std::make_unique<Core>(profile, std::move(device));
  if (!core->blitter.Initialize(core->device->render_device())) return nullptr;
  return core;
}

// Logs only when the setting was on and could be changed, so the message tells of a real change.
void TurnOffShaderStorage() {
  if (qor::cvar::Query<bool>("store_shaders") &&
      qor::cvar::SetFlagByName("store_shaders", "false")) {
    QOR_LOG_INFO(
        "[kestrane] store_shaders set to false: the SDK's shader storage is for the Xenos path");
  }
}

Renderer& Self(void* user) {
  return *static_cast<Renderer*>(user);
}

// The signal gate and the gate marker get no user value, so they find the renderer here. One
// renderer at a time installs them, as one at a time captures the game's calls.
std::atomic<Renderer*> gated_renderer = nullptr;

void SignalGate() {
  gated_renderer.load()->WaitForAllCommands();
}

// The marker is the ring's write index at the time of the call. WaitForCommand gets it back later
// and waits for the ring to reach it.
uint64_t GateMarker() {
  return gated_renderer.load()->CurrentCommandIndex();
}

}  // namespace

std::unique_ptr<Renderer> Renderer::Create(const Profile& profile, IGraphicsSystem* graphics,
                                           qor::ui::Window* window,
                                           const platform::Path& cache_folder) {
  if (!CanStart(profile, graphics, window)) return nullptr;

  // The SDK's presenter leaves the window before CreateCore makes a swap chain on it; the failure
  // branch below hands it back.
  window->SetPresenter(nullptr);
  std::unique_ptr<Core> core = CreateCore(profile, window->native_handle());
  // Host rendering is turned off only once a core exists, so without a host device the SDK's path
  // keeps its rendering.
  if (!core || !graphics->SetHostRendering(false)) {
    // Chosen while `core` still tells the two failures apart; after the reset below it is null in
    // both.
    const char* reason =
        core ? "the graphics system cannot turn host rendering off (SDK patch missing?)"
             : "no host device";
    core.reset();  // The swap chain lets go of the window first.
    window->SetPresenter(graphics->presenter());
    QOR_LOG_ERROR("[kestrane] renderer: {}; the Xenos path draws", reason);
    return nullptr;
  }
  // Comes after the last failure exit, so that a fall back to the Xenos path keeps its shader
  // storage.
  TurnOffShaderStorage();
  core->window = window;

  const gpu::SwapChain& swap_chain = *core->device->swap_chain();
  const GuestSize output{swap_chain.width(), swap_chain.height()};
  return std::make_unique<Renderer>(std::move(core), *graphics, output, cache_folder);
}

// The members are built in the order in which the class declares them: the executor takes
// recorder_.measuring(), and both it and the recorder take the ring and parts of the core.
// Destruction runs the other way, so core_ outlives all three. Reordering the fields would break
// this.
Renderer::Renderer(std::unique_ptr<Core> core, IGraphicsSystem& graphics, GuestSize output,
                   const platform::Path& cache_folder)
    : graphics_(graphics),
      core_(std::move(core)),
      recorder_(core_->profile, core_->settings, ring_, graphics),
      executor_(*core_, ring_, recorder_.measuring(), cache_folder) {
  gpu::Device& device = core_->device->render_device();
  Settings& settings = core_->settings;
  // The swap chain's size goes in as the window size; the game's own output size comes from the
  // profile inside DecideSettings.
  settings = DecideSettings(core_->profile, output, device.limits().max_texture_size);
  PreparePostProcessing(*core_);
  core_->render_targets.Initialize(device, settings.scales.normal);
  core_->resolved_textures.Initialize(device, settings.scales.normal);
  // Both get the same scales, because Resolver::Copy treats a target and a texture whose scales
  // differ as a scaled copy.
  core_->render_targets.scales() = core_->resolved_textures.scales() = settings.scales;

  settings.queries_measured = MeasureQueries();
  PreparePresentation();
  // Settles `threaded` and `present_with_swaps`, so it has to run before the idle callback is
  // chosen and the ring is started, which read them.
  ChooseThreading();
  std::function<void()> idle;
  if (settings.present_with_swaps) idle = [this] { executor_.presenter().OnRendererIdle(); };
  ring_.Start(
      settings.threaded, [this](Command& command) { executor_.Execute(command); }, idle);
  // The ring is running by now, so a gate that is called at once has something to wait on.
  const std::string_view threading = InstallGates();
  QOR_LOG_INFO(
      "[kestrane] renderer on: the SDK runs the command buffer for synchronization only; the "
      "renderer runs {}; frames are shown {}",
      threading,
      settings.present_with_swaps ? "when the command processor executes their swaps (D86)"
                                  : "when the game calls Present");
}

Renderer::~Renderer() {
  // After an explicit Stop this repeats it: the callbacks are set to null again, and the
  // compare-exchange finds nothing of this renderer's to clear.
  static_cast<void>(Stop());
}

bool Renderer::Stop() {
  // First, because it releases a gate that removing the callbacks would wait for.
  const bool stopped = ring_.Stop();
  graphics_.SetOcclusionQueryCallback(nullptr, nullptr);
  graphics_.SetSwapCallback(nullptr, nullptr);
  graphics_.SetPreciseGate(nullptr, nullptr, nullptr);
  graphics_.SetSignalGate(nullptr, nullptr);
  // Removing a gate waited for any call of it that was under way.
  Renderer* self = this;
  // Last, because SignalGate and GateMarker dereference the pointer without a test. The exchange
  // clears it only if it still names this renderer; one that never installed gates leaves
  // another's entry alone.
  gated_renderer.compare_exchange_strong(self, nullptr);
  return stopped;
}

bool Renderer::Halt(std::chrono::steady_clock::time_point deadline) {
  const auto halted = [](bool stopped, std::string_view what) {
    if (!stopped) QOR_LOG_WARN("[kestrane] {} is still busy; the process ends without it", what);
    return stopped;
  };
  // The ring first: the command under way may wait for the record thread and for pipelines. Once
  // its consumer has stopped, nobody but the caller touches the rest.
  if (!halted(ring_.Halt(deadline), "the renderer's thread")) return false;
  // From here a failure no longer returns early: the results are collected, so that each remaining
  // worker is still told to end. The deadline is one point in time shared by all of them, so a
  // slow worker leaves less time to the next.
  const bool recording = halted(core_->queue().Halt(deadline), "the record thread");
  DrawPath* draw_path = core_->draw_path.get();
  const bool translating =
      !draw_path || halted(draw_path->HaltShaderWorkers(deadline), "the shader compiler");
  const bool saving =
      !draw_path || halted(draw_path->HaltCacheSave(deadline), "the pipeline cache's save");
  const bool compiling = halted(
      core_->device->render_device().HaltCompilation(deadline), "the pipeline compiler");
  return recording && translating && saving && compiling;
}

bool Renderer::MeasureQueries() {
  if (qor::cvar::GetFlagByName("occlusion_query_enable") == "false") {
    QOR_LOG_INFO(
        "[kestrane] occlusion queries not measured (occlusion_query_enable = false): the command "
        "processor's fake sample count, as on the Xenos path");
    return false;
  }
  // The queries are initialised first, since the callback gets them as its user pointer.
  if (core_->queries.Initialize(core_->device->render_device()) &&
      graphics_.SetOcclusionQueryCallback(OcclusionQueries::OnSampleCount, &core_->queries)) {
    return true;
  }
  QOR_LOG_WARN(
      "[kestrane] occlusion queries not measured (SDK patch 0003 missing, or no device support)");
  return false;
}

void Renderer::PreparePresentation() {
  gpu::Device& device = core_->device->render_device();
  core_->gamma.Initialize(device, &graphics_);
  const gpu::SwapChain* swap_chain = core_->device->swap_chain();
  if (swap_chain && !core_->overlay.Initialize(device, swap_chain->format())) {
    QOR_LOG_WARN("[kestrane] the SDK's dialogs cannot be drawn (no overlay pipeline)");
  }
  core_->frame_timer.Initialize(device);
  core_->pass_timer.Initialize(device, core_->queue());
  executor_.presenter().BeginTimedFrame();
}

void Renderer::ChooseThreading() {
  Settings& settings = core_->settings;
  settings.threaded = cvars::kestrane_thread();
  // Setting an empty gate serves as a probe. If it is refused, nothing could hold the game's
  // signals back while a separate thread lags behind, so the renderer stays on the game's thread.
  if (settings.threaded && !graphics_.SetSignalGate(nullptr, nullptr)) {
    settings.threaded = false;
    QOR_LOG_WARN(
        "[kestrane] the command processor has no signal gate (SDK patch 0006 missing): the "
        "renderer runs on the game's render thread");
  }
  if (!cvars::kestrane_present_with_swaps()) return;

  uint64_t written = 0, executed = 0;
  if (!settings.threaded) {
    QOR_LOG_WARN(
        "[kestrane] kestrane_present_with_swaps needs the renderer's own thread: frames are shown "
        "when the game calls Present");
  } else if (!graphics_.GetSwapCounts(&written, &executed)) {
    QOR_LOG_WARN(
        "[kestrane] the command processor does not count the guest's swaps (SDK patch 0008 "
        "missing): frames are shown when the game calls Present");
  } else {
    settings.present_with_swaps = true;
    // Counting goes on from where the command processor stands: with 42 swaps written and 40
    // executed, the recorder continues after 42 and the pending frames learn of 40.
    recorder_.SetLastSwapNumber(written);
    OnSwapExecuted(executed);
  }
}

// Returns the way that the renderer runs, in the words of the log.
std::string_view Renderer::InstallGates() {
  if (!core_->settings.threaded) return "on the game's render thread";
  if (core_->settings.present_with_swaps) {
    graphics_.SetSwapCallback(
        [](void* user, uint64_t executed) { Self(user).OnSwapExecuted(executed); }, this);
  }

  // Stored before either gate is installed, because a gate may be called at once and reads it.
  gated_renderer = this;
  const auto wait = [](void* user, uint64_t marker, uint8_t kind) {
    Self(user).WaitForCommand(marker, kind);
  };
  if (cvars::kestrane_precise_gate() && graphics_.SetPreciseGate(GateMarker, wait, this)) {
    return "on a thread of its own (D71), the game's signals waiting for what came before each "
           "(D142)";
  }
  // The fallback when the precise gate is switched off or refused. It gets no marker, so each
  // signal waits for everything recorded.
  graphics_.SetSignalGate(SignalGate, this);
  return "on a thread of its own (D71)";
}

void Renderer::WaitForCommand(uint64_t marker, uint8_t kind) {
  // A swap is submitted from inside Present, before that call's own command is recorded.
  const bool for_everything =
      kind == kUnmarkedSignal || (kind == kSwapSignal && core_->settings.present_with_swaps);
  // With marker 120, an ordinary signal waits until the ring has executed up to 120; one of kind 5
  // waits for everything, whatever its marker says.
  ring_.WaitUntil(for_everything ? CommandRing::kEverything : marker);
}

// Wakes the ring only when the pending frames report that the new count matters to them.
// ChooseThreading also calls this once, before the ring is started.
void Renderer::OnSwapExecuted(uint64_t executed) {
  if (executor_.presenter().pending_frames().NoteExecutedSwaps(executed)) ring_.Wake();
}

}  // namespace kestrane::renderer
