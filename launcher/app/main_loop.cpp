/*
 * Runs the launcher turn by turn until the App asks to close or restart. A turn starts or watches
 * the game, sleeps if nothing happens, hands out the queued events and draws a frame. The App's
 * request field drives it: HandleEvent sets it to close, and a turn starts the game when it finds
 * kPlay there. When the game ends, WatchGame brings back controllers, window and swap chain, and
 * leaves in return_ what the logging of the first input and of held buttons needs.
 */
#include "launcher/app/main_loop.h"

#include <SDL3/SDL_events.h>

#include <string>
#include <utility>

#include "launcher/app/command_line.h"
#include "launcher/base/log.h"
#include "launcher/base/watchdog.h"
#include "launcher/controls/controllers.h"
#include "launcher/ui/context.h"
#include "launcher/ui/kit.h"
#include "platform/desktop.h"
#include "platform/process.h"
#include "platform/session_end.h"

namespace launcher {
namespace {

constexpr int kMinimizedWaitMilliseconds = 100;
constexpr std::chrono::seconds kHeldTooLong{3};

bool IsFullscreenKey(const SDL_Event& event) {
  if (event.type != SDL_EVENT_KEY_DOWN || event.key.repeat) return false;
  return event.key.key == SDLK_F11 ||
         (event.key.key == SDLK_RETURN && (event.key.mod & SDL_KMOD_ALT));
}

void LogWindowEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_EVENT_WINDOW_MINIMIZED:
      return LogLine("window minimized");
    case SDL_EVENT_WINDOW_RESTORED:
      return LogLine("window restored");
    case SDL_EVENT_WINDOW_OCCLUDED:
      return LogLine("window occluded");
    case SDL_EVENT_WINDOW_FOCUS_GAINED:
      return LogLine("focus back");
    case SDL_EVENT_WINDOW_FOCUS_LOST:
      return LogLine("focus lost: the foreground is {}", platform::DescribeForegroundWindow());
    default:
      return;
  }
}

// Null for what the player did not do on purpose.
const char* InputName(const SDL_Event& event) {
  switch (event.type) {
    case SDL_EVENT_KEY_DOWN:
      return "a key";
    case SDL_EVENT_MOUSE_BUTTON_DOWN:
      return "a mouse button";
    case SDL_EVENT_MOUSE_WHEEL:
      return "the mouse wheel";
    case SDL_EVENT_GAMEPAD_BUTTON_DOWN:
      return "a controller button";
    default:
      return nullptr;
  }
}

// ImGui gets no events while the game runs, so a held key would go on repeating. It also hands out
// queued input a frame at a time, so a double click could start the game a second time.
void ForgetInput() {
  ImGuiIO& io = ImGui::GetIO();
  io.ClearEventsQueue();
  io.ClearInputKeys();
  io.ClearInputMouse();
}

const char* FocusWords(const MainWindow& window) {
  return window.HasKeyboardFocus() ? "with the keyboard focus" : "without the keyboard focus";
}

}  // namespace

MainLoop::MainLoop(App& app, MainWindow& window, platform::UiRenderer& renderer)
    : app_(app), window_(window), renderer_(renderer), input_(app), game_(window.get()) {}

void MainLoop::Run() {
  LogLine("controllers at the start: {}", DescribeControllers());
  platform::CallAtSessionEnd(platform::NativeWindowOf(window_.get()), [this] {
    LogLine("the session ends");
    if (app_.game_running) app_.OnCloseWhileGameRuns();
  });
  while (!Closing()) Turn();
}

bool MainLoop::Closing() const {
  return app_.request == AppRequest::kClose || app_.request == AppRequest::kRestart;
}

