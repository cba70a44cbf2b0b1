#include "platform/foreground.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/posix/xcb_support.h"

namespace platform {
namespace {

// Talks to the window manager through the properties that it keeps. Without an X server, or about a
// window that has just gone, every answer is empty.
class WindowManager {
 public:
  WindowManager() {
    if (xcb_connection_has_error(x())) return;
    root_ = xcb_setup_roots_iterator(xcb_get_setup(x())).data->root;
  }

  std::vector<xcb_window_t> Windows() { return Property(root_, "_NET_CLIENT_LIST"); }

  bool IsMainWindowOf(xcb_window_t window, uint32_t process_id) {
    if (!Holds(window, "_NET_WM_PID", process_id)) return false;
    const auto attributes = Owned(
        xcb_get_window_attributes_reply(x(), xcb_get_window_attributes(x(), window), nullptr));
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
           Property(window, "WM_TRANSIENT_FOR").empty() &&
           !Holds(window, "_NET_WM_WINDOW_TYPE", Atom("_NET_WM_WINDOW_TYPE_DIALOG")) &&
           !Holds(window, "_NET_WM_WINDOW_TYPE", Atom("_NET_WM_WINDOW_TYPE_UTILITY"));
  }

  bool IsActive(xcb_window_t window) { return Holds(root_, "_NET_ACTIVE_WINDOW", window); }

  void Activate(xcb_window_t window) {
    constexpr uint32_t kOnTheUsersBehalf = 2;  // Not held back as focus stealing.
    const xcb_client_message_event_t request = {
        .response_type = XCB_CLIENT_MESSAGE,
        .format = 32,
        .window = window,
        .type = Atom("_NET_ACTIVE_WINDOW"),
        .data = {.data32 = {kOnTheUsersBehalf, XCB_CURRENT_TIME}},
    };
    xcb_send_event(x(), /*propagate=*/false, root_,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&request));
  }

 private:
  xcb_connection_t* x() const { return connection_.get(); }

  xcb_atom_t Atom(std::string_view name) {
    const auto request = xcb_intern_atom(x(), /*only_if_exists=*/false, name.size(), name.data());
    const auto reply = Owned(xcb_intern_atom_reply(x(), request, nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  }

  std::vector<uint32_t> Property(xcb_window_t window, std::string_view name) {
    constexpr uint32_t kMostValues = 4096;
    const auto request = xcb_get_property(x(), /*delete=*/false, window, Atom(name),
                                          XCB_GET_PROPERTY_TYPE_ANY, 0, kMostValues);
    const auto reply = Owned(xcb_get_property_reply(x(), request, nullptr));
    if (!reply || reply->format != 32) return {};
    const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    return {values, values + reply->value_len};
  }

  bool Holds(xcb_window_t window, std::string_view property, uint32_t value) {
    return std::ranges::count(Property(window, property), value) > 0;
  }

  std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> connection_{
      xcb_connect(nullptr, nullptr), xcb_disconnect};
  xcb_window_t root_ = XCB_WINDOW_NONE;
};

}  // namespace

bool HasVisibleWindow(uint32_t process_id) {
  WindowManager manager;
  return std::ranges::any_of(manager.Windows(), [&](xcb_window_t window) {
    return manager.IsMainWindowOf(window, process_id);
  });
}

bool BringToFront(NativeWindow native_window) {
  constexpr int kLooks = 20;
  constexpr std::chrono::milliseconds kBetweenLooks(10);
  if (!native_window) return false;
  const auto window = WindowId(native_window);

  // The window manager acts in its own time.
  WindowManager manager;
  manager.Activate(window);
  for (int look = 0; look < kLooks; ++look) {
    if (manager.IsActive(window)) return true;
    std::this_thread::sleep_for(kBetweenLooks);
  }
  return false;
}

}  // namespace platform
