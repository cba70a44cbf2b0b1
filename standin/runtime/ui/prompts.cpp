/*
 * Puts yes-or-no questions to the player: whether to accept an invitation and whether to quit. A
 * Prompt accepts a question, opens its dialog through a deferred call on the UI thread, and closes
 * it there before passing the answer on. The input filters report whether a prompt owns a
 * gamepad's buttons. The quit question depends on an offer that lapses unless it is renewed. Setup
 * must come before a question, and ReleasePrompts undoes it for a drawer.
 */
#include "qor/ui/prompts.h"

#include <imgui.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "qor/ui/imgui_drawer.h"
#include "qor/ui/key_binds.h"
#include "qor/ui/windowed_app_context.h"
#include "standin/runtime/ui/release_prompts.h"

namespace qor::ui {
namespace {

using Clock = std::chrono::steady_clock;
using Answer = std::function<void(bool)>;

constexpr std::chrono::milliseconds kOfferLifetime(250);
constexpr char kQuitBind[] = "bind_quit";

// A question with two answers, which blocks the title's input while it is open.
class QuestionDialog : public ImGuiDialog {
 public:
  QuestionDialog(ImGuiDrawer* drawer, const QuitPromptInput& input, std::string question,
                 Answer answer)
      : ImGuiDialog(drawer),
        input_(input),
        question_(std::move(question)),
        answer_(std::move(answer)) {
    // Called without a check, here and in the destructor, so the input given to Setup must contain
    // this function by the time a question opens.
    input_.set_input_blocked(true);
  }
  ~QuestionDialog() override { input_.set_input_blocked(false); }

  void OnDraw(ImGuiIO& io) override {
    constexpr ImGuiWindowFlags kFlags =
        ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_AlwaysAutoResize;
    const ImVec2 button_size = ImVec2(10, 2.2f) * ImGui::GetFontSize();
    const uint16_t pressed = TakePresses();
    // The request holds for one frame, so it is repeated in each. It makes OnKeyEvent report keys
    // as used while the question is open.
    ImGui::SetNextFrameWantCaptureKeyboard(true);
    ImGui::SetNextWindowPos(io.DisplaySize / 2, ImGuiCond_Always, {0.5f, 0.5f});
    ImGui::Begin(question_.c_str(), nullptr, kFlags);
    ImGui::TextUnformatted(question_.c_str());
    ImGui::Spacing();
    // The button stands first in the condition because it must be drawn in every frame; the short
    // circuit may skip only the other tests.
    const bool yes = ImGui::Button("Yes (A, Enter)", button_size) || (pressed & input::kButtonA) ||
                     ImGui::IsKeyPressed(ImGuiKey_Enter, false);
    ImGui::SameLine();
    const bool no = ImGui::Button("No (B, Esc)", button_size) || (pressed & input::kButtonB) ||
                    ImGui::IsKeyPressed(ImGuiKey_Escape, false);
    ImGui::End();
    // The dialog stays open until a deferred call closes it, so the answer is emptied on first use
    // and cannot be given twice. If both are pressed in one frame, yes wins.
    if ((yes || no) && answer_) std::exchange(answer_, {})(yes);
  }

 private:
  uint16_t TakePresses() {
    uint16_t held = 0;
    for (uint32_t user = 0; user < input::kUserCount; ++user) {
      input::X_INPUT_GAMEPAD gamepad;
      if (input_.poll_gamepad(user, gamepad)) held |= gamepad.buttons;
    }
    // Keeps the buttons that are down now and were not at the last call: 0x1000 before and 0x3000
    // now gives 0x2000. The pads are merged first, so any user can answer.
    return held & ~std::exchange(held_, held);
  }

  QuitPromptInput input_;
  std::string question_;
  Answer answer_;
  uint16_t held_ = 0xFFFF;  // What is held as the dialog opens is no answer.
};

// Carries a question from any thread to a dialog on the UI thread, one at a time.
class Prompt {
 public:
  void Setup(ImGuiDrawer* drawer, WindowedAppContext* context, QuitPromptInput input) {
    // The old dialog goes first, while its drawer still exists, because its destructor removes it
    // from that drawer's list.
    dialog_.reset();
    drawer_ = drawer;
    input_ = std::move(input);
    const std::lock_guard lock(mutex_);
    context_ = context;
    open_ = false;
  }

  const ImGuiDrawer* drawer() const { return drawer_; }

