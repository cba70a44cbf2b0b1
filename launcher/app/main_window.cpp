/*
 * Works out where the window opens, creates it hidden, and keeps its state in the options. Sizes
 * in the options are in 96 DPI units: PlaceWindow multiplies them by the desktop's scale and
 * StoreState divides by it again.
 */
#include "launcher/app/main_window.h"

#include <SDL3/SDL_video.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "common/identity.h"
#include "launcher/base/log.h"
#include "platform/process.h"

namespace launcher {
namespace {

constexpr Size kDefaultSize{1280, 760};
constexpr double kLargestShareOfWorkArea = 0.92;

Size Times(Size size, double factor) {
  return {static_cast<int>(size.width * factor), static_cast<int>(size.height * factor)};
}

bool EnvironmentFlagSet(const std::string& name) {
  return platform::GetEnvironment(name) == "1";
}

// Full screen is then not the player's choice, and says nothing about what they want on a desktop.
bool InSteamGamingMode() {
  return EnvironmentFlagSet("SteamDeck") || EnvironmentFlagSet("SteamGamepadUI");
}

}  // namespace

WindowPlacement PlaceWindow(Size saved, const platform::WorkArea& work_area) {
  const Size room = work_area.size;
  const Size base = saved.width > 0 && saved.height > 0 ? saved : kDefaultSize;
  // The factor is the desktop's scale, cut down where the window would take more than 92 % of a
  // side. With nothing saved and a work area of 1920x1040 at scale 1.5, the height allows 956.8 /
  // 760, about 1.26, so the window is 1611x956 and sits 154 from the left and 42 from the top.
  const Size fitted = Times(
      base,
      std::min<double>({work_area.dpi_scale, kLargestShareOfWorkArea * room.width / base.width,
                        kLargestShareOfWorkArea * room.height / base.height}));
  const Size least = Times(kMinimumWindowSize, work_area.dpi_scale);
  // The least size is itself held to the work area. At scale 1.5 it is 1500x900, which 1280x800
  // cannot hold: the minimum becomes 1280x800, and its difference from the least size marks the
  // area as too small for a window.
  const Size minimum{std::min(room.width, least.width), std::min(room.height, least.height)};
  const Size size{std::max(fitted.width, minimum.width), std::max(fitted.height, minimum.height)};
  return {.x = work_area.x + (room.width - size.width) / 2,
          .y = work_area.y + (room.height - size.height) / 2,
          .size = size,
          .minimum = minimum,
          .too_small_for_a_window = minimum != least};
}

MainWindow::MainWindow(const LauncherOptions& options) : window_(nullptr, SDL_DestroyWindow) {
  const platform::WorkArea work_area = platform::ActiveWorkArea();
  const WindowPlacement place = PlaceWindow({options.ui_width, options.ui_height}, work_area);
  window_.reset(SDL_CreateWindow(
      std::string(common::kLauncherProgram).c_str(), place.size.width, place.size.height,
      SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIGH_PIXEL_DENSITY));
  if (!window_) return;

  dpi_scale_ = work_area.dpi_scale;
  fullscreen_ = options.ui_fullscreen || InSteamGamingMode() || place.too_small_for_a_window;
  // Place and minimum are set before full screen, so that leaving it finds an ordinary window to
  // go back to.
  SDL_SetWindowPosition(get(), place.x, place.y);
  SDL_SetWindowMinimumSize(get(), place.minimum.width, place.minimum.height);
  if (options.ui_maximized) SDL_MaximizeWindow(get());
  if (fullscreen_) SDL_SetWindowFullscreen(get(), true);
  LogLine("window {}x{} on a {}x{} work area at {:.0f} %{}{}", place.size.width, place.size.height,
          work_area.size.width, work_area.size.height, 100 * dpi_scale_,
          fullscreen_ ? ", fullscreen" : "", options.ui_maximized ? ", maximized" : "");
}

Size MainWindow::ClientSize() const {
  Size size;
  SDL_GetWindowSize(get(), &size.width, &size.height);
  return size;
}

bool MainWindow::IsMinimized() const {
  return SDL_GetWindowFlags(get()) & SDL_WINDOW_MINIMIZED;
}

bool MainWindow::HasKeyboardFocus() const {
  return SDL_GetWindowFlags(get()) & SDL_WINDOW_INPUT_FOCUS;
}

bool MainWindow::ToggleFullscreen(LauncherOptions& options) {
  fullscreen_ = !fullscreen_;
  LogLine("fullscreen {}", fullscreen_ ? "on" : "off");
  SDL_SetWindowFullscreen(get(), fullscreen_);
  // In Steam's gaming mode the window has changed, but the option keeps what was set for the
  // desktop.
  if (InSteamGamingMode()) return false;
  options.ui_fullscreen = fullscreen_;
  return true;
}

void MainWindow::StoreState(LauncherOptions& options) const {
  constexpr SDL_WindowFlags kNotItsOwnSize =
      SDL_WINDOW_FULLSCREEN | SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED;
  const SDL_WindowFlags flags = SDL_GetWindowFlags(get());
  options.ui_maximized = flags & SDL_WINDOW_MAXIMIZED;
  // The size of a full screen, hidden, minimized or maximized window is not the one to reopen
  // with, so the last stored size stays.
  if (flags & kNotItsOwnSize) return;
  // A width of 1611 pixels at scale 1.5 is stored as 1074, which PlaceWindow turns into 1611 again
  // where there is room.
  options.ui_width = static_cast<int>(std::lround(ClientSize().width / dpi_scale_));
  options.ui_height = static_cast<int>(std::lround(ClientSize().height / dpi_scale_));
}

}  // namespace launcher
