#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "platform/native_window.h"

namespace platform {

// A reply of the X server is the caller's to free.
template <typename Reply>
auto Owned(Reply* reply) {
  return std::unique_ptr<Reply, void (*)(void*)>(reply, std::free);
}

inline xcb_window_t WindowId(NativeWindow window) {
  return static_cast<xcb_window_t>(reinterpret_cast<uintptr_t>(window));
}

}  // namespace platform
