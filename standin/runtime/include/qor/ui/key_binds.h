// Keys that trigger an action of the host, such as opening a dialog. For the UI thread.
#pragma once

#include <functional>
#include <string_view>

#include "qor/export.h"
#include "qor/ui/window_listener.h"

namespace qor::ui {

// The bind is also a string flag of that name, which holds its key. A `debug_only` bind works only
// while the flag debug_hotkeys is on. Registering a name again replaces the bind.
QOR_API void RegisterBind(std::string_view name, std::string_view default_key, std::string_view description,
                  std::function<void()> action, bool debug_only);
QOR_API void UnregisterBind(std::string_view name);

// Runs the action bound to a key that was just pressed; true when there was one.
QOR_API bool ProcessKeyEvent(const KeyEvent& event);

}  // namespace qor::ui
