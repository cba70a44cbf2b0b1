// A controller for a program that is not ours to change: preloaded into the launcher, it attaches an
// SDL virtual gamepad and presses its buttons as a test asks. The test writes SDL's button names
// ("a", "dpdown", "leftshoulder"), one a line, into the named pipe that HALVORN_GAMEPAD_PIPE names.
//
// Everything happens on the thread that polls SDL's events, inside SDL_PollEvent, so a press is
// seen by the launcher exactly as a real one: as SDL's gamepad events, in the order written.

#include <SDL3/SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "tests/support/launcher/virtual_gamepad.h"

namespace {

using Clock = std::chrono::steady_clock;

// ImGui takes a press and its release in separate frames, and the launcher may be idling between
// frames: a button stays down this long and for this many drained event queues, and up as long.
constexpr auto kHoldTime = std::chrono::milliseconds(80);
constexpr int kHoldTurns = 3;

class Pad {
 public:
  // Called before each of the launcher's polls.
  void Tick(bool queue_drained) {
    if (!SDL_WasInit(SDL_INIT_JOYSTICK)) {
      joystick_ = nullptr;  // SDL detached it with the subsystem; it comes back with it.
      return;
    }
    if (!joystick_ && !Attach()) return;
    ReadPipe();
    if (queue_drained) ++turns_;
    if (turns_ < kHoldTurns || Clock::now() - since_ < kHoldTime) return;

    if (held_) {
      SDL_SetJoystickVirtualButton(joystick_, *held_, false);
      held_.reset();
    } else if (!waiting_.empty()) {
      held_ = waiting_.front();
      waiting_.pop_front();
      SDL_SetJoystickVirtualButton(joystick_, *held_, true);
    } else {
      return;
    }
    turns_ = 0;
    since_ = Clock::now();
  }

 private:
  bool Attach() {
    const SDL_VirtualJoystickDesc description = test::DescribeGamepad({});
    joystick_ = SDL_OpenJoystick(SDL_AttachVirtualJoystick(&description));
    held_.reset();
    return joystick_ != nullptr;
  }

  void ReadPipe() {
    if (pipe_ < 0) {
      const char* path = std::getenv("HALVORN_GAMEPAD_PIPE");
      if (!path) return;
      pipe_ = open(path, O_RDONLY | O_NONBLOCK);
    }
    char buffer[256];
    for (ssize_t count; (count = read(pipe_, buffer, sizeof buffer)) > 0;) {
      for (char c : std::string_view(buffer, static_cast<size_t>(count))) {
        if (c != '\n') {
          line_ += c;
          continue;
        }
        const SDL_GamepadButton button = SDL_GetGamepadButtonFromString(line_.c_str());
        if (button != SDL_GAMEPAD_BUTTON_INVALID) waiting_.push_back(button);
        line_.clear();
      }
    }
  }

  SDL_Joystick* joystick_ = nullptr;
  int pipe_ = -1;
  std::string line_;
  std::deque<SDL_GamepadButton> waiting_;
  std::optional<SDL_GamepadButton> held_;
  int turns_ = kHoldTurns;
  Clock::time_point since_;
};

Pad pad;

}  // namespace

extern "C" SDL_DECLSPEC bool SDLCALL SDL_PollEvent(SDL_Event* event) {
  using Poll = bool(SDLCALL*)(SDL_Event*);
  static const auto real = reinterpret_cast<Poll>(dlsym(RTLD_NEXT, "SDL_PollEvent"));
  static bool drained = false;
  pad.Tick(std::exchange(drained, false));
  const bool got = real(event);
  drained = !got;
  return got;
}
