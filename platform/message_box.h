#pragma once

// Modal message boxes with no owner window, for start-up before there is one. On the main thread.

#include <optional>
#include <string_view>

namespace platform {

enum class MessageBoxKind {
  kError,     // An error icon and an OK button.
  kYesOrNo,   // A warning icon and the buttons Yes and No, No being the default.
};

// Returns when the box is closed: true when the answer was Yes. Nothing when it cannot be shown.
std::optional<bool> ShowMessageBox(MessageBoxKind kind, std::string_view caption, std::string_view text);

}  // namespace platform
