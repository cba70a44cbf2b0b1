// Carries SDL's input to the App and to ImGui, and decides in each frame whether the controller may
// navigate.
#pragma once

union SDL_Event;

namespace launcher {

class App;

class InputRouter {
 public:
  explicit InputRouter(App& app) : app_(app) {}

  // While the game runs, an event only keeps the list of controllers up to date.
  void Route(const SDL_Event& event);

  // Call before ImGui's back end reads the controller.
  void PrepareFrame();

  // A button that is held at the start, on coming back from the game or at the end of a capture was
  // meant for something else: the controller does not navigate until all have been let go.
  void WaitForRelease() { released_ = false; }
  bool released() const { return released_; }

 private:
  App& app_;
  bool released_ = false;
};

}  // namespace launcher