void MainLoop::Turn() {
  WatchdogBeat();
  SetWatchdogPaused(app_.game_running);
  if (!app_.game_running) RestartControllersAfterInstaller();
  if (app_.request == AppRequest::kPlay) StartGame();
  if (app_.game_running) WatchGame();
  // A hidden launcher leaves its events in the queue and draws nothing. A waiting quit is the
  // exception: it has to reach HandleEvent, which notes that the system asked.
  if (game_.launcher_hidden() && !SDL_HasEvent(SDL_EVENT_QUIT)) return;

  // A held button sends no new events, but navigation must go on repeating, so it counts as busy.
  if (throttle_.BeginTurn(app_.IsBusy() || AnyNavigationButtonHeld())) {
    // With a null event the wait leaves what arrived in the queue for the loop below.
    SDL_WaitEventTimeout(nullptr, IdleThrottle::kIdleFrameInterval.count());
  }
  for (SDL_Event event; !Closing() && SDL_PollEvent(&event);) HandleEvent(event);

  if (app_.request != AppRequest::kNone || !throttle_.ShouldDraw(Clock::now())) return;
  if (window_.IsMinimized()) {
    // No frame is counted here, so ShouldDraw goes on saying yes; this wait keeps the loop from
    // spinning.
    SDL_WaitEventTimeout(nullptr, kMinimizedWaitMilliseconds);
  } else {
    DrawFrame();
  }
}

void MainLoop::StartGame() {
  // Stored while the window is still visible: StoreState takes no size from a hidden one.
  window_.StoreState(app_.options);
  app_.SaveOptions();
  const std::string arguments =
      FilterLauncherArguments(platform::TypedCommandLine(), {kLauncherArgumentPrefix});
  // Asked before the controllers are closed, so a postponed start leaves them open.
  if (app_.PostponePlay(arguments)) return;

  CloseControllers();
  const std::optional<std::string> error = game_.Start(app_.game_folder, arguments, app_.texts);
  ForgetInput();
  if (!error) return app_.OnGameStarted();

  ShowErrorBox(*error);
  LogLine("the game did not start");
  // Undoes CloseControllers, or the launcher would be left without controllers. The App is told of
  // an exit with code 0, although OnGameStarted was not called.
  StartControllers();
  app_.OnGameExited(0);
}

void MainLoop::WatchGame() {
  app_.WhileGameRuns();
  const std::optional<uint32_t> exit_code = game_.Watch();
  if (game_.TakeDroppedCloseRequest()) {
    // Made to look like the window's close button, not like a quit, so the launcher stays once the
    // game has ended.
    SDL_Event close{.type = SDL_EVENT_WINDOW_CLOSE_REQUESTED};
    CloseWhileGameRuns(close);
  }
  if (!exit_code) return;

  // The order matters: the controllers are started first, then whatever has queued up by now is
  // dropped, then ImGui's own input, so that nothing pressed in the game acts on the launcher. A
  // quit is kept, since the system's request must still be obeyed.
  StartControllers();
  DropEventsButQuit();
  ForgetInput();
  app_.OnGameExited(*exit_code);

  // The App has been told of the exit by now, so the launcher can close without showing its window
  // again.
  if (std::exchange(close_after_game_, false)) {
    LogLine("closing: {}", "Windows asked");
    app_.request = AppRequest::kClose;
    return;
  }

  const bool in_front = game_.ShowLauncher();
  renderer_.RemakeSwapChain("back from the game");
  LogLine("back: {}, {}", in_front ? "in front" : "NOT in front (another window has it)",
          FocusWords(window_));
  LogLine("controllers after the game: {}", DescribeControllers());
  return_ = Return{Clock::now()};
  input_.WaitForRelease();
  // Gives the launcher 31 turns of drawing without sleep after the return.
  throttle_.Wake();
}

void MainLoop::HandleEvent(const SDL_Event& event) {
  throttle_.Observe(event);
  LogWindowEvent(event);
  if (event.type == SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED) {
    renderer_.ResizeSwapChain({event.window.data1, event.window.data2});
  }
  const bool close_request =
      event.type == SDL_EVENT_WINDOW_CLOSE_REQUESTED || event.type == SDL_EVENT_QUIT;
  // Must come before the ordinary close below, which would end the loop with the game still
  // running.
  if (app_.game_running && close_request) return CloseWhileGameRuns(event);
  if (app_.game_running) return input_.Route(event);

  LogFirstInput(event);
  if (close_request) {
    LogLine("closing: {}",
            event.type == SDL_EVENT_QUIT ? "Windows asked" : "the window was closed");
    app_.request = AppRequest::kClose;
  } else if (IsFullscreenKey(event) && !app_.CapturesInput()) {
    // Only logged: a box would hold up the close that the system may ask for next.
    if (window_.ToggleFullscreen(app_.options) && !app_.options.Save()) {
      LogLine("the options could not be saved");
    }
  } else {
    input_.Route(event);
  }
}

