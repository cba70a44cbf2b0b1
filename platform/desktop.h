#pragma once

// What a program with a window asks of the desktop around it. For the window's thread, with SDL's
// video started unless said otherwise. Link platform_ui.

#include <string>
#include <string_view>

#include "platform/displays.h"
#include "platform/native_window.h"
#include "platform/paths.h"

struct SDL_Window;

namespace platform {

// From here on, sizes are real pixels on every monitor. Call it first of all.
void EnablePerMonitorDpi();

// Such as "Windows 10.0.22631".
std::string SystemVersion();

// What task bars leave free of a monitor, in pixels.
struct WorkArea {
  int x = 0;
  int y = 0;
  Size size;
  float dpi_scale = 1;  // The monitor's DPI over 96.
};

// Of the monitor that the user is working on.
WorkArea ActiveWorkArea();

NativeWindow NativeWindowOf(SDL_Window* window);

// Which program has the foreground, for the log.
std::string DescribeForegroundWindow();

// False when the user has asked the desktop for less motion.
bool DesktopAnimationsEnabled();

// Hand a file or folder, or a web address, to the user's program for it. Neither waits or reports.
void OpenWithShell(const Path& path);
void OpenUrl(const std::string& address);

Path SystemFontsFolder();

// Upper case in every alphabet, character for character.
std::string ToUpperUnicode(std::string_view text);

}  // namespace platform
