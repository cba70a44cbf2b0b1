/*
 * Brings up Vulkan for the renderer, counts its frames and keeps the processor from running too
 * far ahead of the GPU. Create chooses an adapter and makes the device, then the record queue on
 * its context, the frame fence and, given a window, the swap chain; ending a frame needs all but
 * the last. Present and FinishFrame run what is recorded, signal the fence with the next frame
 * number and can then wait for an older one. Present also settles the present mode from the
 * options, a forced V-Sync and whether the window covers its display.
 */
#include "kestrane/src/device/device.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "common/file_stamp.h"
#include "kestrane/src/device/descriptions.h"
#include "kestrane/src/device/options.h"
#include "qorlith-sdk/src/base/log.h"

namespace kestrane {
namespace {

constexpr uint32_t kDefaultCompileThreads = 4;
// Vulkan requires at least this much of a device, so a smaller reported limit is taken for a wrong
// one.
constexpr uint32_t kLeastCredibleViewport = 4096;
constexpr uint64_t kFramesInFlight = 2;
// At 60 presents a second, the window is compared with its display twice a second.
constexpr int32_t kPresentsBetweenDisplayChecks = 30;

// One value of the present mode option. The modes in `preferred` are in order of preference, and
// an empty list leaves the choice to the swap chain; `description` is for the log.
struct PresentModeRow {
  std::string_view option;
  std::vector<gpu::PresentMode> preferred;
  std::string_view description;
};

// Text that matches no row gives the first one, the default, with a warning. The table is static,
// so the returned reference stays valid.
const PresentModeRow& FindPresentMode(std::string_view option) {
  using enum gpu::PresentMode;
  static const PresentModeRow kRows[] = {
      {"", {}, "default (MAILBOX, else IMMEDIATE)"},
      {"vsync", {kFifo}, "vsync (FIFO)"},
      {"mailbox", {kMailbox, kFifo}, "mailbox (MAILBOX, else FIFO)"},
      {"immediate", {kImmediate, kMailbox, kFifo}, "immediate (IMMEDIATE, else MAILBOX)"},
  };
  const auto* row = std::ranges::find(kRows, option, &PresentModeRow::option);
  if (row != std::end(kRows)) return *row;
  QOR_LOG_WARN("[kestrane] kestrane_present_mode \"{}\" is not one: the default", option);
  return kRows[0];
}

// A severity that is neither information nor a warning is logged as an error. The source is given
// only from warnings upwards.
void OnDiligentMessage(gpu::Severity severity, std::string_view message, std::string_view source) {
  if (severity == gpu::Severity::kInfo) {
    QOR_LOG_INFO("[kestrane] DiligentCore: {}", message);
  } else if (severity == gpu::Severity::kWarning) {
    QOR_LOG_WARN("[kestrane] DiligentCore: {} ({})", message, source);
  } else {
    QOR_LOG_ERROR("[kestrane] DiligentCore: {} ({})", message, source);
  }
}

// The adapter that `gpu_adapter` names as "vendor:device", else the default one.
std::optional<size_t> ChooseAdapter(const gpu::Instance& instance) {
  const auto wanted = qor::cvar::Query<std::string>("gpu_adapter");
  unsigned vendor = 0, device = 0;
  char extra;
  // The trailing %c catches leftovers: "10de:2204" gives 2 conversions, but "10de:2204x" gives 3
  // and is refused. Empty text converts nothing, and so gets the default adapter without a
  // warning.
  if (std::sscanf(wanted.c_str(), "%x:%x%c", &vendor, &device, &extra) != 2 || vendor == 0) {
    return instance.DefaultAdapter();
  }
  // Of two identical cards, the first one listed is taken.
  for (size_t i = 0; i < instance.adapters().size(); ++i) {
    const gpu::AdapterInfo& adapter = instance.adapters()[i];
    if (adapter.vendor_id != vendor || adapter.device_id != device) continue;
    QOR_LOG_INFO("[kestrane] gpu_adapter {:04X}:{:04X}: {}", vendor, device, adapter.name);
    return i;
  }
  QOR_LOG_WARN(
      "[kestrane] gpu_adapter {:04X}:{:04X} not found among the Vulkan devices: the default one",
      vendor, device);
  return instance.DefaultAdapter();
}

// Why game pipelines will not be linked from parts on this adapter; null when they will.
const char* WhyNoPipelineLibrary(const gpu::Instance& instance, const gpu::AdapterInfo& adapter) {
  // Checked twice below, since the instance and the adapter each have a version of their own: a
  // 1.3 instance can still list a 1.2 adapter.
  constexpr gpu::ApiVersion kNeeded = {1, 3};
  const std::string option = cvars::kestrane_pipeline_library();
  if (option == "off") return "kestrane_pipeline_library off";
  if (!cvars::kestrane_dynamic_rendering()) return "dynamic rendering off";
  if (instance.api_version() < kNeeded) return "no Vulkan 1.3 instance";
  // Only "auto" depends on the vendor. With "on", another vendor's GPU passes here, but must still
  // have the version and features tested below.
  if (option == "auto" && adapter.vendor_id != gpu::kVendorNvidia) return "no NVIDIA GPU";
  if (adapter.api_version < kNeeded) return "Vulkan 1.3 missing";
  if (!adapter.features.pipeline_library) return "the driver has no graphics pipeline libraries";
  if (!adapter.features.pipeline_library_fast_linking) {
    return "the driver's graphics pipeline libraries have no fast linking";
  }
  return adapter.features.dynamic_rendering ? nullptr : "the device has no dynamic rendering";
}

// Takes what the device was created with. When that is false though the option is on, the device
// is what lacks it.
const char* DescribePasses(bool dynamic_rendering) {
  if (dynamic_rendering) return "dynamic rendering";
  return cvars::kestrane_dynamic_rendering() ? "render passes: the device has no dynamic rendering"
                                             : "render passes (kestrane_dynamic_rendering off)";
}

}  // namespace

Device::Device(gpu::InstanceOptions instance_options)
    : instance_options_(std::move(instance_options)) {}

Device::~Device() {
  // The queue goes before the wait, so that the GPU work of its last operations is waited for too.
  // The device can be null here, after a Create that failed or was never called.
  record_queue_.reset();
  if (render_device_) context().WaitIdle();
}

// The order matters: the record queue needs the device's context, and the fence must exist before
// a frame can end. Both descriptions are logged before the swap chain is made, so the log has them
// even when that fails.
bool Device::Create(platform::NativeWindow window, bool fsr, uint32_t threads) {
  window_ = window;
  if (!CreateRenderDevice(fsr, threads)) return false;
  record_queue_ = std::make_unique<RecordQueue>(context());
  frame_fence_ = render_device_->CreateFence("Kestrane frames");
  if (!frame_fence_) {
    QOR_LOG_ERROR("[kestrane] could not create the frame fence");
    return false;
  }

  QOR_LOG_INFO("[kestrane] drawing with {}", DescribePasses(dynamic_rendering()));
  ReadViewportLimits();
  QOR_LOG_INFO("[kestrane] machine (D181): {}", DescribeMachine());
  QOR_LOG_INFO("[kestrane] GPU (D181): {}", DescribeGpu(*render_device_));

  if (window) return CreateSwapChain();
  QOR_LOG_INFO("[kestrane] Vulkan device on {}, without a window", render_device_->info().name);
  return true;
}

bool Device::CreateRenderDevice(bool fsr, uint32_t threads) {
  gpu::InstanceOptions options = instance_options_;
  // The log hears each message first, then the caller's listener if there is one. The listener is
  // captured by value and instance_options_ itself is left unchanged.
  options.on_message = [listener = instance_options_.on_message](auto... message) {
    OnDiligentMessage(message...);
    if (listener) listener(message...);
  };
  const auto instance = gpu::Instance::Create(std::move(options));
  if (!instance) {
    QOR_LOG_ERROR("[kestrane] no DiligentCore Vulkan factory");
    return false;
  }

  // Stays null when pipelines can be linked from parts; otherwise it holds the reason, which both
  // switches the feature off and ends up in the log.
  const char* no_library = nullptr;
  // Without an adapter no device is made, and the check below reports it as a failed creation.
  if (const std::optional<size_t> adapter = ChooseAdapter(*instance)) {
    no_library = WhyNoPipelineLibrary(*instance, instance->adapters()[*adapter]);
    render_device_ = instance->CreateDevice(
        *adapter, {.dynamic_rendering = cvars::kestrane_dynamic_rendering(),
                   .pipeline_library = !no_library,
                   .shader_float16 = fsr,
                   .compile_threads = threads ? threads : kDefaultCompileThreads});
  }
  if (!render_device_) {
    QOR_LOG_ERROR("[kestrane] could not create the Vulkan device");
    return false;
  }
  QOR_LOG_INFO(
      "[kestrane] game pipelines linked from parts (graphics pipeline libraries, D132): {}",
      no_library ? fmt::format("off: {}", no_library) : "on");
  return true;
}

// Width and height are judged separately. A reported 0 leaves the default of 16384 in place, while
// 32768 replaces it.
void Device::ReadViewportLimits() {
  const gpu::Limits& limits = render_device_->limits();
  if (limits.max_viewport_width >= kLeastCredibleViewport) {
    max_viewport_width_ = limits.max_viewport_width;
  }
  if (limits.max_viewport_height >= kLeastCredibleViewport) {
    max_viewport_height_ = limits.max_viewport_height;
  }
  QOR_LOG_INFO("[kestrane] viewports up to {}x{} host pixels", max_viewport_width_,
               max_viewport_height_);
}

bool Device::CreateSwapChain() {
  swap_chain_ = render_device_->CreateSwapChain(window_);
  if (!swap_chain_) {
    QOR_LOG_ERROR("[kestrane] could not create the swap chain on the game window");
    return false;
  }
  QOR_LOG_INFO("[kestrane] Vulkan device on {}; swap chain {}x{}", render_device_->info().name,
               swap_chain_->width(), swap_chain_->height());
  return true;
}

std::optional<std::string> Device::WindowedVsyncMode() {
  // The countdown starts at 0, so the first call checks the display and then every thirtieth after
  // it: calls 1, 31, 61. It moves only while V-Sync is chosen by the option, and calls in between
  // reuse the last answer.
  if (--display_check_countdown_ <= 0) {
    covers_display_ = CoversDisplay();
    display_check_countdown_ = kPresentsBetweenDisplayChecks;
  }
  if (covers_display_) return std::nullopt;
  std::string mode = cvars::kestrane_window_present_mode();
  if (mode != "mailbox" && mode != "immediate") return std::nullopt;
  return mode;
}

// Runs at each Present, so a changed option takes effect while the game runs. With
// kestrane_present_mode "vsync" and kestrane_window_present_mode "mailbox", a window smaller than
// its display gets mailbox, and vsync_applied_ becomes false.
void Device::ApplyPresentMode() {
  // Read once, because another thread may set it meanwhile and the two decisions below must agree.
  const bool forced = force_vsync_;
  std::string mode = forced ? "vsync" : cvars::kestrane_present_mode();
  const auto windowed = mode == "vsync" && !forced ? WindowedVsyncMode() : std::nullopt;
  if (windowed) mode = *windowed;
  // applied_present_mode_ holds nothing at first, so even the empty default differs from it and is
  // applied once. Returning here also keeps the messages below, and the warning about an unknown
  // mode, from repeating each frame.
  if (mode == applied_present_mode_) return;

  applied_present_mode_ = mode;
  vsync_applied_ = mode == "vsync";
  if (windowed) {
    QOR_LOG_INFO(
        "[kestrane] V-Sync in a window that does not cover its display (D182): presented with {} "
        "(kestrane_window_present_mode); the display queue drain (D172) does not act there",
        mode);
  }
  if (!swap_chain_) return;
  const PresentModeRow& row = FindPresentMode(mode);
  swap_chain_->SetPresentModes(row.preferred);
  QOR_LOG_INFO("[kestrane] present mode: {}", row.description);
}

// The flush comes first, so that the frame's recorded work is issued before its number is
// signalled. Without `wait` the result is 0.
double Device::Present(bool wait, bool show) {
  record_queue_->Flush();
  ApplyPresentMode();
  EndFrame(show);
  return wait ? WaitFramesInFlight() : 0;
}

// Leaves the present mode alone, since nothing is shown, and waits for frames in flight each time.
double Device::FinishFrame() {
  record_queue_->Flush();
  EndFrame(/*show=*/false);
  return WaitFramesInFlight();
}

void Device::EndFrame(bool show) {
  // Incremented first, so the first frame signals 1 and the fence's value equals the number of
  // finished frames.
  context().Signal(*frame_fence_, ++frames_signalled_);
  if (show && swap_chain_) {
    swap_chain_->Present();
  } else {
    context().FinishFrame();
  }
}

// With 5 frames it waits until the third is finished, which leaves two in flight. With 2 or fewer
// there is nothing to wait for; without that test the unsigned subtraction would wrap for 0 and 1.
double Device::WaitForFrameBefore(uint64_t frames) {
  if (frames <= kFramesInFlight) return 0;
  const auto start = std::chrono::steady_clock::now();
  frame_fence_->Wait(frames - kFramesInFlight);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

std::optional<gpu::Extent> Device::WindowExtent() const {
  const std::optional<platform::Size> size =
      swap_chain_ ? platform::ClientSize(window_) : std::nullopt;
  // A minimized window has an empty client area. Testing for positive sizes also makes the casts
  // to unsigned valid.
  if (!size || size->width <= 0 || size->height <= 0) return std::nullopt;
  return gpu::Extent{static_cast<uint32_t>(size->width), static_cast<uint32_t>(size->height)};
}

bool Device::WindowMatchesSwapChain() const {
  const std::optional<gpu::Extent> extent = WindowExtent();
  // An extent exists only when there is a swap chain, so the pointer may be used after the first
  // test.
  return extent && *extent == gpu::Extent{swap_chain_->width(), swap_chain_->height()};
}

// Recorded operations may still draw to the swap chain's images, so they run before it changes.
// Without an area the swap chain keeps its old size.
bool Device::ResizeToWindow() {
  record_queue_->Flush();
  const std::optional<gpu::Extent> extent = WindowExtent();
  if (extent) swap_chain_->Resize(extent->width, extent->height);
  return extent.has_value();
}

bool Device::CoversDisplay() const {
  // An unknown answer counts as covering, which keeps plain V-Sync instead of the windowed mode.
  return !window_ || platform::CoversMonitor(window_).value_or(true);
}

std::string Device::DriverText() const {
  // Empty before the device exists, so this can be called after a failed Create.
  if (!render_device_) return {};
  const gpu::AdapterInfo& info = render_device_->info();
  return common::DriverIdentity(info.vendor_id, info.device_id, info.driver_version,
                                info.pipeline_cache_uuid);
}

Device::FrameCounters Device::FrameStats() {
  // Brings the counters up to date with frames that are recorded but not yet signalled.
  record_queue_->Flush();
  const gpu::SubmissionCounters submissions = render_device_->submission_counters();
  return {frames_signalled_, frame_fence_->CompletedValue(), submissions.next,
          submissions.completed};
}

}  // namespace kestrane