// Closing now would end the game with the launcher, and whatever the player has not saved with it.
// So the launcher waits for the game, and closes after it when the system asked. But it may be
// ended before that, so the play time so far is written at once.
void MainLoop::CloseWhileGameRuns(const SDL_Event& event) {
  const bool system = event.type == SDL_EVENT_QUIT;
  app_.OnCloseWhileGameRuns();
  LogLine("closing asked while the game runs ({}): its play time so far is written; {}",
          system ? "Windows asked" : "the window was closed",
          system ? "the launcher closes once the game has ended" : "the launcher stays");
  // Once set it stays set: a later click on the close button does not take back the system's
  // request.
  close_after_game_ = close_after_game_ || system;
}

void MainLoop::DrawFrame() {
  const Size size = window_.ClientSize();
  const ImVec2 pixels(static_cast<float>(size.width), static_cast<float>(size.height));
  FitUiToWindow(pixels);
  // Has to run before NewFrame, where the back end reads the controller, and before
  // LogHeldButtons, which asks for the released state set here.
  input_.PrepareFrame();
  LogHeldButtons();
  if (std::exchange(logged_page_, app_.page()) != app_.page()) {
    LogLine("page: {}", PageName(app_.page()));
  }

  renderer_.NewFrame();
  ImGui::NewFrame();
  app_.Frame(pixels);
  ImGui::Render();
  renderer_.PresentFrame(color::kBackground);

  if (const auto report = throttle_.CountFrame(Clock::now())) {
    LogLine(
        "drawing all the time: {} frames in {:.1f} s; busy: {}; a controller held: {}; "
        "events (SDL type x count): {}",
        report->frames, report->seconds, app_.IsBusy() ? app_.busy.DescribeBusy() : "no",
        AnyNavigationButtonHeld() ? "yes" : "no", report->events);
  }
  // Only now, so that the window never shows empty.
  if (!std::exchange(shown_, true)) {
    SDL_ShowWindow(window_.get());
    SDL_RaiseWindow(window_.get());
  }
}

void MainLoop::LogFirstInput(const SDL_Event& event) {
  // The flag is exchanged last, so mouse motion and other events without a name do not use up the
  // one line.
  if (!return_ || !InputName(event) || std::exchange(return_->first_input_logged, true)) return;
  const std::chrono::duration<double> since = Clock::now() - return_->time;
  LogLine("first input after the game, {:.1f} s after it: {}, the window {}", since.count(),
          InputName(event), FocusWords(window_));
}

// A stuck button would leave the controller dead with nothing to show why.
void MainLoop::LogHeldButtons() {
  if (!return_ || return_->held_buttons_logged || app_.game_running) return;
  if (input_.released()) return_->held_buttons_logged = true;
  // Letting go within three seconds ends the watch without a line: released after 1 s logs
  // nothing, still held at 3.1 s logs once.
  if (input_.released() || Clock::now() - return_->time <= kHeldTooLong) return;

  std::string held;
  // This range of ImGui's keys has the buttons and triggers but not the stick directions, which
  // come after R3.
  for (int index = ImGuiKey_GamepadStart; index <= ImGuiKey_GamepadR3; ++index) {
    const auto key = static_cast<ImGuiKey>(index);
    if (ImGui::IsKeyDown(key)) held.append(held.empty() ? "" : ", ").append(ImGui::GetKeyName(key));
  }
  LogLine("the controller does not navigate yet: {} held", held);
  return_->held_buttons_logged = true;
}

}  // namespace launcher
