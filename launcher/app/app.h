// The launcher's application object: what every page shares, and the frame that holds the pages.
// It knows no page and no feature; they attach themselves (see feature.h and docs/launcher.md).
// There is one, on the UI thread, made after the UI context and the fonts and destroyed before
// them.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "launcher/app/busy.h"
#include "launcher/app/dialogs.h"
#include "launcher/app/feature.h"
#include "launcher/app/footer.h"
#include "launcher/app/header.h"
#include "launcher/app/input_device.h"
#include "launcher/app/page_focus.h"
#include "launcher/app/page_id.h"
#include "launcher/app/task.h"
#include "launcher/options/launcher_options.h"
#include "launcher/text/texts.h"

struct SDL_Window;

namespace launcher {

// What the main loop is to do after this frame.
enum class AppRequest { kNone, kPlay, kClose, kRestart };

struct Page {
  // Gets the window less the header and the footer.
  std::function<void(const ImRect& area)> draw = {};
  // What Back does. By default it opens Play, and on Play it asks to quit.
  std::function<void()> back = {};
  // What the shoulder buttons do (-1 or +1). By default they change the tab.
  std::function<void(int direction)> shoulder = {};
};

// These take the whole window in place of the pages, and draw their own backdrop and frame.
enum class Screen { kInstall, kPipelines };

// The banner on the Play page. Starting the game clears it.
struct Notice {
  std::string text;
  bool warning = false;
};

class App {
 public:
  // `launcher_arguments` are without the program's name. The window is the parent of system
  // dialogs.
  App(LauncherOptions loaded_options, std::vector<std::string> launcher_arguments,
      SDL_Window* main_window);
  App(const App&) = delete;
  App& operator=(const App&) = delete;
  ~App();

  // Makes a feature, which is destroyed before those that were added earlier.
  template <typename F, typename... Arguments>
  F& Add(Arguments&&... values) {
    auto feature = std::make_unique<F>(*this, std::forward<Arguments>(values)...);
    return static_cast<F&>(*features_.emplace_back(std::move(feature)));
  }
  // Null when no such feature has been added (yet).
  template <typename F>
  F* Find() const {
    for (const auto& feature : features_) {
      if (auto* found = dynamic_cast<F*>(feature.get())) return found;
    }
    return nullptr;
  }
  void AttachPage(PageId id, Page page);
  void AttachScreen(Screen screen, std::function<void(ImVec2 window_size)> draw);

  // For pages.
  PageId page() const { return page_; }
  void SetPage(PageId page, bool focus_first_item);
  void StepCategory(int direction);
  // Tells the player of the first failure in a run.
  void SaveOptions();
  void SetLanguage(Language language);
  void AskOpenUrl(const std::string& address);
  void AskQuit();
  // Closes the launcher for the new version, unless a game is starting or running or something else
  // has been asked for. Call it in every frame in which an update is ready.
  void RequestRestart();
  // The header and the footer, for a Screen.
  void DrawFrame();

  // For the main loop.
  void Frame(ImVec2 window_size);
  // True when ImGui must not see the event.
  bool HandleEvent(const SDL_Event& event);
  bool CapturesInput() const;
  bool IsBusy() const { return busy.Holds(); }
  void ShowSaveFailure() const;
  // True, with the request withdrawn, when a feature has something to do before the game starts.
  bool PostponePlay(const std::string& game_arguments);
  void OnGameStarted();
  void WhileGameRuns() { TellFeatures(&Feature::WhileGameRuns); }
  void OnCloseWhileGameRuns() { TellFeatures(&Feature::OnCloseWhileGameRuns); }
  void OnGameExited(uint32_t exit_code);
  void WaitForTasks();

  LauncherOptions options;
  Texts texts;
  const std::vector<std::string> arguments;
  const std::filesystem::path game_folder;  // Holds the launcher, the game and the options file.
  SDL_Window* const window;

  AppRequest request = AppRequest::kNone;
  bool install_flow;               // Screen::kInstall is shown.
  bool compiling_shaders = false;  // Screen::kPipelines is shown.
  bool game_running = false;
  uint32_t last_exit_code = 0;
  Notice notice;

  BusyRule busy;
  TaskList tasks{busy};
  InputDevice input;
  PageFocus focus;
  Header header;
  Footer footer;
  Dialogs dialogs;

 private:
  template <typename... Parameters, typename... Values>
  void TellFeatures(void (Feature::*moment)(Parameters...), const Values&... values) {
    for (const auto& feature : features_) (feature.get()->*moment)(values...);
  }

  void OpenPagesOnce();
  std::optional<Screen> ShownScreen() const;
  const Page& CurrentPage() const { return pages_[static_cast<size_t>(page_)]; }
  void DrawPages();
  bool ShortcutsAllowed() const;
  void HandleShortcuts();
  void GoBack();

  PageId page_ = PageId::kPlay;
  std::optional<PageId> last_tab_group_;
  bool pages_opened_ = false;
  bool popup_was_open_ = false;
  bool save_failure_shown_ = false;

  std::array<Page, kPageCount> pages_;
  std::array<std::function<void(ImVec2)>, 2> screens_;
  std::vector<std::unique_ptr<Feature>> features_;
};

// Logs the text and shows it in the system's error box, with the watchdog paused meanwhile.
void ShowErrorBox(const std::string& text);

}  // namespace launcher
