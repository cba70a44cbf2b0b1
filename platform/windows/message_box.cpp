/*
 * Shows a system box and returns whether the user chose Yes, or nothing if it couldn't be shown.
 */
#include "platform/message_box.h"

#include "platform/windows/win32.h"

namespace platform {

std::optional<bool> ShowMessageBox(MessageBoxKind kind, std::string_view caption,
                                   std::string_view text) {
  // An error offers only OK, so it yields false; a warning preselects No.
  const UINT style = kind == MessageBoxKind::kError ? MB_ICONERROR | MB_OK
                                                    : MB_ICONWARNING | MB_YESNO | MB_DEFBUTTON2;
  const int answer =
      MessageBoxW(nullptr, WideFromUtf8(text).c_str(), WideFromUtf8(caption).c_str(), style);
  if (answer == 0) return std::nullopt;
  return answer == IDYES;
}

}  // namespace platform
