#pragma once

// Runs frames of the launcher without a display, on a clock of its own. Input goes through SDL's
// events and the same routing as in the real program.
//
//   test::HeadlessLauncher launcher;
//   launcher.app().Add<DlcFeature>();
//   launcher.app().SetPage(PageId::kDlc, true);
//   launcher.Settle();
//   launcher.Press(SDLK_DOWN);

#include <SDL3/SDL_gamepad.h>
#include <SDL3/SDL_keycode.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "launcher/app/app.h"
#include "launcher/app/input_router.h"
#include "launcher/ui/context.h"
#include "platform/ui_renderer.h"
#include "tests/support/files.h"
#include "tests/support/launcher/virtual_gamepad.h"

namespace test {

// Stands in for the graphics device.
class RecordedTextures : public platform::TextureSource {
 public:
  ImTextureID CreateTextureRgba(const platform::Image& image) override;
  void ReleaseTexture(ImTextureID texture) override { alive.erase(texture); }

  int made = 0;
  platform::Image last;
  std::set<ImTextureID> alive;
};

// A controller that exists from its construction to its destruction. Changes show in the next
// frame.
class VirtualGamepad {
 public:
  using Model = GamepadModel;

  VirtualGamepad() : VirtualGamepad(Model{}) {}
  explicit VirtualGamepad(const Model& model);
  VirtualGamepad(const VirtualGamepad&) = delete;
  ~VirtualGamepad();

  SDL_JoystickID id() const { return SDL_GetJoystickID(joystick_); }
  void SetButton(SDL_GamepadButton button, bool down);
  void SetAxis(SDL_GamepadAxis axis, Sint16 value);

 private:
  SDL_Joystick* joystick_;
};

struct LauncherSetup {
  std::vector<std::string> arguments = {};
  bool game_installed = true;  // Puts an assets/default.xex into the folder.
  std::string options = {};    // The options file.
};

// One at a time. The window is 1280 x 760, at UI scale 1; the language is English.
class HeadlessLauncher {
 public:
  explicit HeadlessLauncher(LauncherSetup setup = {});
  ~HeadlessLauncher();

  // It has no features until the test adds them.
  launcher::App& app() { return *app_; }
  const TempFolder& folder() const { return folder_; }
  RecordedTextures& textures() { return textures_; }

  // Each is a sixtieth of a second.
  void Frames(int count = 1);
  // Frames until no task, focus request or animation is left.
  void Settle();
  [[nodiscard]] bool FramesUntil(const std::function<bool()>& condition);
  // A frame that draws only this, and not the App.
  void DrawAlone(const std::function<void()>& draw);

  // Each presses, lets go, and runs the few frames in which that takes effect.
  void Press(SDL_Keycode key, SDL_Keymod modifiers = SDL_KMOD_NONE);
  // Presses and lets go of each before the next frame, as keys reach a slow frame.
  void PressInOneFrame(std::initializer_list<SDL_Keycode> keys);
  void Press(VirtualGamepad& gamepad, SDL_GamepadButton button);
  void Click(ImVec2 position);
  void Type(const char* text);
  void Drop(const std::string& path);

  // The footer's texts, joined by ", ".
  std::string Hints() const;

 private:
  struct Sdl;

  void RunFrame(const std::function<void()>& draw);
  void Send(SDL_Event event);
  SDL_Event KeyEvent(SDL_Keycode key, bool down, SDL_Keymod modifiers = SDL_KMOD_NONE) const;

  TempFolder folder_;
  launcher::UiContext context_;
  std::unique_ptr<Sdl> sdl_;
  RecordedTextures textures_;
  launcher::TextureSourceScope texture_scope_{textures_};
  std::optional<launcher::App> app_;
  std::optional<launcher::InputRouter> input_;
};

}  // namespace test
