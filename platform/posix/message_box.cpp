/*
 * Shows an error with an OK button, or a warning that asks yes or no, and waits for the answer
 * through SDL. An empty result means that no box could be shown, which differs from a no.
 */
#include "platform/message_box.h"

#include <SDL3/SDL_messagebox.h>

#include <span>
#include <string>

namespace platform {
namespace {

enum Answer { kNo, kYes };

constexpr SDL_MessageBoxButtonFlags kDefaultButton =
    SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
constexpr SDL_MessageBoxButtonData kOk[] = {{kDefaultButton, kYes, "OK"}};
// Return and Escape both pick No, so agreeing takes a deliberate choice.
constexpr SDL_MessageBoxButtonData kYesOrNo[] = {{0, kYes, "Yes"}, {kDefaultButton, kNo, "No"}};

}  // namespace

std::optional<bool> ShowMessageBox(MessageBoxKind kind, std::string_view caption,
                                   std::string_view text) {
  const bool error = kind == MessageBoxKind::kError;
  using Buttons = std::span<const SDL_MessageBoxButtonData>;
  const Buttons buttons = error ? Buttons(kOk) : Buttons(kYesOrNo);
  // A string_view need not end in a null, which SDL's C strings must. These copies have to outlive
  // the call below.
  const std::string title(caption);
  const std::string message(text);
  const SDL_MessageBoxData box = {
      .flags = (error ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_WARNING) |
               SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT,
      .title = title.c_str(),
      .message = message.c_str(),
      .numbuttons = static_cast<int>(buttons.size()),
      .buttons = buttons.data()};
  int answer = kNo;
  if (!SDL_ShowMessageBox(&box, &answer)) return std::nullopt;
  // OK carries the same id as Yes, so a confirmed error gives true.
  return answer == kYes;
}

}  // namespace platform
