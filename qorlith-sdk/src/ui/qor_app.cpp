// The order of start-up and shut-down, and the environment: folders, configuration and log.
#include "qorlith-sdk/src/ui/qor_app.h"

#include "platform/files.h"
#include "platform/process.h"
#include "qor/filesystem.h"
#include "qor/log_capture_sink.h"
#include "qor/message_box.h"
#include "qor/path_flags.h"
#include "qor/system/kernel_state.h"
#include "qorlith-sdk/src/ui/one_shot_modes.h"

namespace qor {

// The modes exclude each other, and the first that applies wins: with both flags set, the
// achievements are written and the package is ignored, and HandleToolMode is not asked in either
// case. A one-shot job that fails still gives true here. Its failure is recorded by MarkFailed,
// and the run ends through the deferred quit.
bool QorApp::Initialize() {
  if (!SetupEnvironment()) return false;

  const std::string package = QOR_FLAG(install_content);
  if (QOR_FLAG(achievements_cache_only)) {
    QuitWhenRunning(WriteAchievementCacheOnly(paths_));
  } else if (!package.empty()) {
    QuitWhenRunning(InstallContentOnly(paths_, to_path(package)));
  } else if (!HandleToolMode()) {
    return StartTitle();
  } else {
    RequestDeferredQuit();
  }
  return true;
}

void QorApp::QuitWhenRunning(bool succeeded) {
  if (!succeeded) MarkFailed();
  RequestDeferredQuit();
}

bool QorApp::StartTitle() {
  // The window and the drawers come first, because ConstructRuntime hands them to the runtime, and
  // because an application that asks the player for folders needs something to draw on.
  if (!SetupPresentation()) return false;
  const std::optional<PathConfig> paths = ResolvePaths(paths_, MakeResumeCallback());
  // No paths yet is not a failure: the application keeps running with its window, and the resume
  // callback does the remaining two steps later.
  if (!paths) return true;
  if (!ConstructRuntime(*paths)) return false;
  LaunchModule();
  return true;
}

QorApp::ResumeCallback QorApp::MakeResumeCallback() {
  return [this](const PathConfig& paths) {
    // The player may close the window while the question is still open, and a runtime must not be
    // built then.
    if (closing_) return;
    if (ConstructRuntime(paths)) {
      LaunchModule();
    } else {
      // Initialize returned long ago, so no caller is left to take a false. The failure is
      // recorded and the quit requested here instead.
      MarkFailed();
      app_context().QuitFromUIThread();
    }
  };
}

bool QorApp::SetupEnvironment() {
  paths_ = PathsFromFlags();
  // The game's defaults are applied before the roots are copied, so the accessors agree with
  // paths_. The configuration is loaded before logging is set up, so that log settings in the file
  // count.
  FillPathDefaults(paths_);
  TakeRoots(paths_);
  config_file_ = paths_.config_file;
  if (platform::Exists(paths_.config_file)) cvar::LoadConfig(paths_.config_file);
  SetupLogging();
  LogFolders();
  return true;
}

void QorApp::TakeRoots(const PathConfig& paths) {
  game_data_root_ = paths.game_data_root;
  user_data_root_ = paths.user_data_root;
  update_data_root_ = paths.update_data_root;
  cache_root_ = paths.cache_root;
  metadata_root_ = paths.metadata_root;
}

PathConfig QorApp::PathsFromFlags() const {
  PathConfig paths;
  paths.game_data_root = to_path(FLAGS_game_data_root_storage_());
  paths.user_data_root = to_path(FLAGS_user_data_root_storage_());
  paths.update_data_root = to_path(FLAGS_update_data_root_storage_());
  paths.cache_root = to_path(FLAGS_cache_root_storage_());
  paths.metadata_root = to_path(FLAGS_metadata_root_storage_());
  paths.config_file = filesystem::GetExecutableFolder() / to_path(name() + ".toml");
  if (paths.user_data_root.empty())
    paths.user_data_root = filesystem::GetUserFolder() / to_path(name());
  // This follows the user data default because it builds on it: with user data in D:/save and no
  // cache flag, the cache is D:/save/cache.
  if (paths.cache_root.empty()) paths.cache_root = paths.user_data_root / "cache";
  return paths;
}

void QorApp::SetupLogging() {
  std::string level = FLAGS_log_level_storage_();
  // The verbose flag changes only the level info, to trace. Any other level, such as warn, stands.
  if (FLAGS_log_verbose_storage_() && level == "info") level = "trace";
  LogConfig config = BuildLogConfig(level, ParseCategoryLevelsFromConfig(paths_.config_file));
  config.app_name = name();
  config.log_folder = filesystem::GetExecutableFolder() / "logs";
  ConfigureLogging(config);
  ApplyLogCvarOverrides(config);
  InitLogging(config);
  RegisterLogLevelCallback();

  // The sink collects from here on, whether or not the console overlay is open. The console gets
  // this same sink each time it is created.
  log_sink_ = std::make_shared<LogCaptureSink>();
  AddSink(log_sink_);
  OnLoggingReady();
}

void QorApp::LogFolders() const {
  // The file was loaded before there was a log, so it is reported now.
  if (platform::Exists(paths_.config_file)) {
    QOR_LOG_DEBUG("Loaded config: {}", path_to_utf8(paths_.config_file));
  }
  QOR_LOG_DEBUG("{} starting", name());
  const std::pair<const char*, const std::filesystem::path&> folders[] = {
      {"Game directory:", paths_.game_data_root}, {"User data:", paths_.user_data_root},
      {"Update data:", paths_.update_data_root},  {"Cache root:", paths_.cache_root},
      {"Metadata root:", paths_.metadata_root},
  };
  for (const auto& [label, folder] : folders) {
    if (!folder.empty()) QOR_LOG_DEBUG("  {:<15} {}", label, path_to_utf8(folder));
  }
}

bool QorApp::Fail(const std::string& message) {
  QOR_LOG_ERROR("{}", message);
  ShowSimpleMessageBox(SimpleMessageBoxType::kError, message);
  return false;
}

void QorApp::OnClosing() {
  QOR_LOG_INFO("Window closing, shutting down...");
  // Set before the title is terminated: the exit watcher may wake as the title's thread ends, and
  // would otherwise ask for a quit in the middle of this.
  closing_ = true;
  if (kernel_state()) kernel_state()->TerminateTitle();
  // Guest threads cannot be made to end, and nothing may be destroyed under them.
  QOR_LOG_INFO("Title terminated; hard-exiting process.");
  input::mnk::ReleaseSystemShortcuts();
  FlushLogging();
  platform::ExitImmediately(0);
}

void QorApp::Shutdown() {
  // The overlays go first, while the window and the runtime they refer to still exist. The runtime
  // then lets go of the window and the drawer before either pointer can dangle.
  ShutdownOverlays();
  if (runtime_) {
    runtime_->set_window(nullptr);
    runtime_->set_imgui_drawer(nullptr);
    if (runtime_->input_system()) runtime_->input_system()->AttachWindow(nullptr);
  }
  if (window_) window_->SetPresenter(nullptr);
  // The watcher uses this object and its application context, so it must have ended before the
  // rest is torn down.
  if (exit_watcher_.joinable()) exit_watcher_.join();
  // The lock lasts for the whole if statement, so IsGameInputLive sees either a complete window or
  // none.
  if (const std::lock_guard lock(ui_objects_mutex_); window_) {
    window_->RemoveInputListener(this);
    window_->RemoveListener(this);
    window_.reset();
  }
  runtime_.reset();
}

}  // namespace qor
