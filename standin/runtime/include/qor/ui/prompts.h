// The two questions that the host puts to the player over the title: whether to accept an
// invitation and whether to quit. A gamepad or the mouse answers them, and while one is open the
// title's controllers are at rest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>

#include "qor/export.h"
#include "qor/input/gamepad.h"

namespace qor::ui {

class ImGuiDrawer;
class WindowedAppContext;

struct QuitPromptInput {
  std::function<void(bool)> set_input_blocked;
  // False for a user without a controller.
  std::function<bool(uint32_t user_index, input::X_INPUT_GAMEPAD&)> poll_gamepad;
};

// The program builds this record and the runtime calls through it, so its layout is fixed.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(QuitPromptInput, set_input_blocked) == 0);
static_assert(offsetof(QuitPromptInput, set_input_blocked) <
              offsetof(QuitPromptInput, poll_gamepad));
#pragma GCC diagnostic pop
static_assert(
    std::is_same_v<decltype(QuitPromptInput::set_input_blocked), std::function<void(bool)>>);
static_assert(std::is_same_v<decltype(QuitPromptInput::poll_gamepad),
                             std::function<bool(uint32_t, input::X_INPUT_GAMEPAD&)>>);

// On the UI thread.

QOR_API void SetupInvitePrompt(ImGuiDrawer* drawer, WindowedAppContext* context, QuitPromptInput input);
QOR_API void SetupQuitPrompt(ImGuiDrawer* drawer, WindowedAppContext* context, QuitPromptInput input,
                     std::function<void()> quit);

// From any thread.

// `answer` runs on the UI thread, except that an invitation that cannot be shown is declined at
// once.
QOR_API void ShowInvitePrompt(const std::string& inviter, std::function<void(bool)> answer);
// Called in every frame in which the title may be left: the offer lapses a moment later. While it
// stands, the Back button and the Escape key open the quit prompt.
QOR_API void OfferQuitPrompt();
QOR_API bool IsQuitPromptOffered();

// For InputSystem::SetHostInputFilter: true while the buttons belong to the prompt.
QOR_API bool InvitePromptInputFilter(uint32_t user_index, const input::X_INPUT_GAMEPAD& gamepad);
QOR_API bool QuitPromptInputFilter(uint32_t user_index, const input::X_INPUT_GAMEPAD& gamepad);

}  // namespace qor::ui
