// The generic host of a translated title. It owns everything of one run: folders, log, window,
// overlay and runtime. A game derives from it and overrides the steps that it wants to change.
//
// Everything runs on the UI thread, except where noted. The sources are divided by phase:
// qor_app.cpp (order of events, folders, log), qor_app_presentation.cpp and qor_app_runtime.cpp.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "qor/logging_setup.h"
#include "qor/runtime.h"
#include "qor/ui/dialogs.h"
#include "qor/ui/window.h"
#include "qorlith-sdk/src/base/flags.h"
#include "qorlith-sdk/src/base/log.h"
#include "qorlith-sdk/src/ui/function_table.h"
#include "qorlith-sdk/src/ui/mouse_capture.h"
#include "qorlith-sdk/src/ui/path_config.h"
#include "qorlith-sdk/src/ui/runtime_status.h"
#include "qorlith-sdk/src/ui/windowed_app.h"

namespace qor {

// The virtual operations are in the order that the game's subclass is built against: keep it.
class QorApp : public ui::WindowedApp, private ui::WindowListener, private ui::WindowInputListener {
 public:
  using ResumeCallback = std::function<void(PathConfig)>;

  bool Initialize() override;
  void Shutdown() override;

  void SetFrameStatsProvider(std::function<ui::FrameStats()> provider);

 protected:
  QorApp(ui::WindowedAppContext& context, std::string_view name, const PPCImageInfo& image,
         std::string_view detail)
      : WindowedApp(context, name, detail), image_(image) {}

  virtual void ConfigureRuntime(RuntimeConfig& /*config*/) {}
  virtual void AdjustEntryPath(std::string& /*guest_path*/) {}
  virtual void OnPostSetup() {}
  virtual void CreateDialogs(ui::ImGuiDrawer* /*drawer*/) {}
  // The first step of Shutdown: the last moment to use the window and guest memory.
  virtual void DestroyDialogs() {}
  virtual void FillPathDefaults(PathConfig& /*paths*/) {}
  virtual void ConfigureLogging(LogConfig& /*config*/) {}
  // An application that must ask the player first returns nothing, and calls `resume` later.
  virtual std::optional<PathConfig> ResolvePaths(const PathConfig& paths,
                                                 ResumeCallback /*resume*/) {
    return paths;
  }
  virtual void LoadFonts(ImFontAtlas* /*atlas*/) {}
  virtual void ConfigureStyle(ImGuiStyle& /*imgui_style*/, ui::Style& /*style*/) {}
  virtual void OnLoggingReady() {}
  // True when the run was a tool's, which has then run.
  virtual bool HandleToolMode() { return false; }
  virtual void OnModuleLoaded() {}
  virtual void OnBeforeLaunch() {}
  virtual void OnGuestThreadCreated(system::XThread* /*thread*/) {}
  // On the exit watcher's thread.
  virtual void OnGuestThreadExit(system::XThread* /*thread*/) {}
  // For a run without a graphics system.
  virtual std::unique_ptr<ui::ImmediateDrawer> CreateFallbackDrawer() { return nullptr; }
  virtual void OnWindowLogicalSize(uint32_t /*width*/, uint32_t /*height*/) {}
  virtual void OnWindowResized(uint32_t /*width*/, uint32_t /*height*/) {}
  // Three more window events, passed on as they come: a request to close, which false turns down,
  // then minimising and restoring.
  virtual bool OnWindowEvent3() { return true; }
  virtual void OnFocusChanged(bool /*focused*/) {}
  virtual void OnDpiChanged(float /*scale*/) {}
  virtual void OnWindowEvent4() {}
  virtual void OnWindowEvent5() {}
  virtual std::unique_ptr<ui::AchievementsOverlayDialog> CreateAchievementsOverlayDialog();
  virtual std::unique_ptr<ui::AchievementNotificationDialog> CreateAchievementToastDialog();

  // The phases of start-up, in order. Each has logged why when it returns false.
  virtual bool SetupEnvironment();
  virtual bool ConstructRuntime(const PathConfig& paths);
  virtual bool SetupPresentation();
  virtual void LaunchModule();

  // The window's 2nd event: ends the process at once. An override stops what must not be cut off
  // in the middle, and then calls this.
  void OnClosing() override;

