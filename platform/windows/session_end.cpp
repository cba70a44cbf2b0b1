#include "platform/session_end.h"

#include <utility>

#include "platform/windows/win32.h"

namespace platform {
namespace {

constexpr wchar_t kOldProcedure[] = L"halvorn.session_end.procedure";
constexpr wchar_t kCallback[] = L"halvorn.session_end.callback";

LRESULT CALLBACK SessionEndProcedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  const auto old = reinterpret_cast<WNDPROC>(GetPropW(window, kOldProcedure));
  // wParam is false when another program refused and the session goes on.
  if (message == WM_ENDSESSION && w) {
    if (auto* ending = static_cast<std::function<void()>*>(GetPropW(window, kCallback))) {
      (*ending)();
    }
  }
  return CallWindowProcW(old, window, message, w, l);
}

}  // namespace

void CallAtSessionEnd(NativeWindow native, std::function<void()> ending) {
  const auto window = static_cast<HWND>(native);
  // Freed with the process: the window lasts as long as the program.
  auto* kept = new std::function<void()>(std::move(ending));
  SetPropW(window, kCallback, kept);
  const LONG_PTR old =
      SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SessionEndProcedure));
  SetPropW(window, kOldProcedure, reinterpret_cast<HANDLE>(old));
}

}  // namespace platform
