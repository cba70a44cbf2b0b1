#include "platform/foreground.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "tests/support/wait.h"

// The windows that the launcher must find, and leave alone, on an X server with no window manager
// and under one: the test list runs these both ways.
namespace {

// Above any real process id (at most 2^22 on Linux), so no program's windows can count.
constexpr uint32_t kGame = 5'000'001;
constexpr uint32_t kOtherGame = 5'000'002;

struct WindowTraits {
  bool mapped = true;
  bool override_redirect = false;
  bool owned = false;     // Transient for another window of the program.
  std::string_view type;  // A _NET_WM_WINDOW_TYPE, if any.
};

class ForegroundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(xcb_connection_has_error(x())) << "no X server";
    root_ = xcb_setup_roots_iterator(xcb_get_setup(x())).data->root;
  }

  xcb_window_t Open(uint32_t process_id, const WindowTraits& traits = {}) {
    const xcb_window_t window = xcb_generate_id(x());
    const uint32_t override_redirect = traits.override_redirect;
    xcb_create_window(x(), XCB_COPY_FROM_PARENT, window, root_, 0, 0, 64, 64, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT,
                      &override_redirect);
    SetProperty(window, Atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, process_id);
    if (traits.owned) {
      const xcb_window_t owner = Open(process_id, {.mapped = false});
      SetProperty(window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, owner);
    }
    if (!traits.type.empty()) {
      SetProperty(window, Atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, Atom(traits.type));
    }
    if (traits.mapped) xcb_map_window(x(), window);
    Sync();
    // A manager maps and lists a window in its own time, and a window is judged once it has.
    if (traits.mapped) {
      EXPECT_TRUE(test::Eventually([&] { return Viewable(window) && Listed(window); }));
    }
    return window;
  }

  xcb_window_t Focus() {
    const auto reply = xcb_get_input_focus_reply(x(), xcb_get_input_focus(x()), nullptr);
    const xcb_window_t focus = reply ? reply->focus : xcb_window_t{XCB_WINDOW_NONE};
    std::free(reply);
    return focus;
  }

  bool Viewable(xcb_window_t window) {
    const auto reply =
        xcb_get_window_attributes_reply(x(), xcb_get_window_attributes(x(), window), nullptr);
    const bool viewable = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(reply);
    return viewable;
  }

  // Where a program looks for the top-level windows: among the root's children, or in the manager's
  // list of the windows that it has framed.
  bool Listed(xcb_window_t window) {
    const auto tree = xcb_query_tree_reply(x(), xcb_query_tree(x(), window), nullptr);
    const bool top_level = tree && tree->parent == root_;
    std::free(tree);
    const auto list =
        xcb_get_property_reply(x(),
                               xcb_get_property(x(), /*delete=*/false, root_,
                                                Atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 0, 4096),
                               nullptr);
    const auto* windows =
        list ? static_cast<const xcb_window_t*>(xcb_get_property_value(list)) : nullptr;
    const bool managed = list && std::count(windows, windows + list->value_len, window) > 0;
    std::free(list);
    return top_level || managed;
  }

  void Close(xcb_window_t window) {
    xcb_destroy_window(x(), window);
    Sync();
  }

  // As a manager may leave it after the window has gone.
  void NameAsActive(xcb_window_t window) {
    SetProperty(root_, Atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, window);
    Sync();
  }

 private:
  xcb_connection_t* x() { return connection_.get(); }

  xcb_atom_t Atom(std::string_view name) {
    const auto reply = xcb_intern_atom_reply(
        x(), xcb_intern_atom(x(), /*only_if_exists=*/false, name.size(), name.data()), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
  }

  void SetProperty(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, uint32_t value) {
    xcb_change_property(x(), XCB_PROP_MODE_REPLACE, window, property, type, 32, 1, &value);
  }

  // Every request so far has reached the server.
  void Sync() { std::free(xcb_get_input_focus_reply(x(), xcb_get_input_focus(x()), nullptr)); }

  std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> connection_{
      xcb_connect(nullptr, nullptr), xcb_disconnect};
  xcb_window_t root_ = XCB_WINDOW_NONE;
};

// The game's window, as SDL makes it.
TEST_F(ForegroundTest, FindsAProgramsShownWindow) {
  ASSERT_TRUE(SDL_InitSubSystem(SDL_INIT_VIDEO)) << SDL_GetError();
  const auto self = static_cast<uint32_t>(getpid());
  SDL_Window* window = SDL_CreateWindow("game", 64, 64, SDL_WINDOW_HIDDEN);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  EXPECT_FALSE(platform::HasVisibleWindow(self));

  SDL_ShowWindow(window);
  EXPECT_TRUE(test::Eventually([&] { return platform::HasVisibleWindow(self); }));
  EXPECT_FALSE(platform::HasVisibleWindow(kOtherGame));
  SDL_HideWindow(window);
  EXPECT_TRUE(test::Eventually([&] { return !platform::HasVisibleWindow(self); }));
  SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST_F(ForegroundTest, OnlyAShownUnownedWindowThatIsNoToolWindowCounts) {
  const struct {
    WindowTraits traits;
    bool counts;
  } kCases[] = {
      {{.type = "_NET_WM_WINDOW_TYPE_NORMAL"}, true},
      {{.type = "_NET_WM_WINDOW_TYPE_DIALOG"}, true},  // A message box of its own.
      {{.mapped = false}, false},
      {{.override_redirect = true}, false},  // A menu or a tooltip.
      {{.owned = true}, false},
      {{.owned = true, .type = "_NET_WM_WINDOW_TYPE_DIALOG"}, false},
      {{.type = "_NET_WM_WINDOW_TYPE_UTILITY"}, false},
  };
  for (const auto& [traits, counts] : kCases) {
    const xcb_window_t window = Open(kGame, traits);
    EXPECT_EQ(platform::HasVisibleWindow(kGame), counts)
        << traits.type << (traits.owned ? ", owned" : "") << (traits.mapped ? "" : ", hidden")
        << (traits.override_redirect ? ", override-redirect" : "");
    Close(window);
  }
}

// A manager may go on naming a window that has gone as the active one.
TEST_F(ForegroundTest, AWindowComesToTheFrontAndOneThatHasGoneDoesNot) {
  const xcb_window_t window = Open(kGame);
  const auto native = reinterpret_cast<platform::NativeWindow>(uintptr_t{window});
  EXPECT_TRUE(platform::BringToFront(native));
  EXPECT_EQ(Focus(), window);
  Close(window);
  NameAsActive(window);
  // The server's errors about a window that has gone end nothing.
  EXPECT_FALSE(platform::BringToFront(native));
  EXPECT_TRUE(
      platform::BringToFront(reinterpret_cast<platform::NativeWindow>(uintptr_t{Open(kGame)})));
}

}  // namespace
