// From the resolved folders to a running title, and the wait for its end.
#include <algorithm>

#include "common/game_files.h"
#include "qor/filesystem.h"
#include "qor/kernel/kernel.h"
#include "qor/system/kernel_state.h"
#include "qor/system/session_service.h"
#include "qor/thread.h"
#include "qor/ui/prompts.h"
#include "qorlith-sdk/src/ui/one_shot_modes.h"
#include "qorlith-sdk/src/ui/qor_app.h"

namespace qor {
namespace {

// Both functions hold the input system by reference, so it must outlive the prompts that use them.
// When the state cannot be read, the caller's gamepad is left as it was.
ui::QuitPromptInput PromptInputOf(input::InputSystem& input) {
  return {
      .set_input_blocked =
          [&input](bool blocked) {
            blocked ? input.AddUIInputBlocker() : input.RemoveUIInputBlocker();
          },
      .poll_gamepad =
          [&input](uint32_t user_index, input::X_INPUT_GAMEPAD& gamepad) {
            input::X_INPUT_STATE state = {};
            if (input.GetStateForUI(user_index, &state) != 0) return false;
            gamepad = state.gamepad;
            return true;
          },
  };
}

// The entry's file under the game data, in UTF-8 with forward slashes: the guest path without its
// drive.
std::string EntryHostPath(std::string_view guest_path) {
  constexpr std::string_view kGameDrive = "game:\\";
  constexpr std::string_view kDiscDrive = "d:\\";
  std::string relative(guest_path);
  // The guest path game:\default.xex becomes default.xex, and d:\data\main.xex becomes
  // data/main.xex. The prefixes are matched by exact case, and a path with neither keeps its whole
  // text apart from the slashes.
  if (guest_path.size() > 2) {
    if (guest_path.starts_with(kGameDrive)) {
      relative.erase(0, kGameDrive.size());
    } else if (guest_path.starts_with(kDiscDrive)) {
      relative.erase(0, kDiscDrive.size());
    }
  }
  std::ranges::replace(relative, '\\', '/');
  return relative;
}

bool PromptsOwnInput(uint32_t user_index, const input::X_INPUT_GAMEPAD& gamepad) {
  // Both must see every state.
  const bool invite = ui::InvitePromptInputFilter(user_index, gamepad);
  // Kept as a statement of its own: inside one || expression, this call would be skipped whenever
  // the invite prompt had taken the input.
  const bool quit = ui::QuitPromptInputFilter(user_index, gamepad);
  return invite || quit;
}

}  // namespace

// Builds the runtime in steps that depend on each other: window and drawer are attached before
// Setup, input is connected after it, and the executable is loaded before the game's
// OnModuleLoaded and OnPostSetup. It runs from StartTitle or from the resume callback, and on
// false the title must not be launched.
bool QorApp::ConstructRuntime(const PathConfig& paths) {
  if (paths.game_data_root.empty()) return Fail("--game_data_root was not provided.");
  if (!platform::IsFolder(paths.game_data_root)) {
    return Fail("--game_data_root does not exist: " + path_to_utf8(paths.game_data_root));
  }
  // The resolved paths may differ from the flags', for example after the player chose a folder,
  // and the root accessors must then give the new ones.
  if (&paths != &paths_) TakeRoots(paths);

  runtime_ =
      std::make_unique<Runtime>(paths.game_data_root, paths.user_data_root, paths.update_data_root,
                                paths.cache_root, paths.metadata_root);
  runtime_->set_app_context(&app_context());
  if (window_) runtime_->set_window(window_.get());
  if (imgui_drawer_) runtime_->set_imgui_drawer(imgui_drawer_.get());
  // The runtime trusts the table's shape; a fault in it would show only once the game runs.
  if (const auto fault = FunctionTableFault(image_, replaced_functions_)) return Fail(*fault);
  // The configuration is moved into the runtime, graphics system included, so runtime_config_ must
  // not be relied on after this.
  if (const uint32_t status = runtime_->Setup(image_, std::move(runtime_config_));
      IsFailure(status)) {
    QOR_LOG_ERROR("Runtime setup failed: {:08X}", status);
    return false;
  }
  input::InputSystem* input = runtime_->input_system();
  if (input) input->AttachWindow(window_.get());
  if (image_.kernel_state_callback) image_.kernel_state_callback(kernel_state());
  if (input) ConnectInput(*input);

  if (!LoadEntryModule(paths.game_data_root)) return false;
  OnModuleLoaded();
  if (image_.guest_crt_heap &&
      !kernel::crt::InitHeap(QOR_FLAG(qorcrt_heap_size_mb), runtime_->memory())) {
    QOR_LOG_ERROR("Failed to initialize qorcrt heap");
    return false;
  }
  OnPostSetup();
  return true;
}

void QorApp::ConnectInput(input::InputSystem& input) {
  // The callback is set even without an ImGui drawer. The prompts below need one to be shown, so a
  // run without it goes without them.
  input.SetActiveCallback([this] { return IsGameInputLive(); });
  if (!imgui_drawer_) return;
  ui::SetupInvitePrompt(imgui_drawer_.get(), &app_context(), PromptInputOf(input));
  system::online::SessionService::SetInvitePrompt(ui::ShowInvitePrompt);
  ui::SetupQuitPrompt(imgui_drawer_.get(), &app_context(), PromptInputOf(input), [this] {
    // A confirmed quit takes the same way as the player closing the window, and does nothing
    // unless the window is open.
    if (window_ && window_->state() == ui::Window::State::kOpen) window_->RequestClose();
  });
  input.SetHostInputFilter(PromptsOwnInput);
}

bool QorApp::IsGameInputLive() const {
  const bool in_background_too = cvar::Query<bool>("input_background");
  const std::lock_guard lock(ui_objects_mutex_);
  // Without a window, focus is not required. With one, it must have a size and the focus, unless
  // input_background is set.
  if (window_ && !(HasSize(*window_) && window_->has_focus()) && !in_background_too) return false;
  const auto is_open = [](const auto& overlay) { return overlay != nullptr; };
  // Input is withheld only when an overlay is open and ImGui wants the mouse. An unfocused window
  // with input_background set therefore still feeds the game while the overlays are closed. The
  // lock above keeps these objects alive during the test.
  return !(mouse_capture_ && std::ranges::any_of(overlays_, is_open) && mouse_capture_->wanted());
}

bool QorApp::LoadEntryModule(const std::filesystem::path& game_data_root) {
  std::string entry = kDefaultEntryPath;
  AdjustEntryPath(entry);
  const std::string relative = EntryHostPath(entry);
  // The host file is looked up first so that a missing one gets a message with its path. The load
  // itself takes the guest path.
  const auto file = common::FindGameFile(game_data_root, relative);
  if (!file || !platform::IsFile(*file)) {
    return Fail("Entrypoint XEX not found: " + path_to_utf8(game_data_root / to_path(relative)));
  }
  const uint32_t status = runtime_->LoadXexImage(entry);
  // On success the || stops before Fail; otherwise Fail reports the error and supplies the false.
  return !IsFailure(status) || Fail(fmt::format("Failed to load XEX ({}): {:08X}", entry, status));
}

void QorApp::LaunchModule() {
  // Deferred, so Initialize or the resume callback returns before the launch begins.
  app_context().CallInUIThreadDeferred([this] { RunLaunchTask(); });
}

std::unique_ptr<ui::AchievementNotificationDialog> QorApp::CreateAchievementToastDialog() {
  if (!imgui_drawer_ || !immediate_drawer_ || !runtime_) return nullptr;
  return std::make_unique<ui::AchievementToastDialog>(imgui_drawer_.get(), immediate_drawer_.get(),
                                                      runtime_.get());
}

void QorApp::SetupAchievementToast() {
  if (!toast_) toast_ = CreateAchievementToastDialog();
  // A non-zero id means that the callback is already registered, so calling this again does not
  // deliver an event twice.
  if (!toast_ || toast_callback_ != 0 || !kernel_state()) return;
  toast_callback_ = kernel_state()->achievements().RegisterNotificationCallback(
      [weak_toast = std::weak_ptr(toast_)](const system::AchievementEvent& event) {
        // The callback holds the toast weakly: an event that comes after ShutdownOverlays has
        // dropped it does nothing, and one in progress keeps it alive until the call ends.
        if (const auto toast = weak_toast.lock()) toast->OnAchievementEvent(event);
      });
}

void QorApp::RunLaunchTask() {
  SetupAchievementToast();
  OnBeforeLaunch();
  // The thread is prepared here but started only by Resume below. The shader storage and
  // OnGuestThreadCreated therefore come before the title's code runs.
  const system::object_ref<system::XThread> thread = runtime_->PrepareModuleLaunch();
  if (!thread) {
    QOR_LOG_ERROR("Failed to launch module");
    MarkFailed();
    app_context().QuitFromUIThread();
    return;
  }
  const uint32_t title_id = kernel_state()->title_id();
  if (runtime_->graphics_system() && !runtime_->cache_root().empty() && title_id != 0) {
    QOR_LOG_INFO("Initializing shader storage for title {:08X}...", title_id);
    runtime_->graphics_system()->InitializeShaderStorage(runtime_->cache_root(), title_id, true);
  }
  OnGuestThreadCreated(thread.get());
  thread->Resume(nullptr);
  // std::thread copies its arguments, so the watcher holds its own reference to the guest thread
  // after this function returns.
  exit_watcher_ = std::thread(&QorApp::WatchForExit, this, thread);
}

void QorApp::WatchForExit(const system::object_ref<system::XThread>& thread) {
  thread::set_current_thread_name("Exit watcher");
  thread->Wait(0, 0, 0, nullptr);
  OnGuestThreadExit(thread.get());
  QOR_LOG_INFO("Execution complete");
  // When the window is closing, OnClosing ends the process and no quit is wanted. Otherwise the
  // title ended by itself, and the quit has to be made on the UI thread, not on this one.
  if (!closing_) app_context().CallInUIThread([this] { app_context().QuitFromUIThread(); });
}

}  // namespace qor
