// The launcher's one window: where it opens, full screen, and what the options remember of it.
#pragma once

#include <memory>

#include "launcher/options/launcher_options.h"
#include "platform/desktop.h"

struct SDL_Window;

namespace launcher {

// The least that the window may be, at 96 DPI.
inline constexpr Size kMinimumWindowSize{1000, 600};

// In pixels.
struct WindowPlacement {
  int x = 0;
  int y = 0;
  Size size;
  Size minimum;
  bool too_small_for_a_window = false;
};

// `saved` is in 96 DPI units; with a side of 0 there is none.
WindowPlacement PlaceWindow(Size saved, const platform::WorkArea& work_area);

class MainWindow {
 public:
  // Opens hidden. Test the result; SDL_GetError says why it failed.
  explicit MainWindow(const LauncherOptions& options);

  explicit operator bool() const { return window_ != nullptr; }
  SDL_Window* get() const { return window_.get(); }
  // In ImGui's units: pixels, except where the desktop itself scales windows, as Wayland does.
  Size ClientSize() const;
  bool IsMinimized() const;
  bool HasKeyboardFocus() const;

  // True when `options` changed and should be saved.
  bool ToggleFullscreen(LauncherOptions& options);
  void StoreState(LauncherOptions& options) const;

 private:
  std::unique_ptr<SDL_Window, void (*)(SDL_Window*)> window_;
  float dpi_scale_ = 1;
  bool fullscreen_ = false;
};

}  // namespace launcher
