#include "platform/foreground.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/posix/xcb_support.h"

namespace platform {
namespace {

// Talks to the X server, and to the window manager, if one runs, through the properties that it
// keeps. Without an X server, or about a window that has just gone, every answer is empty.
class XSession {
 public:
  XSession() {
    if (broken()) return;
    root_ = xcb_setup_roots_iterator(xcb_get_setup(x())).data->root;
  }

  bool broken() const { return xcb_connection_has_error(x()) != 0; }

  // Nothing is asked for events, but the errors of requests without a reply (about a window that
  // has gone, say) arrive as such, and would pile up on a connection that is kept.
  void DropEvents() {
    while (const auto event = Owned(xcb_poll_for_event(x()))) {
    }
  }

  // A manager lists the windows that it manages, whose frames hide them among the root's children.
  // Without one (a bare X server, a compositor that keeps no list), the programs' windows are the
  // root's children themselves.
  std::vector<xcb_window_t> TopLevelWindows() {
    std::vector<xcb_window_t> windows = Property(root_, "_NET_CLIENT_LIST");
    std::ranges::copy(Children(root_), std::back_inserter(windows));
    return windows;
  }

  // Asks about all the windows at once: a desktop has hundreds, and this runs on the UI thread.
  std::vector<xcb_window_t> WindowsOf(uint32_t process_id, std::span<const xcb_window_t> windows) {
    const xcb_atom_t process_property = Atom("_NET_WM_PID");
    std::vector<xcb_get_property_cookie_t> requests;
    for (const xcb_window_t window : windows) {
      requests.push_back(xcb_get_property(x(), /*delete=*/false, window, process_property,
                                          XCB_ATOM_CARDINAL, 0, 1));
    }
    std::vector<xcb_window_t> found;
    for (size_t i = 0; i < windows.size(); ++i) {
      const auto reply = Owned(xcb_get_property_reply(x(), requests[i], nullptr));
      if (reply && reply->format == 32 && reply->value_len == 1 &&
          *static_cast<const uint32_t*>(xcb_get_property_value(reply.get())) == process_id) {
        found.push_back(windows[i]);
      }
    }
    return found;
  }

  bool IsMainWindow(xcb_window_t window) {
    const auto attributes = Owned(
        xcb_get_window_attributes_reply(x(), xcb_get_window_attributes(x(), window), nullptr));
    // Menus and tooltips bypass the manager, and are no program's main window. A dialog of no
    // other window, such as a message box shown before the main window, counts.
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
           !attributes->override_redirect && !HasOwner(window) &&
           !Holds(window, "_NET_WM_WINDOW_TYPE", Atom("_NET_WM_WINDOW_TYPE_UTILITY"));
  }

  // A running manager names a window of its own, which names itself in turn; a manager that has
  // ended leaves a name behind that leads nowhere.
  bool HasManager() {
    const std::vector<uint32_t> check = Property(root_, "_NET_SUPPORTING_WM_CHECK");
    return !check.empty() && Holds(check.front(), "_NET_SUPPORTING_WM_CHECK", check.front());
  }

  // Asks the manager to raise and activate the window.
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

  // A manager may go on naming a window that has gone as the active one.
  bool IsActive(xcb_window_t window) {
    return Exists(window) && Holds(root_, "_NET_ACTIVE_WINDOW", window);
  }

  bool Exists(xcb_window_t window) {
    return Owned(xcb_get_window_attributes_reply(x(), xcb_get_window_attributes(x(), window),
                                                 nullptr)) != nullptr;
  }

  // What a manager would do on the window's behalf. The server refuses the focus to a window that
  // is not yet on screen.
  void RaiseAndFocus(xcb_window_t window) {
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(x(), window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_set_input_focus(x(), XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
  }

  bool HasFocus(xcb_window_t window) {
    const auto reply = Owned(xcb_get_input_focus_reply(x(), xcb_get_input_focus(x()), nullptr));
    return reply && reply->focus == window;
  }

 private:
  xcb_connection_t* x() const { return connection_.get(); }

  // An atom's number lasts as long as the server, and so does the connection.
  xcb_atom_t Atom(std::string_view name) {
    if (const auto known = atoms_.find(name); known != atoms_.end()) return known->second;
    const auto request = xcb_intern_atom(x(), /*only_if_exists=*/false, name.size(), name.data());
    const auto reply = Owned(xcb_intern_atom_reply(x(), request, nullptr));
    if (!reply) return XCB_ATOM_NONE;
    return atoms_.emplace(name, reply->atom).first->second;
  }

  std::vector<uint32_t> Property(xcb_window_t window, std::string_view name) {
    constexpr uint32_t kMostValues = 4096;
    const auto request = xcb_get_property(x(), /*delete=*/false, window, Atom(name),
                                          XCB_GET_PROPERTY_TYPE_ANY, 0, kMostValues);
    const auto reply = Owned(xcb_get_property_reply(x(), request, nullptr));
    if (!reply || reply->format != 32) return {};
    const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    std::vector<uint32_t> read(reply->value_len);
    std::copy_n(values, read.size(), read.begin());
    return read;
  }

  // Where no manager has announced its hints, SDL marks each of its windows as transient for the
  // root; the root is no program's window, so that is no owner.
  bool HasOwner(xcb_window_t window) {
    const std::vector<uint32_t> owner = Property(window, "WM_TRANSIENT_FOR");
    return !owner.empty() && owner.front() != XCB_WINDOW_NONE && owner.front() != root_;
  }

  bool Holds(xcb_window_t window, std::string_view property, uint32_t value) {
    return std::ranges::count(Property(window, property), value) > 0;
  }

  std::vector<xcb_window_t> Children(xcb_window_t window) {
    const auto tree = Owned(xcb_query_tree_reply(x(), xcb_query_tree(x(), window), nullptr));
    if (!tree) return {};
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    return {children, children + xcb_query_tree_children_length(tree.get())};
  }

  std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> connection_{
      xcb_connect(nullptr, nullptr), xcb_disconnect};
  xcb_window_t root_ = XCB_WINDOW_NONE;
  std::map<std::string, xcb_atom_t, std::less<>> atoms_;
};

// One connection for the process, made again only when it breaks: the launcher asks once a frame
// while the game starts. Any thread, one at a time.
template <typename Use>
auto WithSession(Use use) {
  static std::mutex mutex;
  static std::unique_ptr<XSession> session;
  const std::lock_guard lock(mutex);
  if (!session || session->broken()) session = std::make_unique<XSession>();
  session->DropEvents();
  return use(*session);
}

}  // namespace

bool HasVisibleWindow(uint32_t process_id) {
  return WithSession([&](XSession& session) {
    return std::ranges::any_of(session.WindowsOf(process_id, session.TopLevelWindows()),
                               [&](xcb_window_t window) { return session.IsMainWindow(window); });
  });
}

bool BringToFront(NativeWindow native_window) {
  constexpr int kLooks = 20;
  constexpr std::chrono::milliseconds kBetweenLooks(10);
  if (!native_window) return false;
  const auto window = WindowId(native_window);

  // A manager acts in its own time. Without one the window takes the front itself, once it is on
  // screen.
  return WithSession([&](XSession& session) {
    if (!session.Exists(window)) return false;
    const bool managed = session.HasManager();
    if (managed) session.Activate(window);
    for (int look = 0; look < kLooks; ++look) {
      if (!managed) session.RaiseAndFocus(window);
      if (managed ? session.IsActive(window) : session.HasFocus(window)) return true;
      std::this_thread::sleep_for(kBetweenLooks);
    }
    return false;
  });
}

}  // namespace platform
