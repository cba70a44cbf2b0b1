// Keys and gamepads on their way from SDL, through a window without a display, to the prompts and
// the title.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <optional>

#include "qor/input/input_system.h"
#include "qor/ui/imgui_drawer.h"
#include "qor/ui/prompts.h"
#include "qor/ui/window.h"
#include "tests/support/runtime/scoped_flag.h"

namespace qor::ui {
namespace {

// An app context without a loop of its own. Step hands the queued SDL events to the listeners and
// then runs the deferred functions, so a test decides when anything happens.
class SteppedContext final : public WindowedAppContext {
 public:
  void Step() {
    for (SDL_Event event; SDL_PollEvent(&event);) {
      for (EventListener* listener : listeners_) listener->OnEvent(event);
    }
    ExecutePendingFunctionsFromUIThread(false);
  }

 private:
  // Nothing sleeps here, as the test itself calls Step.
  void WakeUIThread() override {}
};

// Makes textures of the requested size and discards all drawing, so ImGuiDrawer can run its frames
// without a GPU.
class BlindDrawer final : public ImmediateDrawer {
  std::unique_ptr<ImmediateTexture> MakeTexture(uint32_t width, uint32_t height,
                                                ImmediateTextureFilter, bool,
                                                const uint8_t*) override {
    return std::make_unique<ImmediateTexture>(width, height);
  }
  void AddBatch(const ImmediateDrawBatch&) override {}
  void AddDraw(const ImmediateDraw&) override {}
  void CloseBatch() override {}
};

// Joins a window, the dialogs and the input system as an application would. Tests inject SDL
// events, let them settle and compare answer_ with what the title reads.
class WindowInputTest : public testing::Test {
 protected:
  enum class Stroke { kDown, kRepeat, kUp };

  void SetUp() override {
    constexpr int kDialogsZOrder = 64;
    // Must come before the window is created, as SDL picks its video driver when video starts.
    SDL_SetHintWithPriority(SDL_HINT_VIDEO_DRIVER, "dummy", SDL_HINT_OVERRIDE);
    // Without this SDL drops gamepad input while no window has the focus.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    window_ = Window::Create(context_, "test");
    ASSERT_TRUE(window_ && window_->Open());
    drawer_.emplace(window_.get(), kDialogsZOrder);
    drawer_->SetImmediateDrawer(&blind_);
    input_ = input::CreateDefaultInputSystem(false);
    input_->AttachWindow(window_.get());
    input_->SetHostInputFilter(InvitePromptInputFilter);
    // The prompts read gamepads through GetStateForUI and the title through GetState, so a button
    // can work in a prompt while it is hidden from the title.
    const auto poll = [this](uint32_t user, input::X_INPUT_GAMEPAD& gamepad) {
      input::X_INPUT_STATE state;
      const bool connected = input_->GetStateForUI(user, &state) == input::kInputSuccess;
      gamepad = state.gamepad;
      return connected;
    };
    SetupInvitePrompt(&*drawer_, &context_, {[](bool) {}, poll});
  }

  // Which closes the prompts.
  void TearDown() override { drawer_.reset(); }

  // ImGui needs a frame to see an event, and another for what a dialog asked of it.
  void Settle() {
    UIDrawContext target = {.width = 1280, .height = 720};
    for (int frame = 0; frame < 3; ++frame) {
      context_.Step();
      drawer_->Draw(target);
    }
  }

  void Invite() {
    ShowInvitePrompt("Ada", [this](bool accepted) { answer_ = accepted; });
    Settle();
  }

  void Enter(Stroke stroke) {
    // A key event names its window by ID. SDL hands over the array of windows, which has to be
    // freed once the ID has been read.
    SDL_Window** windows = SDL_GetWindows(nullptr);
    SDL_Event event = {};
    event.type = stroke == Stroke::kUp ? SDL_EVENT_KEY_UP : SDL_EVENT_KEY_DOWN;
    event.key.windowID = SDL_GetWindowID(windows[0]);
    event.key.scancode = SDL_SCANCODE_RETURN;
    event.key.down = stroke != Stroke::kUp;
    event.key.repeat = stroke == Stroke::kRepeat;
    SDL_free(windows);
    SDL_PushEvent(&event);
    Settle();
  }

