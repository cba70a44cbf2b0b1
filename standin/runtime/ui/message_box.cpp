/*
 * Shows a blocking SDL message box with a caption and an icon chosen by its type. The text goes to
 * the log first, and a non-empty answer flag ends the call there.
 */
#include "qor/message_box.h"

#include <SDL3/SDL.h>

#include <string>

#include "standin/runtime/base/own_flags.h"
#include "standin/runtime/base/own_log.h"

namespace qor {
namespace {

// Ours (base/flags.cpp), for unattended runs: while it is set, no box appears.
constexpr char kUnattendedAnswerFlag[] = "message_box_answer";

}  // namespace

void ShowSimpleMessageBox(SimpleMessageBoxType type, std::string_view message) {
  constexpr struct {
    SDL_MessageBoxFlags icon;
    const char* caption;
  } kLooks[] = {{SDL_MESSAGEBOX_INFORMATION, "Help"},
                {SDL_MESSAGEBOX_WARNING, "Warning"},
                {SDL_MESSAGEBOX_ERROR, "Error"}};
  // The type is the index, so the enum's values must follow the order of the table: 1 gives the
  // warning.
  const auto& look = kLooks[static_cast<int>(type)];
  // SDL takes a C string, and a string_view need not end in a null character.
  const std::string text(message);
  QOR_LOG_INFO("Message box \"{}\": {}", look.caption, text);
  if (!cvar::GetFlagByName(kUnattendedAnswerFlag).empty()) return;

  constexpr SDL_MessageBoxButtonData kButtons[] = {
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "OK"}};
  const SDL_MessageBoxData box = {.flags = look.icon | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT,
                                  .title = look.caption,
                                  .message = text.c_str(),
                                  .numbuttons = 1,
                                  .buttons = kButtons};
  int pressed = 0;
  // There is one button, so the answer is not used. A failure is logged, and the caller is not
  // told.
  if (!SDL_ShowMessageBox(&box, &pressed)) QOR_LOG_WARN("It cannot be shown: {}", SDL_GetError());
}

}  // namespace qor
