/*
 * Starts the game as a child process and follows it by polling. Watch hides the launcher once the
 * game has a visible window, and gives the exit code once, emptying game_ as it does. It reads
 * game_ unchecked, so it may be called only between a successful Start and that exit code. hidden_
 * outlasts the game, until ShowLauncher clears it.
 */
#include "launcher/app/game_session.h"

#include <SDL3/SDL.h>
#include <fmt/format.h>

#include <utility>

#include "common/identity.h"
#include "launcher/base/log.h"
#include "platform/desktop.h"
#include "platform/files.h"
#include "platform/foreground.h"

namespace launcher {
namespace {

// The game's end cuts the wait short; this only bounds how long the window's messages lie unread.
constexpr std::chrono::milliseconds kHiddenWait(250);

}  // namespace

std::optional<std::string> GameSession::Start(const platform::Path& folder,
                                              const std::string& arguments, const Texts& texts) {
  const std::string name = platform::ProgramFileName(common::kGameProgram);
  const platform::Path program = folder / name;
  LogLine("Play: starting {}{}", platform::Utf8FromPath(program), arguments);
  // Only a file known to be missing gets this message; after another error the start is still
  // tried and reports its own.
  if (const auto info = platform::Stat(program); !info && platform::IsMissing(info.error())) {
    return texts.Format(Text::kProgramNotFoundFormat, name, common::kLauncherProgram);
  }

  auto process = platform::ChildProcess::Start(
      {.program = program, .working_folder = folder, .typed_arguments = arguments});
  if (!process) {
    LogLine("the game could not be started: {}", platform::ErrorMessage(process.error()));
    return fmt::format("CreateProcess: {}", process.error().value());
  }
  game_ = std::move(*process);
  start_time_ = std::chrono::steady_clock::now();
  LogLine("the game runs (process {})", game_->id());
  return std::nullopt;
}

std::optional<uint32_t> GameSession::Watch() {
  // While the launcher is visible this only checks and returns at once, so the UI thread is not
  // held up.
  if (const auto exit_code = game_->WaitFor(hidden_ ? kHiddenWait : std::chrono::milliseconds(0))) {
    const std::chrono::duration<double> lasted = std::chrono::steady_clock::now() - start_time_;
    LogLine("the game exited (code 0x{:08X}) after {:.1f} s", *exit_code, lasted.count());
    game_.reset();
    return exit_code;
  }
  if (!hidden_ && platform::HasVisibleWindow(game_->id())) {
    LogLine("the game's window is on screen: the launcher hides");
    SDL_HideWindow(window_);
    hidden_ = true;
  }
  if (hidden_) {
    SDL_PumpEvents();
    // Must come before the flush below, which discards the request. The old value is kept, so a
    // quiet turn does not erase a request seen earlier.
    dropped_close_request_ =
        dropped_close_request_ || SDL_HasEvent(SDL_EVENT_WINDOW_CLOSE_REQUESTED);
    DropEventsButQuit();
  }
  return std::nullopt;
}

bool GameSession::ShowLauncher() {
  // If the game ended before it showed a window, the launcher was never hidden and only needs
  // bringing to the front.
  if (std::exchange(hidden_, false)) {
    // SDL's own activation would be refused, and only make the window's task bar button flash.
    SDL_SetHint(SDL_HINT_WINDOW_ACTIVATE_WHEN_SHOWN, "0");
    SDL_ShowWindow(window_);
    SDL_ResetHint(SDL_HINT_WINDOW_ACTIVATE_WHEN_SHOWN);
  }
  return platform::BringToFront(platform::NativeWindowOf(window_));
}

void DropEventsButQuit() {
  SDL_PumpEvents();
  // The range starts one past SDL_EVENT_QUIT, which leaves that event queued while input, window
  // and user events go.
  SDL_FlushEvents(SDL_EVENT_QUIT + 1, SDL_EVENT_LAST);
}

}  // namespace launcher
