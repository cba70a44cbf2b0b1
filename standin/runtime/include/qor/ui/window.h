// A window on the desktop. Create it, choose its settings, then Open it. It belongs to the UI
// thread, except for the functions marked otherwise.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qor/export.h"
#include "qor/ui/window_listener.h"
#include "qor/ui/windowed_app_context.h"

struct SDL_Window;

namespace qor::ui {

class Presenter;

class QOR_API Window final : private EventListener {
 public:
  static constexpr uint32_t kBaseDpi = 96;  // Where a logical unit is one pixel.

  enum class State { kClosed = 0, kOpen = 2, kClosing = 3 };
  enum class CursorVisibility { kVisible = 0, kAutoHidden = 1 };

  struct Size {
    uint32_t width = 0;
    uint32_t height = 0;
  };

  // Empty when there is no display.
  static std::unique_ptr<Window> Create(WindowedAppContext& context, std::string_view title);
  ~Window();

  // The size that the flags window_width, window_height and resolution ask for.
  static void ResolveConfiguredLogicalSize(uint32_t& width, uint32_t& height);

  bool Open();
  void RequestClose();

  void SetTitle(std::string_view title);
  void SetFullscreen(bool fullscreen);
  // Applies the flag fullscreen_exclusive and the configured size to a full-screen window.
  void RefreshFullscreen();
  // Counted from 1, the primary display first; any other number is the primary display.
  void SetMonitor(int monitor);
  void SetDesiredLogicalSize(uint32_t width, uint32_t height);
  void SetCursorVisibility(CursorVisibility visibility);
  void SetCursorAutoHideDelay(std::chrono::milliseconds delay) { cursor_delay_ = delay; }
  // While on, typed text reaches OnTextInput.
  void SetTextInput(bool enabled);

  void AddListener(WindowListener* listener) { listeners_.push_back(listener); }
  void RemoveListener(WindowListener* listener) { std::erase(listeners_, listener); }
  // A listener with a higher `z_order` sees an event earlier.
  void AddInputListener(WindowInputListener* listener, int z_order);
  void RemoveInputListener(WindowInputListener* listener);

  // The presenter paints the window. Null leaves it to someone else, such as a Vulkan swap chain.
  void SetPresenter(Presenter* presenter);
  // For the presenter: shows rows of 0x00RRGGBB pixels from the top left corner.
  void ShowPixels(std::span<const uint32_t> pixels, Size size);

  // An HWND, or the id of an X11 window cast to a pointer; null unless the window is open.
  void* native_handle() const;

  // From any thread.

  WindowedAppContext& app_context() const { return context_; }
  State state() const { return state_; }
  bool is_open() const { return state() != State::kClosed; }
  // Of the client area; 0 x 0 unless the window is open.
  Size pixel_size() const { return pixel_size_; }
  uint32_t dpi() const { return dpi_; }
  bool has_focus() const { return has_focus_; }

 private:
  Window(WindowedAppContext& context, std::string_view title);

  void OnEvent(const SDL_Event& event) override;
  void OnTick() override;
  void HandleWindowEvent(const SDL_Event& event);
  void HandleInputEvent(const SDL_Event& event);
  void Notify(void (WindowListener::*notification)());
  void ReadGeometry();
  void ApplySizeAndPlace();
  void WakeCursor();

  WindowedAppContext& context_;
  SDL_Window* handle_ = nullptr;
  Presenter* presenter_ = nullptr;
  std::vector<WindowListener*> listeners_;
  std::multimap<int, WindowInputListener*, std::greater<>> input_listeners_;

  std::string title_;
  Size logical_size_;
  int monitor_ = 0;
  bool fullscreen_ = false;
  CursorVisibility cursor_visibility_ = CursorVisibility::kVisible;
  std::chrono::milliseconds cursor_delay_{0};
  std::chrono::steady_clock::time_point cursor_moved_;

  std::atomic<State> state_ = State::kClosed;
  alignas(uint64_t) std::atomic<Size> pixel_size_{Size{0, 0}};
  std::atomic<uint32_t> dpi_ = kBaseDpi;
  std::atomic<bool> has_focus_ = false;
};

}  // namespace qor::ui
