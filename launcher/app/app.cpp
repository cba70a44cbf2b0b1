/*
 * Draws the launcher's frame and holds the state that pages and features share. Frame polls the
 * tasks and the features, then draws either a full-window screen or the current page with its
 * header and footer, and the dialogs after that. Playing, closing and restarting are only noted in
 * `request`, which the main loop carries out. The main loop reports back through OnGameStarted and
 * OnGameExited. Features hear of such moments through TellFeatures, in the order in which they
 * were added.
 */
#include "launcher/app/app.h"

#include <SDL3/SDL_events.h>
#include <SDL3/SDL_messagebox.h>

#include <algorithm>

#include "common/identity.h"
#include "launcher/app/command_line.h"
#include "launcher/app/window_layout.h"
#include "launcher/base/folders.h"
#include "launcher/base/log.h"
#include "launcher/base/watchdog.h"
#include "launcher/ui/kit.h"
#include "platform/desktop.h"

namespace launcher {
namespace {

// The result is a view into `address` and lasts no longer than that string. Only one trailing
// slash goes: "a//" is shown as "a/".
std::string_view AddressAsShown(std::string_view address) {
  for (const std::string_view scheme : {"https://", "http://"}) {
    if (address.starts_with(scheme)) address.remove_prefix(scheme.size());
  }
  if (address.ends_with('/')) address.remove_suffix(1);
  return address;
}

// The text is placed 18 + 22 = 40 units below the spinner's centre, which is itself 28 above the
// window's, so it starts 12 below the middle.
void DrawStartingOverlay(const Texts& texts) {
  constexpr float kRadius = 18;
  constexpr TextStyle kStyle{Font::kSemiBold, 18};
  BeginTopLayer("##starting");
  FillRect(WindowRect(), WithAlpha(color::kBackground, 0.88f));
  const ImVec2 center = WindowRect().GetCenter() - Scaled(0, 28);
  DrawSpinner(center, kRadius, 3);
  const std::string_view text = texts[Text::kStartingGame];
  DrawText(kStyle, center + ImVec2(-TextWidth(kStyle, text) / 2, Scaled(kRadius + 22)),
           color::kText, text);
  ImGui::End();
}

}  // namespace

// Members are initialised in the order in which app.h declares them, and later ones read earlier
// ones: `texts` and `game_folder` need `options`, and `install_flow` needs `game_folder` and
// `arguments`. They read the members because the parameters have been moved from by then.
App::App(LauncherOptions loaded_options, std::vector<std::string> launcher_arguments,
         SDL_Window* main_window)
    : options(std::move(loaded_options)),
      texts(ResolveLanguage(options.launcher_language)),
      arguments(std::move(launcher_arguments)),
      game_folder(options.path.parent_path()),
      window(main_window),
      install_flow(!GameDataPresent(game_folder, arguments) ||
                   HasArgument(arguments, kFirstRunArgument)) {
  busy.While(BusyReason::kFocusRequest, HasFocusRequest);
  busy.While(BusyReason::kAnimation, IsAnimating);
  // The install screen keeps DrawPages, which serves `focus`, from running; a focus still pending
  // would otherwise hold the launcher awake until the install ends.
  busy.While(BusyReason::kPageFocus, [this] { return focus.IsPending() && !install_flow; });
  busy.While(BusyReason::kGame, [this] { return game_running; });
  busy.While(BusyReason::kCompilingShaders, [this] { return compiling_shaders; });
}

App::~App() {
  // A later feature may hold on to an earlier one.
  while (!features_.empty()) features_.pop_back();
}

void App::AttachPage(PageId id, Page page) {
  pages_[static_cast<size_t>(id)] = std::move(page);
}

// `screens_` has two places and the index is not checked, so a further Screen needs a larger
// array.
void App::AttachScreen(Screen screen, std::function<void(ImVec2)> draw) {
  screens_[static_cast<size_t>(screen)] = std::move(draw);
}

void App::SetPage(PageId page, bool focus_first_item) {
  // Captures end before the page changes, so that none started on the old page lives on in the new
  // one.
  TellFeatures(&Feature::CancelCapture);
  SetCapturedItem(0);
  page_ = page;
  if (focus_first_item) focus.FocusFirstItem();
}

void App::StepCategory(int direction) {
  SetPage(NeighbourTabPage(page_, direction), true);
}

void App::SaveOptions() {
  // The flag is never cleared, so a later failure stays silent even when a save has worked in
  // between.
  if (!options.Save() && !std::exchange(save_failure_shown_, true)) ShowSaveFailure();
}

void App::ShowSaveFailure() const {
  const Text text =
      options.file_unreadable ? Text::kOptionsUnreadableFormat : Text::kOptionsNotSavedFormat;
  ShowErrorBox(texts.Format(text, platform::Utf8FromPath(options.path.filename())));
}

void App::SetLanguage(Language language) {
  texts = Texts(ResolveLanguage(language));
  TellFeatures(&Feature::OnLanguageChanged);
}

// The question shows the shortened address, but Open uses the whole one. It is captured by value
// because the answer comes in a later frame.
void App::AskOpenUrl(const std::string& address) {
  dialogs.ShowConfirm({.title = texts[Text::kOpenBrowserTitle],
                       .text = texts.Format(Text::kOpenBrowserBodyFormat, AddressAsShown(address)),
                       .action_label = texts[Text::kOpen],
                       .action = [address] { platform::OpenUrl(address); }});
}

void App::AskQuit() {
  dialogs.ShowConfirm({.title = texts[Text::kQuitLauncher],
                       .text = texts[Text::kQuitLauncherBody],
                       .action_label = texts[Text::kQuit],
                       .action = [this] { request = AppRequest::kClose; }});
}

void App::RequestRestart() {
  // The game ends with the launcher that started it.
  if (request == AppRequest::kNone && !game_running) request = AppRequest::kRestart;
}

void App::DrawFrame() {
  header.Draw(*this);
  footer.Show();
}

void App::Frame(ImVec2 window_size) {
  input.ApplyGlyphStyle();
  OpenPagesOnce();
  tasks.PollTasks();
  TellFeatures(&Feature::Poll);

  footer.NewFrame();
  // Chosen once, after the polls, and kept for the whole frame: a change to `install_flow` while
  // drawing takes effect in the next frame.
  const std::optional<Screen> screen = ShownScreen();
  BeginCanvas("##launcher");
  if (screen) {
    BeginFocusScan();  // Also ages the focus request, which would keep us busy for ever.
    if (const auto& draw = screens_[static_cast<size_t>(*screen)]) draw(window_size);
    EndFocusScan();
  } else {
    DrawPages();
  }
  ImGui::End();

  if (!screen) TellFeatures(&Feature::DrawOverlay);
  dialogs.Draw(texts, footer, input.ShowsFocusRing());
  footer.DrawFooter(texts);

  if (game_running) {
    DrawStartingOverlay(texts);
  } else {
    DrawPageFade(PageRect(), color::kBackground);
    DrawFocusRing();
  }
}

void App::OpenPagesOnce() {
  if (!install_flow && !std::exchange(pages_opened_, true)) TellFeatures(&Feature::OnPagesOpened);
}

// Compiling shaders comes before the install when both flags are set.
std::optional<Screen> App::ShownScreen() const {
  if (compiling_shaders) return Screen::kPipelines;
  if (install_flow) return Screen::kInstall;
  return std::nullopt;
}

void App::DrawPages() {
  if (page_ == PageId::kPlay) {
    DrawPlayBackdrop();
  } else {
    DrawPageBackdrop();
  }
  // `last_tab_group_` is empty in the first frame, so the launcher opens without a fade. Moving
  // between pages of one group does not fade either.
  if (last_tab_group_ && last_tab_group_ != TabGroupOf(page_)) StartPageFade();
  last_tab_group_ = TabGroupOf(page_);

  // The page or the header may call SetPage while being drawn, so the page that was begun is
  // remembered for the comparison below.
  const PageId drawn_page = page_;
  focus.BeginPage();
  if (CurrentPage().draw) CurrentPage().draw(PageRect());
  focus.EndPage();
  DrawFrame();
  focus.WrapAtHeader();

  if (ShortcutsAllowed()) HandleShortcuts();
  // Stored after the shortcuts, so that they still see the last frame's value. A popup that closes
  // after this line in frame 10 blocks them in frame 11, where the flag is cleared; they work
  // again in frame 12.
  popup_was_open_ = AnyPopupOpen();
  // The first item of a page that has just been opened is not known before its own frame.
  if (page_ == drawn_page) focus.Restore(input.ShowsFocusRing());
}

bool App::ShortcutsAllowed() const {
  // The press that closed a popup or ended a capture must not act on the page as well.
  return !AnyPopupOpen() && !popup_was_open_ && !CapturesInput() && !GamepadButtonHeldOver() &&
         !game_running;
}

// At most one shortcut acts in a frame. With both shoulder buttons pressed, the left one wins.
void App::HandleShortcuts() {
  const bool left = ActionPressed(GlyphAction::kLeftShoulder);
  if (left || ActionPressed(GlyphAction::kRightShoulder)) {
    const int direction = left ? -1 : +1;
    CurrentPage().shoulder ? CurrentPage().shoulder(direction) : StepCategory(direction);
  } else if (ImGui::IsKeyPressed(ImGuiKey_GamepadStart, /*repeat=*/false)) {
    request = AppRequest::kPlay;
  } else if (ActionPressed(GlyphAction::kView) && header.avatar) {
    header.avatar->open(true);
  } else if (page_ == PageId::kPlay && EnterPressedWithoutRing()) {
    request = AppRequest::kPlay;
  } else if (ActionPressed(GlyphAction::kBack)) {
    GoBack();
  }
}

// Each press undoes one step. On a page other than Play, with a captured item, a back item and no
// `back` of its own, the first press releases the capture, the second moves the focus to the back
// item and the third opens Play.
void App::GoBack() {
  if (HasCapturedItem()) {
    SetCapturedItem(0);
  } else if (focus.page_back_item != 0 && focus.page_back_item != ImGui::GetFocusID()) {
    RequestFocus(focus.page_back_item, true);
  } else if (CurrentPage().back) {
    CurrentPage().back();
  } else if (page_ == PageId::kPlay) {
    AskQuit();
  } else {
    SetPage(PageId::kPlay, true);
  }
}

bool App::HandleEvent(const SDL_Event& event) {
  if (event.type == SDL_EVENT_DROP_FILE) {
    if (event.drop.data) TellFeatures(&Feature::OnFileDropped, std::string(event.drop.data));
    return true;
  }
  // Comes before the features, which may consume the event: the input device is to be noticed
  // either way. The first feature to return true keeps the event from those added after it.
  input.Observe(event);
  return std::ranges::any_of(features_, [&](auto& feature) { return feature->HandleEvent(event); });
}

bool App::CapturesInput() const {
  return std::ranges::any_of(features_, &Feature::CapturesInput);
}

bool App::PostponePlay(const std::vector<std::string>& game_arguments) {
  OpenPagesOnce();  // The first run's Play button comes here before any page has been drawn.
  const bool postponed = std::ranges::any_of(
      features_, [&](auto& feature) { return feature->PostponePlay(game_arguments); });
  if (postponed) request = AppRequest::kNone;
  return postponed;
}

void App::OnGameStarted() {
  request = AppRequest::kNone;
  game_running = true;
  last_exit_code = 0;
  notice = {};
  TellFeatures(&Feature::OnGameStarted);
}

void App::OnGameExited(uint32_t exit_code) {
  // Drops whatever was asked for while the game ran, so that it does not act now.
  request = AppRequest::kNone;
  game_running = false;
  last_exit_code = exit_code;
  SetPage(PageId::kPlay, true);
  TellFeatures(&Feature::OnGameExited);
}

void App::WaitForTasks() {
  // The features are told of the closing only when no task is left running.
  tasks.WaitForAll();
  TellFeatures(&Feature::OnClosing);
}

void ShowErrorBox(const std::string& text) {
  LogLine("error shown: {}", text);
  // The message box blocks this thread until the player closes it, which the watchdog would
  // otherwise take for a hang.
  SetWatchdogPaused(true);
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, std::string(common::kLauncherProgram).c_str(),
                           text.c_str(), nullptr);
  SetWatchdogPaused(false);
}

}  // namespace launcher
