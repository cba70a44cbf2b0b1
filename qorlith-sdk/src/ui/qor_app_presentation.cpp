// The graphics system, the window, and the overlay with its key binds.
#include "platform/window_errors.h"
#include "qor/kernel/kernel.h"
#include "qor/system/gpu_plugin.h"
#include "qor/system/kernel_state.h"
#include "qor/system/session_service.h"
#include "qor/ui/key_binds.h"
#include "qor/ui/presenter.h"
#include "qor/ui/prompts.h"
#include "qorlith-sdk/src/ui/qor_app.h"

namespace qor {
namespace {

QOR_DEFINE_STRING(gpu_plugin, "", "GPU",
                  "GPU emulation plugin to load at startup (e.g. 'xenos'); empty disables GPU "
                  "emulation")
    .lifecycle(cvar::Lifecycle::kStartup);
QOR_DEFINE_STRING(gpu_backend, "any", "GPU",
                  "Graphics backend of the GPU plugin: any (the first compiled in, D3D12 on "
                  "Windows), d3d12 or vulkan")
    .allowed({"any", "d3d12", "vulkan"})
    .lifecycle(cvar::Lifecycle::kStartup);

constexpr char kSdkVersion[] = "[qorlith-v0.10.0.0-dev.unknown-Release]";

// Who sees the window's input first.
constexpr int kDialogsZOrder = 64;
constexpr int kKeyBindsZOrder = 0;

// In the order of QorApp::Overlay.
constexpr struct {
  const char* name;
  const char* key;
  const char* description;
  bool debug_only;
} kOverlayBinds[] = {
    {"bind_debug_overlay", "F3", "Toggle debug overlay", true},
    {"bind_console", "Backtick", "Toggle console overlay", true},
    {"bind_settings", "F4", "Toggle settings overlay", true},
    {"bind_achievements", "F7", "Toggle achievements overlay", false},
};

// The changed value is ignored, because the size is worked out from the settings as a whole. That
// lets the width, height and resolution flags share this function.
void ApplyConfiguredSize(ui::Window& window, std::string_view /*value*/) {
  uint32_t width = 0, height = 0;
  ui::Window::ResolveConfiguredLogicalSize(width, height);
  window.SetDesiredLogicalSize(width, height);
}

// A window that reports a DPI of 0 counts as unscaled, which also keeps OnResizeEvent from
// dividing by zero.
uint32_t DpiOf(const ui::Window& window) {
  return window.dpi() != 0 ? window.dpi() : ui::Window::kBaseDpi;
}

}  // namespace

// Fills the runtime's configuration, then loads graphics, opens the window and builds the drawers.
// The defaults are set before ConfigureRuntime so that a game can replace any of them.
// ConstructRuntime later moves the configuration away, so whatever reads it must run in this
// phase.
bool QorApp::SetupPresentation() {
  runtime_config_.gpu_plugin = QOR_FLAG(gpu_plugin);
  runtime_config_.audio_factory = audio::sdl::SDLAudioSystem::Create;
  runtime_config_.input_factory = input::CreateDefaultInputSystem;
  runtime_config_.kernel_initializer = kernel::InitializeKernel;
  ConfigureRuntime(runtime_config_);
  if (!LoadGraphicsSystem()) return false;

  window_ = ui::Window::Create(app_context(), name());
  if (window_) {
    // The runtime's window has started SDL's video, and closing the window may race the desktop.
    platform::KeepRunningOnWindowSystemErrors();
    ConfigureWindow();
  }
  // A window that could not be created skips both ConfigureWindow and Open, and ends in the same
  // error as one that does not open.
  if (!window_ || !window_->Open()) {
    QOR_LOG_ERROR("Failed to create window");
    return false;
  }
  SetupDrawers();
  return true;
}

bool QorApp::LoadGraphicsSystem() {
  auto& graphics = runtime_config_.graphics;
  // A graphics system that the game set in ConfigureRuntime wins over the plugin. With neither,
  // graphics stays null, the status below is 0, and the run goes on without a graphics system.
  if (const std::string& plugin = runtime_config_.gpu_plugin; !graphics && !plugin.empty()) {
    const std::string backend = QOR_FLAG(gpu_backend);
    graphics = system::LoadGpuPlugin(plugin, backend);
    if (!graphics) {
      return Fail(fmt::format("Failed to load GPU plugin '{}' (backend '{}'). See log for details.",
                              plugin, backend));
    }
  }
  const uint32_t status = graphics ? graphics->SetupPresentation(app_context()) : 0;
  if (IsFailure(status)) QOR_LOG_ERROR("Graphics presentation setup failed: {:08X}", status);
  return !IsFailure(status);
}

void QorApp::ConfigureWindow() {
  window_->SetTitle(name() + " " + kSdkVersion);
  window_->AddListener(this);
  window_->AddInputListener(this, kKeyBindsZOrder);
  if (cvar::Query<bool>("fullscreen")) window_->SetFullscreen(true);
  window_->SetMonitor(cvar::Query<int>("monitor"));
  if (cvar::Query<bool>("cursor_auto_hide")) {
    window_->SetCursorAutoHideDelay(
        std::chrono::milliseconds(cvar::Query<int>("cursor_auto_hide_ms")));
    window_->SetCursorVisibility(ui::Window::CursorVisibility::kAutoHidden);
  }

  // The flag arrives as text. Only these three spellings turn fullscreen on; any other, such as 0
  // or false, turns it off. The function captures nothing, as FollowFlag takes a plain function
  // pointer.
  FollowFlag("fullscreen", [](ui::Window& window, std::string_view value) {
    window.SetFullscreen(value == "1" || value == "yes" || value == "true");
  });
  FollowFlag("fullscreen_exclusive",
             [](ui::Window& window, std::string_view) { window.RefreshFullscreen(); });
  FollowFlag("monitor", [](ui::Window& window, std::string_view value) {
    window.SetMonitor(cvar::ParseFlagInt(value, false));
  });
  FollowFlag("window_width", ApplyConfiguredSize);
  FollowFlag("window_height", ApplyConfiguredSize);
  // The new size is set first, so that the fullscreen refresh works with it.
  FollowFlag("resolution", [](ui::Window& window, std::string_view value) {
    ApplyConfiguredSize(window, value);
    window.RefreshFullscreen();
  });
}

void QorApp::FollowFlag(const char* flag, void (*apply)(ui::Window&, std::string_view value)) {
  // Always deferred: the settings dialog changes flags in the middle of painting the window.
  const auto on_change = [this, apply, alive = std::weak_ptr(alive_)](std::string_view,
                                                                      std::string_view value) {
    // The application can go away before the flag changes, or between the change and the deferred
    // call, so both places check. The weak pointer does not keep the token alive itself, and this
    // must not be touched until the check has passed. The value is copied into the task because a
    // string_view may refer to text that is gone by then. The window has its own check, since
    // Shutdown destroys it while the application still exists.
    if (alive.expired()) return;
    app_context().CallInUIThreadDeferred([this, apply, alive, value = std::string(value)] {
      if (!alive.expired() && window_) apply(*window_, value);
    });
  };
  cvar::RegisterChangeCallback(flag, on_change);
}

void QorApp::SetupDrawers() {
  system::IGraphicsSystem* graphics = runtime_config_.graphics.get();
  ui::Presenter* presenter = graphics ? graphics->presenter() : nullptr;
  // Without graphics, the game may supply a drawer of its own. With graphics, the drawer comes
  // from the provider, but only if there is a presenter too. If no drawer results, SetupOverlays
  // is skipped and imgui_drawer_ stays null, which later code has to check for.
  if (!graphics) {
    immediate_drawer_ = CreateFallbackDrawer();
  } else if (presenter && graphics->provider()) {
    immediate_drawer_ = graphics->provider()->CreateImmediateDrawer();
  }
  if (immediate_drawer_) {
    immediate_drawer_->SetPresenter(presenter);
    SetupOverlays(presenter, immediate_drawer_.get());
  }
  if (presenter) window_->SetPresenter(presenter);
}

void QorApp::SetupOverlays(ui::Presenter* presenter, ui::ImmediateDrawer* immediate_drawer) {
  // The capture dialog points to the ImGui drawer, so it must go before the assignment below
  // destroys an earlier drawer.
  mouse_capture_.reset();
  imgui_drawer_ = std::make_unique<ui::ImGuiDrawer>(
      window_.get(), kDialogsZOrder, [this](ImFontAtlas* atlas) { LoadFonts(atlas); },
      [this](ImGuiStyle& imgui_style, ui::Style& style) { ConfigureStyle(imgui_style, style); });
  imgui_drawer_->SetPresenter(presenter);
  imgui_drawer_->SetImmediateDrawer(immediate_drawer);
  mouse_capture_ = std::make_unique<ImGuiMouseCapture>(imgui_drawer_.get());
  // The overlay's number serves as the index into kOverlayBinds, so that table needs one row per
  // overlay in the same order. The toggle captures the number by value, as the loop variable is
  // gone when a key is pressed, and it captures this, so ShutdownOverlays has to unregister the
  // binds.
  for (int overlay = 0; overlay < kOverlayCount; ++overlay) {
    const auto& bind = kOverlayBinds[overlay];
    const auto toggle = [this, overlay] { ToggleOverlay(static_cast<Overlay>(overlay)); };
    ui::RegisterBind(bind.name, bind.key, bind.description, toggle, bind.debug_only);
  }
  // In the usual start-up the runtime is not constructed yet, so runtime() and kernel_state() give
  // null to a game that asks for them here.
  CreateDialogs(imgui_drawer_.get());
}

std::unique_ptr<ui::ImGuiDialog> QorApp::CreateOverlay(Overlay overlay) {
  switch (overlay) {
    case kDebugOverlay:
      return std::make_unique<ui::DebugOverlayDialog>(imgui_drawer_.get(), frame_stats_provider_);
    case kConsole:
      return std::make_unique<ui::ConsoleDialog>(imgui_drawer_.get(), log_sink_);
    case kSettings:
      return std::make_unique<ui::SettingsDialog>(imgui_drawer_.get(), config_file_);
    default:
      return CreateAchievementsOverlayDialog();
  }
}

std::unique_ptr<ui::AchievementsOverlayDialog> QorApp::CreateAchievementsOverlayDialog() {
  // Pressing the key before the runtime exists gives null, and the toggle then leaves the overlay
  // closed.
  if (!kernel_state() || !imgui_drawer_ || !immediate_drawer_) return nullptr;
  return std::make_unique<ui::AchievementsOverlayDialog>(
      imgui_drawer_.get(), immediate_drawer_.get(), runtime_.get(), kernel_state()->achievements());
}

void QorApp::ToggleOverlay(Overlay overlay) {
  // The first press finds an empty slot and creates a dialog; the second finds it filled, and the
  // assignment of null destroys it. Creation happens outside the lock, so the runtime's threads
  // wait only for the exchange and the destruction of the old dialog.
  auto dialog = overlays_[overlay] ? nullptr : CreateOverlay(overlay);
  const std::lock_guard lock(ui_objects_mutex_);
  overlays_[overlay] = std::move(dialog);
}

void QorApp::SetFrameStatsProvider(std::function<ui::FrameStats()> provider) {
  frame_stats_provider_ = std::move(provider);
  // The cast holds because CreateOverlay puts nothing but a DebugOverlayDialog in this slot. A
  // closed overlay needs no update: it gets the stored provider when it is next created.
  if (auto* overlay = static_cast<ui::DebugOverlayDialog*>(overlays_[kDebugOverlay].get())) {
    overlay->SetStatsProvider(frame_stats_provider_);
  }
}

// Takes things down in the reverse of their dependence: the game's dialogs, the binds that could
// open an overlay, the toast, the overlays, and at last the drawers they all point to. The lock
// keeps IsGameInputLive from reading an overlay or the mouse capture while it is destroyed.
void QorApp::ShutdownOverlays() {
  DestroyDialogs();
  for (const auto& bind : kOverlayBinds) ui::UnregisterBind(bind.name);
  // An id of 0 means that no callback is registered. Resetting it below keeps a second call from
  // unregistering it again.
  if (toast_callback_ != 0 && kernel_state()) {
    kernel_state()->achievements().UnregisterCallback(toast_callback_);
  }
  toast_callback_ = 0;
  toast_.reset();
  system::online::SessionService::SetInvitePrompt({});

  const std::lock_guard lock(ui_objects_mutex_);
  // The last opened first: the achievements overlay, the settings, the console, the debug overlay.
  for (auto overlay = std::rbegin(overlays_); overlay != std::rend(overlays_); ++overlay) {
    overlay->reset();
  }
  mouse_capture_.reset();
  if (imgui_drawer_) {
    imgui_drawer_->SetPresenter(nullptr);
    imgui_drawer_->SetImmediateDrawer(nullptr);
    imgui_drawer_.reset();
  }
  if (immediate_drawer_) {
    immediate_drawer_->SetPresenter(nullptr);
    immediate_drawer_.reset();
  }
}

void QorApp::OnDpiChanged() {
  // The scale is a ratio to the base DPI: a window at one and a half times kBaseDpi gives 1.5. The
  // cast to float keeps the division from dropping the fraction.
  if (window_) OnDpiChanged(static_cast<float>(DpiOf(*window_)) / ui::Window::kBaseDpi);
}

bool QorApp::HasSize(const ui::Window& window) {
  const auto state = static_cast<int>(window.state());
  return state >= 1 && state <= 4;
}

ui::Window::Size QorApp::WindowPixelSize() const {
  return HasSize(*window_) ? window_->pixel_size() : ui::Window::Size{};
}

void QorApp::OnResizeEvent() {
  if (!window_) return;
  const auto logical = [dpi = DpiOf(*window_)](uint32_t pixels) {
    // Adding dpi - 1 makes the integer division round up. If kBaseDpi is 96 and the window has
    // 144, then 1000 pixels give (96000 + 143) / 144 = 667, where plain division would give 666. A
    // width of 0 stays 0.
    return (pixels * ui::Window::kBaseDpi + dpi - 1) / dpi;
  };
  // A window in a state without a size reports 0 by 0, and both hooks are still called with that.
  const auto [width, height] = WindowPixelSize();
  OnWindowResized(width, height);
  OnWindowLogicalSize(logical(width), logical(height));
}

void QorApp::OnGotFocus() {
  audio::SetWindowInBackground(false);
  OnFocusChanged(true);
}

void QorApp::OnLostFocus() {
  audio::SetWindowInBackground(true);
  OnFocusChanged(false);
}

bool QorApp::OnKeyEvent(const ui::KeyEvent& event) {
  return ui::ProcessKeyEvent(event);
}

}  // namespace qor
