// One part of the launcher with state of its own: the DLC library, the profiles, the controls. The
// App holds one of each, made by a line in launcher/pages/features.cpp. A feature attaches its
// pages, tasks and busy reasons in its constructor, and overrides the moments that it cares about.
// All of them come on the UI thread, to the features in the order in which they were added.
#pragma once

#include <string>
#include <vector>

union SDL_Event;

namespace launcher {

class App;

class Feature {
 public:
  explicit Feature(App& app) : app_(app) {}
  Feature(const Feature&) = delete;
  Feature& operator=(const Feature&) = delete;
  virtual ~Feature() = default;

  // The game is installed and the pages are about to show: at the start, or after the first run's
  // installation. Comes once.
  virtual void OnPagesOpened() {}

  // Before every frame, whatever is shown. Must not block.
  virtual void Poll() {}
  // After the page and before the App's dialogs: the place for a dialog of the feature's own.
  virtual void DrawOverlay() {}

  // True keeps the event from later features and from ImGui.
  virtual bool HandleEvent(const SDL_Event&) { return false; }
  virtual void OnFileDropped(const std::string& /*utf8_path*/) {}

  // While true, as when a key is being assigned, the launcher's own shortcuts and controller
  // navigation are off. They come back once every controller button has been let go.
  virtual bool CapturesInput() const { return false; }
  // Another page is being opened.
  virtual void CancelCapture() {}

  virtual void OnLanguageChanged() {}

  // The game is about to start. True withdraws the request; the feature may raise it again later.
  virtual bool PostponePlay(const std::string& /*game_arguments*/) { return false; }
  virtual void OnGameStarted() {}
  // Every turn of the main loop, also while the launcher is hidden.
  virtual void WhileGameRuns() {}
  // The system or the player asked the launcher to close, which may end it before the game: the
  // moment to write what must not be lost.
  virtual void OnCloseWhileGameRuns() {}
  // Also after a start that failed.
  virtual void OnGameExited() {}

  // The tasks have ended; stop whatever else runs. Workers are joined by their destructors.
  virtual void OnClosing() {}

 protected:
  App& app_;
};

}  // namespace launcher