  SDL_Joystick* PlugInGamepad() {
    SDL_VirtualJoystickDesc description;
    SDL_INIT_INTERFACE(&description);
    description.type = SDL_JOYSTICK_TYPE_GAMEPAD;
    description.nbuttons = SDL_GAMEPAD_BUTTON_COUNT;
    SDL_Joystick* gamepad = SDL_OpenJoystick(SDL_AttachVirtualJoystick(&description));
    // Lets the news of the new device reach the input system before a test presses a button.
    Settle();
    return gamepad;
  }

  void Hold(SDL_Joystick* gamepad, SDL_GamepadButton button, bool down) {
    SDL_SetJoystickVirtualButton(gamepad, button, down);
    Settle();
  }

  uint16_t TitleSees(uint32_t user) {
    input::X_INPUT_STATE state;
    EXPECT_EQ(input_->GetState(user, &state), input::kInputSuccess);
    return state.gamepad.buttons;
  }

  // Order matters: the window and the drawer refer to the context and to blind_, and members are
  // destroyed in reverse.
  SteppedContext context_;
  BlindDrawer blind_;
  std::unique_ptr<Window> window_;
  std::optional<ImGuiDrawer> drawer_;
  std::unique_ptr<input::InputSystem> input_;
  // Empty until the prompt is answered, which tells no answer from a refusal.
  std::optional<bool> answer_;
};

TEST_F(WindowInputTest, AKeyThatIsStillHeldNeitherAnswersAPromptNorPlaysAfterIt) {
  const test::ScopedFlag keyboard("mnk_mode", "true");
  const test::ScopedFlag start("keybind_start", "Return");
  Enter(Stroke::kDown);
  EXPECT_EQ(TitleSees(0), input::kButtonStart);
  Invite();
  // The key went down before the prompt opened. Its repeats are no new press and must not accept.
  Enter(Stroke::kRepeat);
  EXPECT_EQ(answer_, std::nullopt);

  // A release and a fresh press do accept. That key is then still down, so its repeats must not
  // reach the title as Start.
  Enter(Stroke::kUp);
  Enter(Stroke::kDown);
  EXPECT_EQ(answer_, true);
  Enter(Stroke::kRepeat);
  EXPECT_EQ(TitleSees(0), 0);
}

TEST_F(WindowInputTest, TheButtonThatAnswersAPromptIsKeptFromTheTitle) {
  SDL_Joystick* gamepad = PlugInGamepad();
  Hold(gamepad, SDL_GAMEPAD_BUTTON_SOUTH, true);
  EXPECT_EQ(TitleSees(0), input::kButtonA);
  Invite();
  // South was held before the prompt opened, so it neither accepts nor stays visible to the title.
  EXPECT_EQ(answer_, std::nullopt);
  EXPECT_EQ(TitleSees(0), 0);

  // East is a fresh press and declines. It stays hidden from the title until it is released; only
  // the next press arrives as B.
  Hold(gamepad, SDL_GAMEPAD_BUTTON_EAST, true);
  Hold(gamepad, SDL_GAMEPAD_BUTTON_SOUTH, false);
  EXPECT_EQ(answer_, false);
  EXPECT_EQ(TitleSees(0), 0);
  Hold(gamepad, SDL_GAMEPAD_BUTTON_EAST, false);
  EXPECT_EQ(TitleSees(0), 0);
  Hold(gamepad, SDL_GAMEPAD_BUTTON_EAST, true);
  EXPECT_EQ(TitleSees(0), input::kButtonB);
}

TEST_F(WindowInputTest, APressAtTheTitleScreenMakesAGamepadTheProfiles) {
  PlugInGamepad();
  SDL_Joystick* second = PlugInGamepad();
  Hold(second, SDL_GAMEPAD_BUTTON_SOUTH, true);
  EXPECT_EQ(TitleSees(1), input::kButtonA);

  // While this is on, a press on the second gamepad makes it user 0. South is still held, so both
  // buttons show there, and user 1 stays connected with nothing pressed.
  input_->SetPrimaryPressWindow(true);
  Hold(second, SDL_GAMEPAD_BUTTON_START, true);
  EXPECT_EQ(TitleSees(0), input::kButtonA | input::kButtonStart);
  EXPECT_EQ(TitleSees(1), 0);
}

}  // namespace
}  // namespace qor::ui
