#include "platform/desktop.h"

#include <SDL3/SDL.h>
#include <fmt/core.h>
#include <locale.h>
#include <sys/utsname.h>
#include <wctype.h>

namespace platform {

void EnablePerMonitorDpi() {}  // Sizes are real pixels already.

std::string SystemVersion() {
  utsname system;
  if (uname(&system) != 0) return "?";
  return fmt::format("{} {}", system.sysname, system.release);
}

WorkArea ActiveWorkArea() {
  // No program may ask which window is in front, but the pointer is usually near it.
  float x = 0;
  float y = 0;
  SDL_GetGlobalMouseState(&x, &y);
  const SDL_Point pointer{static_cast<int>(x), static_cast<int>(y)};
  SDL_DisplayID display = SDL_GetDisplayForPoint(&pointer);
  if (display == 0) display = SDL_GetPrimaryDisplay();

  SDL_Rect bounds{};
  SDL_GetDisplayUsableBounds(display, &bounds);
  const float scale = SDL_GetDisplayContentScale(display);
  return {.x = bounds.x,
          .y = bounds.y,
          .size = {bounds.w, bounds.h},
          .dpi_scale = scale > 0 ? scale : 1};
}

NativeWindow NativeWindowOf(SDL_Window* window) {
  return reinterpret_cast<NativeWindow>(
      SDL_GetNumberProperty(SDL_GetWindowProperties(window), SDL_PROP_WINDOW_X11_WINDOW_NUMBER, 0));
}

std::string DescribeForegroundWindow() {
  return "another window";
}

bool DesktopAnimationsEnabled() {
  return true;  // The desktops share no such setting.
}

void OpenWithShell(const Path& path) {
  // SDL hands its argument to xdg-open, which takes paths too; an absolute one is never an option.
  std::error_code error;
  const Path absolute = std::filesystem::absolute(path, error);
  if (!error) SDL_OpenURL(absolute.c_str());
}

void OpenUrl(const std::string& address) {
  SDL_OpenURL(address.c_str());
}

Path SystemFontsFolder() {
  return "/usr/share/fonts/truetype";
}

std::string ToUpperUnicode(std::string_view text) {
  // Our own locale, so that the user's cannot change the answer.
  static const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
  std::string upper;
  const char* next = text.data();
  size_t left = text.size();
  while (const Uint32 character = SDL_StepUTF8(&next, &left)) {
    char bytes[4];
    upper.append(bytes, SDL_UCS4ToUTF8(
                            unicode ? towupper_l(character, unicode) : towupper(character), bytes));
  }
  return upper;
}

}  // namespace platform
