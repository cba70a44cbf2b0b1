// The launcher's event loop: a turn reads the events, acts on the App's request and draws a frame,
// or watches the game while that runs.
#pragma once

#include <optional>

#include "launcher/app/app.h"
#include "launcher/app/game_session.h"
#include "launcher/app/idle_throttle.h"
#include "launcher/app/input_router.h"
#include "launcher/app/main_window.h"
#include "platform/ui_renderer.h"

namespace launcher {

class MainLoop {
 public:
  MainLoop(App& app, MainWindow& window, platform::UiRenderer& renderer);

  // Until the App's request is to close or to restart.
  void Run();

 private:
  using Clock = IdleThrottle::Clock;

  // What is still to be logged about the player's way back from the game.
  struct Return {
    Clock::time_point time;
    bool first_input_logged = false;
    bool held_buttons_logged = false;
  };

  bool Closing() const;
  void Turn();
  void StartGame();
  void WatchGame();
  void HandleEvent(const SDL_Event& event);
  void CloseWhileGameRuns(const SDL_Event& event);
  void DrawFrame();
  void LogFirstInput(const SDL_Event& event);
  void LogHeldButtons();

  App& app_;
  MainWindow& window_;
  platform::UiRenderer& renderer_;
  InputRouter input_;
  IdleThrottle throttle_;
  GameSession game_;

  bool shown_ = false;
  bool close_after_game_ = false;  // The system asked while the game ran.
  std::optional<PageId> logged_page_;
  std::optional<Return> return_;
};

}  // namespace launcher
