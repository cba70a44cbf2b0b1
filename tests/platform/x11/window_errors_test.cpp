#include "platform/window_errors.h"

#include <SDL3/SDL.h>
#include <dlfcn.h>
#include <fmt/core.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

// Last, since its macros (None, Bool, Status) would change the test library's code.
#include <X11/Xlib.h>

namespace {

using testing::HasSubstr;

template <typename Function>
Function* X11Function(const char* name) {
  void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (!x11) return nullptr;
  auto* function = reinterpret_cast<Function*>(dlsym(x11, name));
  dlclose(x11);
  return function;
}

// What SDL does when a ConfigureNotify arrives after the window manager has destroyed the frame
// that SDL just found around the window: it asks the server about a window that is gone. The X
// library's own handler would end this program at the XSync.
TEST(WindowErrors, AnErrorAboutAWindowThatIsGoneIsPrintedAndTheProgramGoesOn) {
  ASSERT_TRUE(SDL_InitSubSystem(SDL_INIT_VIDEO)) << SDL_GetError();
  ASSERT_STREQ(SDL_GetCurrentVideoDriver(), "x11");
  platform::PrintWindowSystemErrors();

  SDL_Window* window = SDL_CreateWindow("gone", 64, 64, SDL_WINDOW_HIDDEN);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  const SDL_PropertiesID properties = SDL_GetWindowProperties(window);
  auto* display = static_cast<Display*>(
      SDL_GetPointerProperty(properties, SDL_PROP_WINDOW_X11_DISPLAY_POINTER, nullptr));
  const auto gone =
      static_cast<Window>(SDL_GetNumberProperty(properties, SDL_PROP_WINDOW_X11_WINDOW_NUMBER, 0));
  ASSERT_NE(display, nullptr);
  SDL_DestroyWindow(window);

  const auto translate = X11Function<decltype(XTranslateCoordinates)>("XTranslateCoordinates");
  const auto root_of = X11Function<decltype(XDefaultRootWindow)>("XDefaultRootWindow");
  const auto sync = X11Function<decltype(XSync)>("XSync");
  ASSERT_TRUE(translate && root_of && sync);
  testing::internal::CaptureStderr();
  int x = 0, y = 0;
  Window child = 0;
  EXPECT_FALSE(translate(display, gone, root_of(display), 0, 0, &x, &y, &child));
  sync(display, False);
  const std::string printed = testing::internal::GetCapturedStderr();

  EXPECT_THAT(printed, HasSubstr("BadWindow"));
  EXPECT_THAT(printed, HasSubstr(fmt::format("request 40.0 about resource 0x{:x}: ", gone)));

  // Another window opens as before.
  window = SDL_CreateWindow("next", 64, 64, SDL_WINDOW_HIDDEN);
  EXPECT_NE(window, nullptr) << SDL_GetError();
  SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
