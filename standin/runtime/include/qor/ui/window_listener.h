// What a window tells its listeners, on the UI thread.
#pragma once

#include <cstdint>
#include <string_view>

#include "qor/export.h"

namespace qor::ui {

// The runtime calls these through the base, in the order of its table: keep the order.
class QOR_API WindowListener {
 public:
  virtual ~WindowListener() = default;

  // The window has opened and has its size.
  virtual void OnOpened() {}
  virtual void OnClosing() {}
  // The player or the application wants the window closed; false keeps it open.
  virtual bool OnCloseRequested() { return true; }
  virtual void OnMinimized() {}
  virtual void OnRestored() {}
  virtual void OnDpiChanged() {}
  virtual void OnResizeEvent() {}
  virtual void OnGotFocus() {}
  virtual void OnLostFocus() {}
  // The window has moved to another display.
  virtual void OnDisplayChanged() {}
};

// A key by its place on the keyboard: an SDL scancode. The mouse's buttons follow the scancodes.
using Key = uint32_t;
inline constexpr Key kNoKey = 0;
inline constexpr Key kFirstMouseKey = 512;  // Plus MouseEvent::button.
inline constexpr Key kKeyCount = kFirstMouseKey + 3;

// The key that flags call "F3", "Backtick", "Space", "D" and so on; kNoKey for an unknown name.
QOR_API Key ParseKeyName(std::string_view name);

struct KeyEvent {
  Key key = kNoKey;
  bool down = false;
  bool repeat = false;
};

struct MouseEvent {
  enum class Kind { kMove, kDown, kUp, kWheel };

  Kind kind = Kind::kMove;
  float x = 0;  // Pixels from the top left corner; for the wheel, notches.
  float y = 0;
  int button = 0;  // 0 left, 1 right, 2 middle.
};

// True keeps the event from the listeners below. A key's release always reaches all of them. The
// runtime calls these through the base, in the order of its table: keep the order.
class QOR_API WindowInputListener {
 public:
  virtual ~WindowInputListener() = default;

  virtual bool OnKeyEvent(const KeyEvent& /*event*/) { return false; }
  // Typed text, while the window's text input is on.
  virtual bool OnTextInput(const char* /*utf8*/) { return false; }
  virtual bool OnMouseDown(const MouseEvent& /*event*/) { return false; }
  virtual bool OnMouseMove(const MouseEvent& /*event*/) { return false; }
  virtual bool OnMouseUp(const MouseEvent& /*event*/) { return false; }
  virtual bool OnMouseWheel(const MouseEvent& /*event*/) { return false; }
  // Text that an input method is still composing.
  virtual bool OnTextEditing(const char* /*utf8*/) { return false; }
  // A file dropped on the window.
  virtual bool OnFileDrop(const char* /*utf8_path*/) { return false; }
};

}  // namespace qor::ui
