#pragma once

// One run of the game program as the launcher sees it: starting it, stepping aside while its window
// is on screen, and coming back to the front when it ends. The game never outlives this object, or
// a launcher that crashes. For the UI thread.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "launcher/text/texts.h"
#include "platform/process.h"

struct SDL_Window;

namespace launcher {

class GameSession {
 public:
  explicit GameSession(SDL_Window* launcher_window) : window_(launcher_window) {}

  // Starts the game program of `folder` with `arguments` as FilterLauncherArguments gives them.
  // Gives the message for the player when that fails.
  [[nodiscard]] std::optional<std::string> Start(const platform::Path& folder,
                                                 const std::string& arguments, const Texts& texts);

  // Once a turn while the game runs; gives its exit code once it has ended. When the launcher is
  // hidden this waits for a moment, and drops all events but SDL_EVENT_QUIT.
  std::optional<uint32_t> Watch();
  bool launcher_hidden() const { return hidden_; }
  // Whether a request to close the window was among the events dropped since the last call.
  bool TakeDroppedCloseRequest() { return std::exchange(dropped_close_request_, false); }

  // After the game has ended. Returns whether the launcher's window is now in front.
  bool ShowLauncher();

 private:
  SDL_Window* const window_;
  std::optional<platform::ChildProcess> game_;
  std::chrono::steady_clock::time_point start_time_;
  bool hidden_ = false;
  bool dropped_close_request_ = false;
};

// Input meant for the game must not reach the launcher afterwards. A request to quit is kept, for
// that is how SDL reports a termination signal.
void DropEventsButQuit();

}  // namespace launcher
