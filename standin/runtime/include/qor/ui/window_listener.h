// What a window tells its listeners, on the UI thread.
#pragma once

#include <cstdint>
#include <string_view>

namespace qor::ui {

class WindowListener {
 public:
  virtual ~WindowListener() = default;

  // The player or the application wants the window closed; false keeps it open.
  virtual bool OnCloseRequested() { return true; }
  virtual void OnClosing() {}
  virtual void OnMinimized() {}
  virtual void OnRestored() {}
  virtual void OnDpiChanged() {}
  virtual void OnResizeEvent() {}
  virtual void OnGotFocus() {}
  virtual void OnLostFocus() {}
};

// A key by its place on the keyboard: an SDL scancode. The mouse's buttons follow the scancodes.
using Key = uint32_t;
inline constexpr Key kNoKey = 0;
inline constexpr Key kFirstMouseKey = 512;  // Plus MouseEvent::button.
inline constexpr Key kKeyCount = kFirstMouseKey + 3;

// The key that flags call "F3", "Backtick", "Space", "D" and so on; kNoKey for an unknown name.
Key ParseKeyName(std::string_view name);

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

// True keeps the event from the listeners below. A key's release always reaches all of them.
class WindowInputListener {
 public:
  virtual ~WindowInputListener() = default;

  virtual bool OnKeyEvent(const KeyEvent& /*event*/) { return false; }
  virtual bool OnTextInput(const char* /*utf8*/) { return false; }
  virtual bool OnMouseEvent(const MouseEvent& /*event*/) { return false; }
};

}  // namespace qor::ui
