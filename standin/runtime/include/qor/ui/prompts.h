// The two questions that the host puts to the player over the title: whether to accept an
// invitation and whether to quit. A gamepad or the mouse answers them, and while one is open the
// title's controllers are at rest.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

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