  // False while another question is open, or before Setup.
  bool Ask(std::string question, Answer answer) {
    const std::lock_guard lock(mutex_);
    // The prompt counts as open from here, before the dialog exists, so a second question in
    // between is refused.
    if (!context_ || std::exchange(open_, true)) return false;
    context_->CallInUIThreadDeferred([=, this] { Open(question, answer); });
    return true;
  }

  // The button that answered must not reach the title either, so this lasts until it is released.
  bool OwnsButtons(uint32_t user, const input::X_INPUT_GAMEPAD& gamepad) {
    const std::lock_guard lock(mutex_);
    bool& owned = owns_buttons_[user % input::kUserCount];
    // Suppose A gives the answer: the buttons are owned while the prompt is open, stay owned while
    // A is held after it closes, and are free once a state with no buttons arrives.
    owned = open_ || (owned && gamepad.buttons != 0);
    return owned;
  }

 private:
  void Open(const std::string& question, const Answer& answer) {
    // Setup may have cleared the drawer between the question and this deferred call.
    if (!drawer_) return;
    dialog_ = std::make_unique<QuestionDialog>(drawer_, input_, question, [=, this](bool yes) {
      // The dialog is in the middle of drawing itself.
      context_->CallInUIThreadDeferred([=, this] {
        // Closing comes first, so input is unblocked and the prompt is free again if the answer
        // asks another question.
        Close();
        answer(yes);
      });
    });
  }

  void Close() {
    dialog_.reset();
    const std::lock_guard lock(mutex_);
    open_ = false;
  }

  // The UI thread's.
  ImGuiDrawer* drawer_ = nullptr;
  QuitPromptInput input_;
  std::unique_ptr<QuestionDialog> dialog_;

  std::mutex mutex_;
  WindowedAppContext* context_ = nullptr;
  bool open_ = false;
  bool owns_buttons_[input::kUserCount] = {};
};

Prompt invite_prompt;
Prompt quit_prompt;
std::function<void()> quit_action;  // The UI thread's.
// Atomic, so an offer can be made and checked on different threads without a lock.
std::atomic<Clock::time_point> quit_offered_until;

void AskToQuitIfOffered() {
  if (!IsQuitPromptOffered()) return;
  quit_prompt.Ask("Quit the game?", [](bool yes) {
    if (yes && quit_action) quit_action();
  });
}

}  // namespace

void SetupInvitePrompt(ImGuiDrawer* drawer, WindowedAppContext* context, QuitPromptInput input) {
  invite_prompt.Setup(drawer, context, std::move(input));
}

void SetupQuitPrompt(ImGuiDrawer* drawer, WindowedAppContext* context, QuitPromptInput input,
                     std::function<void()> quit) {
  quit_prompt.Setup(drawer, context, std::move(input));
  quit_action = std::move(quit);
  RegisterBind(kQuitBind, "Escape", "Quit, from the title screen or the main menu",
               AskToQuitIfOffered, false);
}

void ReleasePrompts(const ImGuiDrawer* drawer) {
  if (invite_prompt.drawer() == drawer) invite_prompt.Setup(nullptr, nullptr, {});
  // A drawer that does not hold the quit prompt leaves its bind and action alone.
  if (quit_prompt.drawer() != drawer) return;
  UnregisterBind(kQuitBind);
  quit_action = {};
  quit_prompt.Setup(nullptr, nullptr, {});
}

void ShowInvitePrompt(const std::string& inviter, std::function<void(bool)> answer) {
  // A refused question counts as a no, given at once on the caller's thread; otherwise the answer
  // comes on the UI thread.
  if (!invite_prompt.Ask(inviter + " invites you to play. Join?", answer)) answer(false);
}

void OfferQuitPrompt() {
  // Offers at 0 and 200 ms keep the prompt available until 450 ms. Nothing needs to withdraw it.
  quit_offered_until = Clock::now() + kOfferLifetime;
}

bool IsQuitPromptOffered() {
  return Clock::now() < quit_offered_until.load();
}

bool InvitePromptInputFilter(uint32_t user_index, const input::X_INPUT_GAMEPAD& gamepad) {
  return invite_prompt.OwnsButtons(user_index, gamepad);
}

bool QuitPromptInputFilter(uint32_t user_index, const input::X_INPUT_GAMEPAD& gamepad) {
  // While the prompt owns the buttons, a held Back button does not ask again.
  if (quit_prompt.OwnsButtons(user_index, gamepad)) return true;
  if (gamepad.buttons & input::kButtonBack) AskToQuitIfOffered();
  // Checked again because the question may have just been accepted, and then this very press must
  // be kept from the title.
  return quit_prompt.OwnsButtons(user_index, gamepad);
}

}  // namespace qor::ui
