#include "platform/window_errors.h"

#include <SDL3/SDL.h>
#include <dlfcn.h>
#include <fmt/core.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

// Last, since their macros (None, Bool, Status) would change the test library's code.
#include <X11/Xlib.h>
#include <X11/Xproto.h>

namespace {

template <typename Function>
Function* X11Function(const char* name) {
  void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (!x11) return nullptr;
  auto* function = reinterpret_cast<Function*>(dlsym(x11, name));
  dlclose(x11);
  return function;
}

void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "failed: %s: %s\n", what, SDL_GetError());
  std::exit(2);
}

// What SDL does when a ConfigureNotify arrives after the window manager has destroyed the frame
// that SDL just found around the window: it asks the server about a window that is gone. The X
// library's own handler would end the program with 1 as the request's reply brings the error.
[[noreturn]] void AskAboutAWindowThatIsGone(bool restart_video) {
  Require(SDL_InitSubSystem(SDL_INIT_VIDEO), "video");
  Require(SDL_GetCurrentVideoDriver() == std::string_view("x11"), "SDL's X11 driver");
  platform::KeepRunningOnWindowSystemErrors();
  if (restart_video) {
    // SDL lets go of the X library here, and loads it again.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    Require(SDL_InitSubSystem(SDL_INIT_VIDEO), "video again");
  }

  SDL_Window* window = SDL_CreateWindow("gone", 64, 64, SDL_WINDOW_HIDDEN);
  Require(window != nullptr, "a window");
  const SDL_PropertiesID properties = SDL_GetWindowProperties(window);
  auto* display = static_cast<Display*>(
      SDL_GetPointerProperty(properties, SDL_PROP_WINDOW_X11_DISPLAY_POINTER, nullptr));
  const auto gone =
      static_cast<Window>(SDL_GetNumberProperty(properties, SDL_PROP_WINDOW_X11_WINDOW_NUMBER, 0));
  SDL_DestroyWindow(window);

  const auto translate = X11Function<decltype(XTranslateCoordinates)>("XTranslateCoordinates");
  const auto root_of = X11Function<decltype(XDefaultRootWindow)>("XDefaultRootWindow");
  Require(display && translate && root_of, "the X library");
  int x = 0, y = 0;
  Window child = 0;
  Require(!translate(display, gone, root_of(display), 0, 0, &x, &y, &child), "a refusal");
  std::fprintf(stderr, "went on after 0x%lx\n", gone);

  window = SDL_CreateWindow("next", 64, 64, SDL_WINDOW_HIDDEN);
  Require(window != nullptr, "another window");
  SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  std::exit(0);
}

// Each in a process of its own, so that a failure shows what the X library printed as it ended it.
TEST(WindowErrorsDeathTest, AnErrorAboutAWindowThatIsGoneIsPrintedAndTheProgramGoesOn) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string printed =
      fmt::format("The X server refused request {}\\.0 about resource 0x[0-9a-f]+: "
                  "BadWindow.*going on\nwent on after 0x",
                  X_TranslateCoords);
  for (const bool restart_video : {false, true}) {
    SCOPED_TRACE(restart_video ? "after SDL's video started again" : "as SDL's video started");
    EXPECT_EXIT(AskAboutAWindowThatIsGone(restart_video), testing::ExitedWithCode(0), printed);
  }
}

}  // namespace
