// Modal message boxes, for the UI thread. Each is also written to the log. An unattended run sets
// the flag message_box_answer to "yes" or "no": then no box appears.
#pragma once

#include <string_view>

namespace qor {

enum class SimpleMessageBoxType { kHelp = 0, kWarning = 1, kError = 2 };

// With an OK button, under the given caption or one that names the type.
void ShowSimpleMessageBox(SimpleMessageBoxType type, std::string_view message,
                          std::string_view caption = {});

// A warning with the buttons Yes and No, No being the default. True only for Yes.
bool ShowYesNoMessageBox(std::string_view message, std::string_view caption);

}  // namespace qor
