#include "qor/message_box.h"

#include <SDL3/SDL.h>

#include <span>
#include <string>

#include "standin/runtime/base/own_flags.h"
#include "standin/runtime/base/own_log.h"

namespace qor {
namespace {

QOR_DEFINE_STRING(message_box_answer, "", "UI",
                  "For unattended runs: every message box is answered yes or no, and not shown")
    .allowed({"", "yes", "no"})
    .lifecycle(cvar::Lifecycle::kCommandLineOnly);

enum Answer { kNo, kYes };

constexpr SDL_MessageBoxButtonFlags kDefaultButton =
    SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;

bool Ask(SDL_MessageBoxFlags icon, const std::string& caption, const std::string& message,
         std::span<const SDL_MessageBoxButtonData> buttons) {
  QOR_LOG_INFO("Message box \"{}\": {}", caption, message);
  const std::string preset = QOR_FLAG(message_box_answer);
  if (!preset.empty()) return preset == "yes";

  const SDL_MessageBoxData box = {.flags = icon | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT,
                                  .title = caption.c_str(),
                                  .message = message.c_str(),
                                  .numbuttons = static_cast<int>(buttons.size()),
                                  .buttons = buttons.data()};
  int answer = kNo;
  if (!SDL_ShowMessageBox(&box, &answer)) QOR_LOG_WARN("It cannot be shown: {}", SDL_GetError());
  return answer == kYes;
}

}  // namespace

void ShowSimpleMessageBox(SimpleMessageBoxType type, std::string_view message,
                          std::string_view caption) {
  constexpr struct {
    SDL_MessageBoxFlags icon;
    const char* caption;
  } kLooks[] = {{SDL_MESSAGEBOX_INFORMATION, "Help"},
                {SDL_MESSAGEBOX_WARNING, "Warning"},
                {SDL_MESSAGEBOX_ERROR, "Error"}};
  constexpr SDL_MessageBoxButtonData kButtons[] = {{kDefaultButton, kYes, "OK"}};
  const auto& look = kLooks[static_cast<int>(type)];
  Ask(look.icon, std::string(caption.empty() ? look.caption : caption), std::string(message),
      kButtons);
}

bool ShowYesNoMessageBox(std::string_view message, std::string_view caption) {
  constexpr SDL_MessageBoxButtonData kButtons[] = {{0, kYes, "Yes"}, {kDefaultButton, kNo, "No"}};
  return Ask(SDL_MESSAGEBOX_WARNING, std::string(caption), std::string(message), kButtons);
}

}  // namespace qor
