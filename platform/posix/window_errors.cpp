#include "platform/window_errors.h"

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <atomic>
#include <cstdio>

namespace platform {
namespace {

using SetErrorHandler = XErrorHandler (*)(XErrorHandler);
using GetErrorText = int (*)(Display*, int, char*, int);

// Xlib may find an error on any thread that reads the connection.
std::atomic<GetErrorText> get_error_text = nullptr;

// Runs while Xlib reads the connection, so it must send no request; XGetErrorText reads only the
// local error database.
int PrintError(Display* display, XErrorEvent* error) {
  char text[256] = "";
  if (const GetErrorText get_text = get_error_text) {
    get_text(display, error->error_code, text, sizeof text);
  }
  std::fprintf(stderr, "The X server refused request %d.%d about resource 0x%lx: %s; going on\n",
               error->request_code, error->minor_code, error->resourceid, text);
  return 0;
}

}  // namespace

void KeepRunningOnWindowSystemErrors() {
  // SDL loads the X library itself, and only when it uses X11. It also unloads it when its video
  // stops, which would take the handler with it: this reference keeps the library for good.
  void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
  if (!x11) return;
  get_error_text = reinterpret_cast<GetErrorText>(dlsym(x11, "XGetErrorText"));
  if (const auto set = reinterpret_cast<SetErrorHandler>(dlsym(x11, "XSetErrorHandler"))) {
    set(PrintError);
  }
  dlclose(x11);  // RTLD_NODELETE outlasts it.
}

}  // namespace platform