  // The native functions that the image's guest function table names in place of guest functions,
  // each of which it must name once: ConstructRuntime checks the table before the runtime takes it.
  // They must outlive the application.
  void SetReplacedFunctions(std::span<const ReplacedFunction> functions) {
    replaced_functions_ = functions;
  }

  // Only the window's states 1 to 4 have a size.
  static bool HasSize(const ui::Window& window);

  // The roots in effect.
  const std::filesystem::path& game_data_root() const { return game_data_root_; }
  const std::filesystem::path& user_data_root() const { return user_data_root_; }
  const std::filesystem::path& cache_root() const { return cache_root_; }
  Runtime* runtime() const { return runtime_.get(); }
  ui::Window* window() const { return window_.get(); }
  system::KernelState* kernel_state() const {
    return runtime_ ? runtime_->kernel_state() : nullptr;
  }

 private:
  enum Overlay { kDebugOverlay, kConsole, kSettings, kAchievements, kOverlayCount };

  // Logs the message, shows it to the player and gives false.
  static bool Fail(const std::string& message);

  PathConfig PathsFromFlags() const;
  void TakeRoots(const PathConfig& paths);
  void SetupLogging();
  void LogFolders() const;
  bool StartTitle();
  ResumeCallback MakeResumeCallback();
  // For the modes that end the run as soon as it begins.
  void QuitWhenRunning(bool succeeded);

  bool LoadGraphicsSystem();
  void ConfigureWindow();
  void FollowFlag(const char* flag, void (*apply)(ui::Window&, std::string_view value));
  void SetupDrawers();
  void SetupOverlays(ui::Presenter* presenter, ui::ImmediateDrawer* immediate_drawer);
  std::unique_ptr<ui::ImGuiDialog> CreateOverlay(Overlay overlay);
  void ToggleOverlay(Overlay overlay);
  void ShutdownOverlays();

  void ConnectInput(input::InputSystem& input);
  // On the runtime's threads.
  bool IsGameInputLive() const;
  bool LoadEntryModule(const std::filesystem::path& game_data_root);
  void SetupAchievementToast();
  void RunLaunchTask();
  void WatchForExit(const system::object_ref<system::XThread>& thread);

  // The window's events, in the order of its listener's table.
  bool OnCloseRequested() override { return OnWindowEvent3(); }
  void OnMinimized() override { OnWindowEvent4(); }
  void OnRestored() override { OnWindowEvent5(); }
  void OnDpiChanged() override;
  void OnResizeEvent() override;
  void OnGotFocus() override;
  void OnLostFocus() override;
  bool OnKeyEvent(const ui::KeyEvent& event) override;
  ui::Window::Size WindowPixelSize() const;

  PPCImageInfo image_;
  PathConfig paths_;
  RuntimeConfig runtime_config_;
  std::filesystem::path game_data_root_;
  std::filesystem::path user_data_root_;
  std::filesystem::path update_data_root_;
  std::filesystem::path cache_root_;
  std::filesystem::path metadata_root_;
  std::unique_ptr<Runtime> runtime_;
  // Held by IsGameInputLive, and by the UI thread to replace the window, the ImGui drawer or an
  // overlay.
  mutable std::mutex ui_objects_mutex_;
  std::unique_ptr<ui::Window> window_;
  std::thread exit_watcher_;
  std::atomic<bool> closing_ = false;
  std::unique_ptr<ui::ImmediateDrawer> immediate_drawer_;
  std::unique_ptr<ui::ImGuiDrawer> imgui_drawer_;
  std::unique_ptr<ImGuiMouseCapture> mouse_capture_;  // With the ImGui drawer.
  std::shared_ptr<LogCaptureSink> log_sink_;
  std::unique_ptr<ui::ImGuiDialog> overlays_[kOverlayCount];  // Null while closed.
  std::shared_ptr<ui::AchievementNotificationDialog> toast_;
  uint64_t toast_callback_ = 0;
  std::function<ui::FrameStats()> frame_stats_provider_;
  std::filesystem::path config_file_;
  // After the fields of every title: what the image's table must name (SetReplacedFunctions).
  std::span<const ReplacedFunction> replaced_functions_;
  // The flags' change callbacks outlive the application; they do nothing once this is gone.
  std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};

}  // namespace qor
