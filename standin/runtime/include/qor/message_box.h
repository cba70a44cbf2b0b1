// A modal message box with an OK button, for the UI thread.
#pragma once

#include <string_view>

#include "qor/export.h"

namespace qor {

enum class SimpleMessageBoxType { kHelp = 0, kWarning = 1, kError = 2 };

// Under a caption that names the type.
QOR_API void ShowSimpleMessageBox(SimpleMessageBoxType type, std::string_view message);

}  // namespace qor
