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
#include <thread>
#include <vector>

#include "qor/logging_setup.h"
#include "qor/runtime.h"
#include "qor/ui/dialogs.h"
#include "qor/ui/window.h"
#include "qorlith-sdk/src/base/flags.h"
#include "qorlith-sdk/src/base/log.h"
#include "qorlith-sdk/src/ui/windowed_app.h"

namespace qor {

struct PathConfig : RootPaths {
  std::filesystem::path config_file;
};

class QorApp : public ui::WindowedApp, private ui::WindowListener, private ui::WindowInputListener {
 public:
  using ResumeCallback = std::function<void(PathConfig)>;

  bool Initialize() override;
  void Shutdown() override;

  void SetFrameStatsProvider(std::function<ui::FrameStats()> provider);

 protected:
  QorApp(ui::WindowedAppContext& context, std::string_view name, const PPCImageInfo& image)
      : WindowedApp(context, name), image_(image) {}

  // The phases of start-up, in order. Each has logged why when it returns false.

  virtual bool SetupEnvironment();
  // True when the run was a tool's, which has then run.
  virtual bool HandleToolMode() { return false; }
  virtual bool SetupPresentation();
  // An application that must ask the player first returns nothing, and calls `resume` later.
  virtual std::optional<PathConfig> ResolvePaths(const PathConfig& paths,
                                                 ResumeCallback /*resume*/) {
    return paths;
  }
  virtual bool ConstructRuntime(const PathConfig& paths);
  virtual void LaunchModule();

  // Points within those phases, in order.

  virtual void FillPathDefaults(PathConfig& /*paths*/) {}
  virtual void ConfigureLogging(LogConfig& /*config*/) {}
  virtual void OnLoggingReady() {}
  virtual void ConfigureRuntime(RuntimeConfig& /*config*/) {}
  // For a run without a graphics system.
  virtual std::unique_ptr<ui::ImmediateDrawer> CreateFallbackDrawer() { return nullptr; }
  virtual void LoadFonts(ImFontAtlas* /*atlas*/) {}
  virtual void ConfigureStyle(ImGuiStyle& /*imgui_style*/, ui::Style& /*style*/) {}
  virtual void CreateDialogs(ui::ImGuiDrawer* /*drawer*/) {}
  virtual void AdjustEntryPath(std::string& /*guest_path*/) {}
  virtual void OnModuleLoaded() {}
  virtual void OnPostSetup() {}
  virtual std::unique_ptr<ui::AchievementNotificationDialog> CreateAchievementToastDialog();
  virtual void OnBeforeLaunch() {}
  virtual void OnGuestThreadCreated(system::XThread* /*thread*/) {}

  // While the title runs.

  virtual std::unique_ptr<ui::AchievementsOverlayDialog> CreateAchievementsOverlayDialog();
  virtual void OnWindowResized(uint32_t /*width*/, uint32_t /*height*/) {}
  virtual void OnWindowLogicalSize(uint32_t /*width*/, uint32_t /*height*/) {}
  virtual void OnFocusChanged(bool /*focused*/) {}
  virtual void OnDpiChanged(float /*scale*/) {}
  // Three more window events, passed on as they come: a request to close, which false turns down,
  // then minimising and restoring.
  virtual bool OnWindowEvent3() { return true; }
  virtual void OnWindowEvent4() {}
  virtual void OnWindowEvent5() {}

  // At the end.

  // On the exit watcher's thread.
  virtual void OnGuestThreadExit(system::XThread* /*thread*/) {}
  // The first step of Shutdown: the last moment to use the window and guest memory.
  virtual void OnShutdown() {}
  virtual void DestroyDialogs() {}

  // For HandleToolMode: the program will end with a failure code.
  void MarkJobFailed() { job_failed_ = true; }

  const RootPaths& roots() const { return paths_; }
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
  void SetupLogging();
  void LogFolders() const;
  bool StartTitle();
  ResumeCallback MakeResumeCallback();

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
  bool LoadEntryModule();
  void SetupAchievementToast();
  void RunLaunchTask();
  void WatchForExit(const system::object_ref<system::XThread>& thread);

  bool OnCloseRequested() override { return OnWindowEvent3(); }
  void OnClosing() override;
  void OnMinimized() override { OnWindowEvent4(); }
  void OnRestored() override { OnWindowEvent5(); }
  void OnDpiChanged() override;
  void OnResizeEvent() override;
  void OnGotFocus() override;
  void OnLostFocus() override;
  bool OnKeyEvent(const ui::KeyEvent& event) override;

  PPCImageInfo image_;
  PathConfig paths_;
  RuntimeConfig runtime_config_;
  std::unique_ptr<Runtime> runtime_;
  std::thread exit_watcher_;
  std::atomic<bool> closing_ = false;
  bool job_failed_ = false;
  std::shared_ptr<LogCaptureSink> log_sink_;
  // The flags' change callbacks outlive the application; they do nothing once this is gone.
  std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
  std::function<ui::FrameStats()> frame_stats_provider_;

  // Held by IsGameInputLive, and by the UI thread to replace any of the next three.
  mutable std::mutex ui_objects_mutex_;
  std::unique_ptr<ui::Window> window_;
  std::unique_ptr<ui::ImGuiDrawer> imgui_drawer_;
  std::unique_ptr<ui::ImGuiDialog> overlays_[kOverlayCount];  // Null while closed.

  std::unique_ptr<ui::ImmediateDrawer> immediate_drawer_;
  std::shared_ptr<ui::AchievementNotificationDialog> toast_;
  uint64_t toast_callback_ = 0;
};

}  // namespace qor
