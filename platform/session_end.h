#pragma once

// The end of the user's session, which ends every program after it has been told. On Windows the
// window hears of it and the process is ended as soon as it has answered; elsewhere the system
// sends a termination signal first, which the window's event loop reports as a request to quit.

#include <functional>

#include "platform/native_window.h"

namespace platform {

// Calls `ending` on the window's thread, from within its message handling, when the session ends;
// the program may be ended as soon as it returns. One callback per window; it must outlive the
// window. Nothing happens where a quit request comes first.
void CallAtSessionEnd(NativeWindow window, std::function<void()> ending);

}  // namespace platform
