/*
 * Answers questions about the Windows desktop and hands files and addresses to the shell. Text
 * crosses between the UTF-8 of the callers and the UTF-16 of the system at this boundary. The
 * functions share no state, and those that ask the system for something mostly have a substitute
 * answer for when it refuses, such as "?" for a program's name.
 */
#include "platform/desktop.h"

#include "platform/windows/win32.h"

#include <SDL3/SDL_video.h>
#include <fmt/core.h>
#include <shellapi.h>
#include <shellscalingapi.h>

#include <iterator>

#include "platform/library.h"

namespace platform {
namespace {

void ShellOpen(const std::wstring& target) {
  ShellExecuteW(nullptr, L"open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

std::string ProgramOfWindow(HWND window) {
  DWORD process_id = 0;
  GetWindowThreadProcessId(window, &process_id);
  // The limited right is enough to ask for the path, and is granted for many processes that refuse
  // fuller access.
  const UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id));
  wchar_t path[MAX_PATH];
  DWORD length = std::size(path);
  // On success `length` changes from the buffer's capacity to the characters written, without the
  // final null.
  if (!process || !QueryFullProcessImageNameW(process.get(), 0, path, &length)) return "?";
  return Utf8FromWide({path, length});
}

}  // namespace

void EnablePerMonitorDpi() {
  SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
}

std::string SystemVersion() {
  // GetVersionEx answers with whatever the program's manifest claims to know.
  const Library ntdll = Library::LoadFromSystem("ntdll.dll");
  const auto get_version = ntdll.Find<LONG WINAPI(RTL_OSVERSIONINFOW*)>("RtlGetVersion");
  RTL_OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof version;
  if (!get_version || get_version(&version) != 0) return "Windows ?";
  return fmt::format("Windows {}.{}.{}", version.dwMajorVersion, version.dwMinorVersion,
                     version.dwBuildNumber);
}

WorkArea ActiveWorkArea() {
  // With no foreground window, or one that is on no monitor, this gives the primary monitor.
  const HMONITOR monitor = MonitorFromWindow(GetForegroundWindow(), MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO info{};
  info.cbSize = sizeof info;
  GetMonitorInfoW(monitor, &info);

  UINT dpi_x = 0;
  UINT dpi_y = 0;
  if (FAILED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpi_x, &dpi_y))) {
    // Only dpi_x is replaced, because the scale below is worked out from it alone.
    dpi_x = GetDpiForSystem();
  }
  const RECT& work = info.rcWork;
  return {.x = work.left,
          .y = work.top,
          .size = {work.right - work.left, work.bottom - work.top},
          .dpi_scale = static_cast<float>(dpi_x) / kDefaultDpi};
}

NativeWindow NativeWindowOf(SDL_Window* window) {
  return SDL_GetPointerProperty(SDL_GetWindowProperties(window), SDL_PROP_WINDOW_WIN32_HWND_POINTER,
                                nullptr);
}

std::string DescribeForegroundWindow() {
  const HWND window = GetForegroundWindow();
  if (!window) return "no window";
  wchar_t class_name[128] = {};
  GetClassNameW(window, class_name, std::size(class_name));
  return fmt::format("{} ({})", ProgramOfWindow(window), Utf8FromWide(class_name));
}

bool DesktopAnimationsEnabled() {
  BOOL enabled = TRUE;
  // When the setting cannot be read, animations count as enabled.
  return !SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &enabled, 0) || enabled;
}

void OpenWithShell(const Path& path) {
  // The shell wants backslashes, so a copy of the path has its separators changed.
  ShellOpen(Path(path).make_preferred().native());
}

void OpenUrl(const std::string& address) {
  ShellOpen(WideFromUtf8(address));
}

Path SystemFontsFolder() {
  wchar_t folder[MAX_PATH];
  const UINT length = GetWindowsDirectoryW(folder, std::size(folder));
  // For a buffer that is too small the system returns the size it needs, not zero, so both ends
  // are checked.
  if (length == 0 || length >= std::size(folder)) return {};
  return Path(folder) / L"Fonts";
}

std::string ToUpperUnicode(std::string_view text) {
  std::wstring wide = WideFromUtf8(text);
  // Works in place, one UTF-16 unit for one, so the length stays: a letter whose capital takes
  // two, such as "ß", is not expanded.
  CharUpperBuffW(wide.data(), static_cast<DWORD>(wide.size()));
  return Utf8FromWide(wide);
}

}  // namespace platform
