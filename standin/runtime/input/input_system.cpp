/*
 * Turns SDL's gamepad events and the window's key events into one controller state for each user.
 * Events arrive on the UI thread once AttachWindow has hooked the object up to a window, and are
 * stored under a mutex. Readers poll with GetStateForUI, which returns the stored state as it is,
 * or with GetState, which builds on it and adds the host's filter, the blockers and the tap strum.
 * User 0 is special: the keyboard can take the place of that user's gamepad, and the code tracks
 * which of the two was pressed last.
 */
#include "qor/input/input_system.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <utility>

#include "platform/library.h"
#include "standin/runtime/base/own_flags.h"
#include "standin/runtime/base/own_log.h"
#include "qor/runtime.h"
#include "qor/system/kernel_state.h"
#include "qor/ui/window.h"
#include "standin/runtime/input/keyboard_pad.h"
#include "standin/runtime/input/tap_strum.h"

namespace qor::input {
namespace {

// What the launcher's Controls page makes of each controller. This runtime reads every gamepad
// through SDL's standard mapping and reports it as the gamepad it is.
QOR_DEFINE_STRING(gamepad_remap, "", "Input", "Button mappings by pad type (unused here)");
QOR_DEFINE_STRING(gamepad_device_remap, "", "Input",
                  "Button mappings of single controllers (unused here)");
QOR_DEFINE_STRING(gamepad_whammy_calibration, "", "Input",
                  "Each guitar's whammy bar axis and range (unused here)");
QOR_DEFINE_STRING(gamepad_tilt_calibration, "", "Input",
                  "Each guitar's tilt axis and range (unused here)");
QOR_DEFINE_STRING(gamepad_device_subtypes, "", "Input",
                  "Each controller's part: 8 drums, 8:1 four-lane drums, 1 vocals (unused here)");

// Below the dialogs and above the key binds: a key on a control presses only that control.
constexpr int kKeyboardZOrder = 32;
constexpr uint32_t kPrimaryUser = 0;

// SDL names the face buttons by place, so the bottom one is A whatever is printed on it.
constexpr std::pair<SDL_GamepadButton, Button> kButtons[] = {
    {SDL_GAMEPAD_BUTTON_SOUTH, kButtonA},
    {SDL_GAMEPAD_BUTTON_EAST, kButtonB},
    {SDL_GAMEPAD_BUTTON_WEST, kButtonX},
    {SDL_GAMEPAD_BUTTON_NORTH, kButtonY},
    {SDL_GAMEPAD_BUTTON_BACK, kButtonBack},
    {SDL_GAMEPAD_BUTTON_START, kButtonStart},
    {SDL_GAMEPAD_BUTTON_LEFT_STICK, kButtonLeftThumb},
    {SDL_GAMEPAD_BUTTON_RIGHT_STICK, kButtonRightThumb},
    {SDL_GAMEPAD_BUTTON_LEFT_SHOULDER, kButtonLeftShoulder},
    {SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER, kButtonRightShoulder},
    {SDL_GAMEPAD_BUTTON_DPAD_UP, kButtonDpadUp},
    {SDL_GAMEPAD_BUTTON_DPAD_DOWN, kButtonDpadDown},
    {SDL_GAMEPAD_BUTTON_DPAD_LEFT, kButtonDpadLeft},
    {SDL_GAMEPAD_BUTTON_DPAD_RIGHT, kButtonDpadRight},
};

X_INPUT_GAMEPAD ReadGamepad(SDL_Gamepad* gamepad) {
  constexpr int kTriggerShift = 7;  // From 15 bits to 8.
  const auto axis = [&](SDL_GamepadAxis which) { return SDL_GetGamepadAxis(gamepad, which); };
  X_INPUT_GAMEPAD state;
  for (const auto& [sdl_button, button] : kButtons) {
    if (SDL_GetGamepadButton(gamepad, sdl_button)) state.buttons |= button;
  }
  // SDL's triggers run from 0 to 32767, and 32767 >> 7 is 255, the top of the byte.
  state.left_trigger = axis(SDL_GAMEPAD_AXIS_LEFT_TRIGGER) >> kTriggerShift;
  state.right_trigger = axis(SDL_GAMEPAD_AXIS_RIGHT_TRIGGER) >> kTriggerShift;
  // SDL's vertical axes point down; the complement turns them over without overflowing.
  state.thumb_lx = axis(SDL_GAMEPAD_AXIS_LEFTX);
  // A stick pushed fully up reads -32768 and ~(-32768) is 32767, where a negation would not fit 16
  // bits. A centred stick comes out as -1.
  state.thumb_ly = ~axis(SDL_GAMEPAD_AXIS_LEFTY);
  state.thumb_rx = axis(SDL_GAMEPAD_AXIS_RIGHTX);
  state.thumb_ry = ~axis(SDL_GAMEPAD_AXIS_RIGHTY);
  return state;
}

bool StartGamepads() {
  platform::KeepXInputLoaded();
  return SDL_InitSubSystem(SDL_INIT_GAMEPAD);
}

class SdlInputSystem final : public InputSystem,
                             private ui::EventListener,
                             private ui::WindowInputListener {
 public:
  // The && leaves SDL's gamepads alone when they are not wanted. has_gamepads_ is true only after
  // a successful start, so the destructor quits just what was started.
  explicit SdlInputSystem(bool use_gamepads) : has_gamepads_(use_gamepads && StartGamepads()) {}

  ~SdlInputSystem() override {
    // The window and its app context hold plain pointers to this object, so both must drop them
    // before it dies. A window that is still attached must therefore be alive here.
    AttachWindow(nullptr);
    if (has_gamepads_) SDL_QuitSubSystem(SDL_INIT_GAMEPAD);
  }

  void AttachWindow(ui::Window* window) override {
    if (window_) {
      window_->RemoveInputListener(this);
      window_->app_context().RemoveEventListener(this);
    }
    window_ = window;
    if (window_) {
      window_->AddInputListener(this, kKeyboardZOrder);
      window_->app_context().AddEventListener(this);
    }
  }

  void SetActiveCallback(std::function<bool()> callback) override {
    is_active_ = std::move(callback);
  }
  void SetHostInputFilter(std::function<bool(uint32_t, const X_INPUT_GAMEPAD&)> filter) override {
    filter_ = std::move(filter);
  }
  void AddUIInputBlocker() override { ++blockers_; }
  void RemoveUIInputBlocker() override { --blockers_; }
  void SetPrimaryPressWindow(bool open) override { press_window_open_ = open; }

  uint32_t GetState(uint32_t user_index, X_INPUT_STATE* state) override {
    if (const uint32_t result = GetStateForUI(user_index, state)) return result;
    X_INPUT_GAMEPAD& gamepad = state->gamepad;
    // The callbacks run while mutex_ is free. It is not recursive, so a callback that polls
    // through GetStateForUI would deadlock if it were held.
    const bool filtered = filter_ && filter_(user_index, gamepad);
    // Blanking still ends in success, so the title sees a controller at rest rather than an
    // unplugged one.
    if (filtered || blockers_ > 0 || (is_active_ && !is_active_())) gamepad = {};

    const std::lock_guard lock(mutex_);
    User& user = users_[user_index];
    gamepad.buttons = user.tap_strum.Apply(gamepad.buttons, PlaysOnKeyboard(user_index),
                                           std::chrono::steady_clock::now());
    // The packet number moves only when the reported state differs from the last one reported. If
    // that goes from A held at packet 7 to empty, this read returns packet 8, and equal reads
    // after it stay at 8.
    if (gamepad != user.last_read.gamepad) user.last_read = {state->packet_number + 1, gamepad};
    *state = user.last_read;
    return kInputSuccess;
  }

  uint32_t GetStateForUI(uint32_t user_index, X_INPUT_STATE* state) override {
    if (user_index >= kUserCount) return kInputNotConnected;
    const std::lock_guard lock(mutex_);
    const User& user = users_[user_index];
    const bool on_keyboard = PlaysOnKeyboard(user_index);
    // While the keyboard plays, the primary user counts as connected even without a gamepad. The
    // packet number is the one GetState last gave out; this read does not advance it.
    if (!on_keyboard && !user.gamepad) return kInputNotConnected;
    *state = {user.last_read.packet_number, on_keyboard ? keyboard_.state() : user.gamepad_state};
    return kInputSuccess;
  }

  bool TakeDeviceKindChange(uint32_t user_index) override {
    const std::lock_guard lock(mutex_);
    // The user is tested first, so asking about another user leaves the flag set. The exchange
    // clears it, so a change is reported once.
    return user_index == kPrimaryUser && std::exchange(primary_kind_changed_, false);
  }

 private:
  // A null gamepad marks a free slot. gamepad_state is what SDL last reported and last_read what
  // GetState last returned; the two can differ, as when input is blocked.
  struct User {
    SDL_Gamepad* gamepad = nullptr;
    X_INPUT_GAMEPAD gamepad_state;
    X_INPUT_STATE last_read;
    TapStrum tap_strum;
  };

  // The primary user plays on whichever of the keyboard and their gamepad was pressed last.
  bool PlaysOnKeyboard(uint32_t user_index) const {
    return user_index == kPrimaryUser && KeyboardPad::IsEnabled() &&
           (keyboard_pressed_last_ || !users_[kPrimaryUser].gamepad);
  }

  void NotePrimaryPress(bool on_keyboard) {
    // The caller holds mutex_. With mnk_mode off, or with no gamepad for the primary user, the
    // answer is the same before and after the press, so no change is noted.
    const bool was_on_keyboard = PlaysOnKeyboard(kPrimaryUser);
    keyboard_pressed_last_ = on_keyboard;
    primary_kind_changed_ |= was_on_keyboard != PlaysOnKeyboard(kPrimaryUser);
  }

  bool OnKeyEvent(const ui::KeyEvent& event) override {
    // A key whose press went to a dialog goes on repeating after the dialog has closed.
    if (event.repeat) return false;
    const std::lock_guard lock(mutex_);
    // SetKey comes first so that the held keys stay current even while mnk_mode is off; the event
    // then goes on to the listeners below.
    if (!keyboard_.SetKey(event.key, event.down) || !KeyboardPad::IsEnabled()) return false;
    if (event.down) NotePrimaryPress(true);
    return true;
  }

  bool OnMouseDown(const ui::MouseEvent& event) override {
    // Buttons 0 to 2 become keys 512 to 514, so they can be bound like keys.
    return OnKeyEvent({ui::kFirstMouseKey + event.button, true});
  }
  bool OnMouseUp(const ui::MouseEvent& event) override {
    return OnKeyEvent({ui::kFirstMouseKey + event.button, false});
  }

  void OnEvent(const SDL_Event& event) override {
    // Relies on the order of SDL's event values: the range holds axis motion, button down, button
    // up, added and removed.
    if (event.type < SDL_EVENT_GAMEPAD_AXIS_MOTION || event.type > SDL_EVENT_GAMEPAD_REMOVED)
      return;
    const std::lock_guard lock(mutex_);
    // Every gamepad event begins like this one.
    const SDL_JoystickID id = event.gdevice.which;
    SDL_Gamepad* const gamepad = SDL_GetGamepadFromID(id);
    const auto user = std::ranges::find(users_, gamepad, &User::gamepad);
    // A gamepad that is not open gives null, which would match the first free slot, so the pointer
    // is tested too.
    const bool connected = gamepad && user != users_.end();
    // SDL announces a gamepad twice when it has to make up a mapping for it.
    if (event.type == SDL_EVENT_GAMEPAD_ADDED && !connected) Connect(id);
    // The value dates from before Connect, so a gamepad that was just added returns here and stays
    // at rest until its next event.
    if (!connected) return;
    if (event.type == SDL_EVENT_GAMEPAD_REMOVED) {
      SDL_CloseGamepad(gamepad);
      *user = {};
      return;
    }
    user->gamepad_state = ReadGamepad(gamepad);
    if (event.type != SDL_EVENT_GAMEPAD_BUTTON_DOWN) return;
    // While the press window is open, whoever presses a button becomes the primary user. Whole
    // records trade places, packet numbers and tap strum included: a gamepad at index 2 moves to 0
    // and the former primary to 2. Afterwards `user` still points at the old slot, hence the
    // comparison by gamepad below.
    if (press_window_open_) std::swap(*user, users_[kPrimaryUser]);
    if (users_[kPrimaryUser].gamepad == gamepad) NotePrimaryPress(false);
  }

  void Connect(SDL_JoystickID id) {
    // Takes the lowest free slot. When there is none, the gamepad stays unopened and its later
    // events are ignored.
    const auto user = std::ranges::find(users_, nullptr, &User::gamepad);
    if (user == users_.end()) return;
    user->gamepad = SDL_OpenGamepad(id);
    if (!user->gamepad) return;
    const char* name = SDL_GetGamepadName(user->gamepad);
    QOR_LOG_INFO("Controller {}: {}", user - users_.begin() + 1, name ? name : "unnamed");
  }

  const bool has_gamepads_;
  ui::Window* window_ = nullptr;
  // No lock guards the two callbacks, so set them before other threads call GetState.
  std::function<bool()> is_active_;
  std::function<bool(uint32_t, const X_INPUT_GAMEPAD&)> filter_;
  std::atomic<int> blockers_ = 0;
  std::atomic<bool> press_window_open_ = false;

  std::mutex mutex_;  // Guards the rest.
  std::array<User, kUserCount> users_;
  KeyboardPad keyboard_;
  bool keyboard_pressed_last_ = false;
  bool primary_kind_changed_ = false;
};

// Null while there is no kernel state; the callers below then do nothing or return false.
InputSystem* RunningInputSystem() {
  const system::KernelState* kernel = system::kernel_state();
  return kernel ? kernel->runtime()->input_system() : nullptr;
}

}  // namespace

std::unique_ptr<InputSystem> CreateDefaultInputSystem(bool one_shot) {
  return std::make_unique<SdlInputSystem>(!one_shot);
}

void SetPrimaryPressWindow(bool open) {
  if (InputSystem* input = RunningInputSystem()) input->SetPrimaryPressWindow(open);
}

bool TakeDeviceKindChange(uint32_t user_index) {
  InputSystem* input = RunningInputSystem();
  return input && input->TakeDeviceKindChange(user_index);
}

void mnk::ReleaseSystemShortcuts() {
  // A keyboard grab sends system shortcuts such as Alt+Tab to the window; ending it gives them
  // back to the desktop.
  if (SDL_Window* window = SDL_GetGrabbedWindow()) SDL_SetWindowKeyboardGrab(window, false);
}

}  // namespace qor::input
