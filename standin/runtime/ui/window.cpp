/*
 * Keeps one SDL window and passes its events on to listeners. Create starts SDL's video part and
 * Open makes the SDL window; until then the setters for title, size, monitor and full screen just
 * store their values, which Open applies. The context's loop calls OnEvent and OnTick, which do
 * nothing unless the state is kOpen. Changes of size or monitor go through ApplySizeAndPlace,
 * which ends in RefreshFullscreen, while ReadGeometry takes back what the system really gave.
 */
#include "qor/ui/window.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cmath>

#include "qor/ui/presenter.h"
#include "standin/runtime/base/own_flags.h"
#include "standin/runtime/base/own_log.h"
#include "standin/support/strings.h"

namespace qor::ui {
namespace {

QOR_DEFINE_BOOL(fullscreen, false, "Window", "The window covers its display");
QOR_DEFINE_BOOL(fullscreen_exclusive, false, "Window",
                "Full screen takes the display over; false: a borderless window");
QOR_DEFINE_INT32(monitor, 0, "Window", "The display, counted from 1; 0 = the primary one");
QOR_DEFINE_INT32(window_width, 0, "Window", "The window's width at 96 DPI; 0 = from resolution");
QOR_DEFINE_INT32(window_height, 0, "Window", "The window's height at 96 DPI; 0 = from resolution");
QOR_DEFINE_STRING(resolution, "", "Window",
                  "A size such as 1920x1080, for the window and for exclusive full screen");
QOR_DEFINE_BOOL(cursor_auto_hide, false, "Window", "Hide the mouse cursor while it rests");
QOR_DEFINE_INT32(cursor_auto_hide_ms, 2000, "Window", "How long the cursor rests before it hides");

constexpr Window::Size kDefaultSize = {1280, 720};
// Caps a side of the logical size, whether it comes from its own flag or from the resolution.
constexpr int kLargestSide = 16384;

// Gives nothing unless the text is two non-zero numbers around one small "x", so "1920x1080" works
// and "1920", "0x720" or "1920x1080x60" fall back to the caller's default. Parsing as uint16_t
// also turns down a side above 65535.
std::optional<Window::Size> ConfiguredResolution() {
  const std::string text = QOR_FLAG(resolution);
  const auto sides = support::Split(text, 'x');
  if (sides.size() != 2) return std::nullopt;
  const auto width = support::ParseInteger<uint16_t>(sides[0]).value_or(0);
  const auto height = support::ParseInteger<uint16_t>(sides[1]).value_or(0);
  if (width == 0 || height == 0) return std::nullopt;
  return Window::Size{width, height};
}

SDL_DisplayID DisplayOf(int monitor) {
  const SDL_DisplayID primary = SDL_GetPrimaryDisplay();
  int count = 0;
  SDL_DisplayID* displays = SDL_GetDisplays(&count);
  // SDL's list need not begin with the primary display, so it is moved to the front and the others
  // keep their order. With displays 5, 7, 9 and 7 the primary, the list becomes 7, 5, 9: monitor 1
  // is 7 and monitor 2 is 5. 0 or a number past the end gives the primary.
  std::stable_partition(displays, displays + count, [&](auto id) { return id == primary; });
  const SDL_DisplayID chosen = monitor >= 1 && monitor <= count ? displays[monitor - 1] : primary;
  SDL_free(displays);
  return chosen;
}

// Left is 0, right is 1, and the middle button shares 2 with the extra ones. SDL's own numbers put
// the middle before the right, so they cannot be used as they are.
int ButtonIndex(Uint8 button) {
  if (button == SDL_BUTTON_LEFT) return 0;
  return button == SDL_BUTTON_RIGHT ? 1 : 2;
}

}  // namespace

std::unique_ptr<Window> Window::Create(WindowedAppContext& context, std::string_view title) {
  // SDL counts the starts of a subsystem; this one is paired with SDL_QuitSubSystem in the
  // destructor, so no Window may exist without it.
  if (!SDL_InitSubSystem(SDL_INIT_VIDEO)) {
    QOR_LOG_ERROR("There is no display: {}", SDL_GetError());
    return nullptr;
  }
  return std::unique_ptr<Window>(new Window(context, title));
}

Window::Window(WindowedAppContext& context, std::string_view title)
    : context_(context), title_(title) {
  ResolveConfiguredLogicalSize(logical_size_.width, logical_size_.height);
  context_.AddEventListener(this);
}

Window::~Window() {
  // The listener goes first, so that the context's loop no longer reaches this object while the
  // SDL window and then the video subsystem are taken down.
  context_.RemoveEventListener(this);
  if (handle_) SDL_DestroyWindow(handle_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void Window::ResolveConfiguredLogicalSize(uint32_t& width, uint32_t& height) {
  const Size fallback = ConfiguredResolution().value_or(kDefaultSize);
  // Each side is settled by itself: a positive flag wins, then the resolution, then kDefaultSize.
  // With window_width 800 and resolution 1920x1080 the result is 800x1080.
  const auto side = [](int flag, int other) {
    return std::min(flag > 0 ? flag : other, kLargestSide);
  };
  width = side(QOR_FLAG(window_width), fallback.width);
  height = side(QOR_FLAG(window_height), fallback.height);
}

bool Window::Open() {
  if (handle_) return true;
  // Created hidden, so that the window is not seen before ApplySizeAndPlace has given it its size,
  // place and full-screen state.
  handle_ = SDL_CreateWindow(title_.c_str(), logical_size_.width, logical_size_.height,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
  if (!handle_) {
    QOR_LOG_ERROR("The window cannot be opened: {}", SDL_GetError());
    return false;
  }
  state_ = State::kOpen;
  ApplySizeAndPlace();
  SDL_ShowWindow(handle_);
  // The renderer reads the final size right after this.
  SDL_SyncWindow(handle_);
  // Must follow the sync, since the system may grant another size than the one asked for.
  // Listeners hear OnOpened after this and so find the real pixel size and DPI.
  ReadGeometry();
  WakeCursor();
  Notify(&WindowListener::OnOpened);
  return true;
}

void Window::RequestClose() {
  if (state_ != State::kOpen) return;
  // The first listener that refuses ends the closing, and those after it are not asked; a listener
  // should therefore not tear things down here but in OnClosing.
  if (!std::ranges::all_of(listeners_, &WindowListener::OnCloseRequested)) return;
  // Set before the listeners are told, so that a RequestClose from inside OnClosing returns at
  // once. The SDL window still exists during OnClosing, and is afterwards only hidden: the
  // destructor destroys it.
  state_ = State::kClosing;
  Notify(&WindowListener::OnClosing);
  SDL_HideWindow(handle_);
  state_ = State::kClosed;
  pixel_size_ = Size();
}

void Window::SetTitle(std::string_view title) {
  title_ = title;
  if (handle_) SDL_SetWindowTitle(handle_, title_.c_str());
}

void Window::SetFullscreen(bool fullscreen) {
  fullscreen_ = fullscreen;
  RefreshFullscreen();
}

void Window::RefreshFullscreen() {
  if (!handle_) return;
  const SDL_DisplayID display = DisplayOf(monitor_);
  const SDL_DisplayMode* desktop = SDL_GetDesktopDisplayMode(display);
  SDL_DisplayMode mode;
  bool exclusive = false;
  // Exclusive mode wants a real display mode: the closest to the configured resolution, or to the
  // desktop's size without one. The 0 asks for the desktop's refresh rate. If SDL finds no match,
  // exclusive stays false and the window becomes borderless instead.
  if (QOR_FLAG(fullscreen_exclusive) && desktop) {
    const Size size = ConfiguredResolution().value_or(
        Size{static_cast<uint32_t>(desktop->w), static_cast<uint32_t>(desktop->h)});
    exclusive =
        SDL_GetClosestFullscreenDisplayMode(display, size.width, size.height, 0, false, &mode);
  }
  // The mode is set before full screen is switched, so that the switch already uses it. A null
  // mode means borderless at the desktop's size.
  SDL_SetWindowFullscreenMode(handle_, exclusive ? &mode : nullptr);
  SDL_SetWindowFullscreen(handle_, fullscreen_);
}

void Window::SetMonitor(int monitor) {
  monitor_ = monitor;
  ApplySizeAndPlace();
}

void Window::SetDesiredLogicalSize(uint32_t width, uint32_t height) {
  logical_size_ = {width, height};
  ApplySizeAndPlace();
}

void Window::ApplySizeAndPlace() {
  if (!handle_) return;
  const SDL_DisplayID display = DisplayOf(monitor_);
  // SDL gives 0 when it cannot tell the scale, which would make the window vanish; the lower limit
  // of 1 covers that. At a scale of 1.5 a logical 1280x720 becomes 1920x1080.
  const float scale = std::max(SDL_GetDisplayContentScale(display), 1.0f);
  const auto pixels = [scale](uint32_t side) {
    return std::lround(static_cast<float>(side) * scale);
  };
  SDL_SetWindowSize(handle_, pixels(logical_size_.width), pixels(logical_size_.height));
  const int centred = SDL_WINDOWPOS_CENTERED_DISPLAY(display);
  SDL_SetWindowPosition(handle_, centred, centred);
  // The full-screen mode belongs to a display, so it is chosen anew after the monitor may have
  // changed.
  RefreshFullscreen();
}

void Window::ReadGeometry() {
  int width = 0, height = 0;
  SDL_GetWindowSizeInPixels(handle_, &width, &height);
  pixel_size_ = Size{static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
  // The scale is turned into DPI by rounding, so a scale of 1 gives kBaseDpi itself and 1.5 gives
  // half as much again.
  dpi_ = std::lround(SDL_GetWindowDisplayScale(handle_) * kBaseDpi);
}

void Window::SetCursorVisibility(CursorVisibility visibility) {
  cursor_visibility_ = visibility;
  WakeCursor();
}

// Restarts the rest period that OnTick measures, and shows the cursor in case OnTick had hidden
// it.
void Window::WakeCursor() {
  cursor_moved_ = std::chrono::steady_clock::now();
  SDL_ShowCursor();
}

void Window::SetTextInput(bool enabled) {
  // Does nothing before Open, and the wish is not kept for later. Asking for the present state is
  // skipped too, so text input under way is not restarted.
  if (!handle_ || enabled == SDL_TextInputActive(handle_)) return;
  enabled ? SDL_StartTextInput(handle_) : SDL_StopTextInput(handle_);
}

void Window::AddInputListener(WindowInputListener* listener, int z_order) {
  input_listeners_.emplace(z_order, listener);
}

void Window::RemoveInputListener(WindowInputListener* listener) {
  // Removes each entry of the listener, whatever z order it was added with.
  std::erase_if(input_listeners_, [&](const auto& entry) { return entry.second == listener; });
}

void Window::SetPresenter(Presenter* presenter) {
  presenter_ = presenter;
  // Without a presenter, the surface that ShowPixels drew through is given up, so that it no
  // longer holds the window. The presenter itself is not owned here.
  if (!presenter && handle_) SDL_DestroyWindowSurface(handle_);
}

void Window::ShowPixels(std::span<const uint32_t> pixels, Size size) {
  SDL_Surface* surface = handle_ ? SDL_GetWindowSurface(handle_) : nullptr;
  // The product is taken in size_t, since two 32-bit sides could overflow. Too few pixels for the
  // stated size means nothing is drawn. A larger picture is cropped, not scaled: 1920x1080 on a
  // 1280x720 surface shows its top left part, still read with rows of 1920 pixels.
  if (!surface || pixels.size() < size_t{size.width} * size.height) return;
  // The window may have changed its size since the picture was begun.
  SDL_ConvertPixels(std::min<int>(size.width, surface->w), std::min<int>(size.height, surface->h),
                    SDL_PIXELFORMAT_XRGB8888, pixels.data(), size.width * sizeof(uint32_t),
                    surface->format, surface->pixels, surface->pitch);
  SDL_UpdateWindowSurface(handle_);
}

void* Window::native_handle() const {
  if (!handle_) return nullptr;
  const SDL_PropertiesID properties = SDL_GetWindowProperties(handle_);
  // The X11 window number serves as the default of the Windows lookup: with an HWND that is
  // returned, otherwise the number dressed as a pointer, and null if there is neither.
  const Sint64 x11_id = SDL_GetNumberProperty(properties, SDL_PROP_WINDOW_X11_WINDOW_NUMBER, 0);
  return SDL_GetPointerProperty(properties, SDL_PROP_WINDOW_WIN32_HWND_POINTER,
                                reinterpret_cast<void*>(x11_id));
}

void Window::Notify(void (WindowListener::*notification)()) {
  // Goes through a copy, so that a listener may change the list while being told.
  for (WindowListener* listener : std::vector(listeners_)) (listener->*notification)();
}

void Window::OnTick() {
  if (state_ != State::kOpen) return;
  if (cursor_visibility_ == CursorVisibility::kAutoHidden &&
      std::chrono::steady_clock::now() - cursor_moved_ > cursor_delay_) {
    SDL_HideCursor();
  }
  // A minimized window shows nothing, so painting rests until it is restored.
  if (presenter_ && !(SDL_GetWindowFlags(handle_) & SDL_WINDOW_MINIMIZED)) presenter_->Paint(*this);
}

void Window::OnEvent(const SDL_Event& event) {
  // Events that belong to no window, such as the context's wake event, give null here and are
  // dropped, since handle_ is set while the state is kOpen.
  if (state_ != State::kOpen || SDL_GetWindowFromEvent(&event) != handle_) return;
  HandleWindowEvent(event);
  HandleInputEvent(event);
}

void Window::HandleWindowEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_EVENT_WINDOW_CLOSE_REQUESTED:
      return RequestClose();
    case SDL_EVENT_WINDOW_MINIMIZED:
      return Notify(&WindowListener::OnMinimized);
    case SDL_EVENT_WINDOW_RESTORED:
      return Notify(&WindowListener::OnRestored);
    case SDL_EVENT_WINDOW_DISPLAY_SCALE_CHANGED:
      // Geometry is read before the listeners are told, so that they see the new values.
      ReadGeometry();
      return Notify(&WindowListener::OnDpiChanged);
    case SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED:
      ReadGeometry();
      return Notify(&WindowListener::OnResizeEvent);
    case SDL_EVENT_WINDOW_FOCUS_GAINED:
      has_focus_ = true;
      return Notify(&WindowListener::OnGotFocus);
    case SDL_EVENT_WINDOW_FOCUS_LOST:
      has_focus_ = false;
      return Notify(&WindowListener::OnLostFocus);
    case SDL_EVENT_WINDOW_DISPLAY_CHANGED:
      return Notify(&WindowListener::OnDisplayChanged);
  }
}

void Window::HandleInputEvent(const SDL_Event& event) {
  // Listeners are asked in the container's order until one returns true, which uses the event up;
  // to_all offers it to the rest regardless.
  const auto send = [this](auto operation, const auto& argument, bool to_all = false) {
    for (const auto& [z_order, listener] : input_listeners_) {
      if ((listener->*operation)(argument) && !to_all) return;
    }
  };
  const auto send_mouse = [&](auto operation, const MouseEvent& mouse) {
    WakeCursor();
    send(operation, mouse);
  };
  using Kind = MouseEvent::Kind;
  switch (event.type) {
    case SDL_EVENT_KEY_DOWN:
    case SDL_EVENT_KEY_UP:
      // A key release goes to every listener. Otherwise one that had seen the key go down could
      // take it as held for ever, because another used up the release.
      return send(&WindowInputListener::OnKeyEvent,
                  KeyEvent{event.key.scancode, event.key.down, event.key.repeat}, !event.key.down);
    case SDL_EVENT_TEXT_INPUT:
      return send(&WindowInputListener::OnTextInput, event.text.text);
    case SDL_EVENT_TEXT_EDITING:
      return send(&WindowInputListener::OnTextEditing, event.edit.text);
    case SDL_EVENT_DROP_FILE:
      return send(&WindowInputListener::OnFileDrop, event.drop.data);
    case SDL_EVENT_MOUSE_MOTION:
      return send_mouse(&WindowInputListener::OnMouseMove,
                        {Kind::kMove, event.motion.x, event.motion.y});
    case SDL_EVENT_MOUSE_BUTTON_DOWN:
    case SDL_EVENT_MOUSE_BUTTON_UP:
      return send_mouse(
          event.button.down ? &WindowInputListener::OnMouseDown : &WindowInputListener::OnMouseUp,
          {event.button.down ? Kind::kDown : Kind::kUp, event.button.x, event.button.y,
           ButtonIndex(event.button.button)});
    case SDL_EVENT_MOUSE_WHEEL:
      // For the wheel the two numbers are the scrolled amounts, not a position as in the other
      // mouse events.
      return send_mouse(&WindowInputListener::OnMouseWheel,
                        {Kind::kWheel, event.wheel.x, event.wheel.y});
  }
}

}  // namespace qor::ui
