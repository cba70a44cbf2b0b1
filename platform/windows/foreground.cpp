/*
 * Finds out whether a process shows a main window, and brings a given window to the foreground,
 * reporting whether it got there.
 */
#include "platform/foreground.h"

#include "platform/windows/win32.h"

namespace platform {
namespace {

struct WindowSearch {
  DWORD process_id = 0;
  bool found = false;
};

BOOL CALLBACK FindVisibleWindowOfProcess(HWND window, LPARAM context) {
  auto& search = *reinterpret_cast<WindowSearch*>(context);
  DWORD process_id = 0;
  GetWindowThreadProcessId(window, &process_id);
  // Owned windows, such as dialogs, and tool windows don't count. Returning FALSE on the first
  // match ends the enumeration, so no later window can overwrite found.
  search.found = process_id == search.process_id && IsWindowVisible(window) &&
                 !GetWindow(window, GW_OWNER) &&
                 !(GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
  return !search.found;
}

}  // namespace

bool HasVisibleWindow(uint32_t process_id) {
  WindowSearch search = {process_id};
  EnumWindows(FindVisibleWindowOfProcess, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

bool BringToFront(NativeWindow native_window) {
  const auto window = static_cast<HWND>(native_window);
  // Only the thread that has the foreground may give it away, so we share its input for a moment.
  const HWND foreground = GetForegroundWindow();
  // Zero when no window has the foreground; then there is nothing to attach to.
  const DWORD holder = foreground ? GetWindowThreadProcessId(foreground, nullptr) : 0;
  const DWORD own = GetCurrentThreadId();
  const bool attached = holder != 0 && holder != own && AttachThreadInput(holder, own, TRUE);
  BringWindowToTop(window);
  SetForegroundWindow(window);
  if (attached) AttachThreadInput(holder, own, FALSE);
  // Asks the system again, since the request may be refused.
  return GetForegroundWindow() == window;
}

}  // namespace platform
