#include "platform/window_errors.h"

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <cstdio>

namespace platform {
namespace {

using SetErrorHandler = XErrorHandler (*)(XErrorHandler);
using GetErrorText = int (*)(Display*, int, char*, int);

GetErrorText get_error_text = nullptr;

// Xlib's own report, without its exit. It may send the server nothing.
int PrintError(Display* display, XErrorEvent* error) {
  char text[256] = "";
  if (get_error_text) get_error_text(display, error->error_code, text, sizeof text);
  std::fprintf(stderr, "The X server refused request %d.%d about resource 0x%lx: %s; going on\n",
               error->request_code, error->minor_code, error->resourceid, text);
  return 0;
}

}  // namespace

void PrintWindowSystemErrors() {
  // SDL loads the X library itself, and only when it uses X11; this takes no other reference.
  void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (!x11) return;
  get_error_text = reinterpret_cast<GetErrorText>(dlsym(x11, "XGetErrorText"));
  if (const auto set = reinterpret_cast<SetErrorHandler>(dlsym(x11, "XSetErrorHandler"))) {
    set(PrintError);
  }
  dlclose(x11);  // It stays loaded while SDL holds it.
}

}  // namespace platform
