#include "platform/session_end.h"

namespace platform {

// The session's end arrives as SIGTERM, that is as a request to quit.
void CallAtSessionEnd(NativeWindow, std::function<void()>) {}

}  // namespace platform
