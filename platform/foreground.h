#pragma once

// Handing the screen to another program and taking it back. On POSIX this works on an X server,
// with a window manager or without one; a Wayland compositor tells no program about another's
// windows.

#include <cstdint>

#include "platform/native_window.h"

namespace platform {

// Whether the process shows a main window: a top-level window that is neither owned by another
// window nor a tool window.
bool HasVisibleWindow(uint32_t process_id);

// Raises and activates the window even when another program has the foreground. Returns whether it
// is in front afterwards.
bool BringToFront(NativeWindow window);

}  // namespace platform
