/*
 * Runs the UI thread's loop: queued functions first, then SDL's events, then a regular tick, the
 * last two handed to the listeners. Other threads reach the UI thread through the queue, which a
 * mutex guards, and a pushed SDL event ends the loop's wait. Initialize must succeed before the
 * loop runs.
 */
#include "qor/ui/windowed_app_context.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <chrono>
#include <utility>

#include "platform/paths.h"
#include "standin/runtime/base/own_log.h"

namespace qor::ui {
namespace {

constexpr std::chrono::milliseconds kTickInterval(33);

}  // namespace

void WindowedAppContext::CallInUIThread(std::function<void()> function) {
  // On the UI thread the function runs at once, ahead of those already queued.
  if (IsInUIThread()) {
    function();
  } else {
    CallInUIThreadDeferred(std::move(function));
  }
}

void WindowedAppContext::CallInUIThreadDeferred(std::function<void()> function) {
  const std::lock_guard lock(pending_mutex_);
  pending_.push_back(std::move(function));
  // One wake-up serves the whole batch, so only the function that ends the queue's emptiness sends
  // it.
  if (pending_.size() == 1) WakeUIThread();
}

void WindowedAppContext::ExecutePendingFunctionsFromUIThread(bool until_empty) {
  do {
    std::unique_lock lock(pending_mutex_);
    // The batch is taken out and run unlocked, since a function that queues another would
    // otherwise block on the mutex. Without until_empty, such newcomers wait for the next pass.
    const auto functions = std::exchange(pending_, {});
    lock.unlock();
    if (functions.empty()) return;
    for (const auto& function : functions) function();
  } while (until_empty);
}

void WindowedAppContext::RequestDeferredQuit() {
  CallInUIThreadDeferred([this] { QuitFromUIThread(); });
}

void WindowedAppContext::QuitFromUIThread() {
  quit_ = true;
}

SDLWindowedAppContext::~SDLWindowedAppContext() {
  if (initialized_) SDL_Quit();
}

bool SDLWindowedAppContext::Initialize() {
  // Hints come before SDL_Init, so that SDL starts with them. Video is left to Window::Create.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // A graphics context behind the window's pixels would keep a swap chain from taking it over.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // What platform::NativeWindow stands for.
  if (!platform::kIsWindows) SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "x11");
  initialized_ = SDL_Init(SDL_INIT_EVENTS);
  if (!initialized_) QOR_LOG_ERROR("SDL cannot start: {}", SDL_GetError());
  return initialized_;
}

int SDLWindowedAppContext::RunMainMessageLoop() {
  using Clock = std::chrono::steady_clock;
  // By index, since a listener may add or remove others.
  const auto for_each_listener = [this](auto action) {
    for (size_t i = 0; i < listeners_.size(); ++i) action(*listeners_[i]);
  };
  for (Clock::time_point next_tick = Clock::now();;) {
    ExecutePendingFunctionsFromUIThread(false);
    if (quit_) return 0;

    // Rounded up: 0.4 ms cut to 0 would make the loop spin until the tick. Below, a late tick is
    // held at 0, as SDL takes -1 for an endless wait.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next_tick - Clock::now());
    SDL_Event event;
    for (bool got = SDL_WaitEventTimeout(&event, std::max<Sint32>(wait.count(), 0)); got;
         got = SDL_PollEvent(&event)) {
      for_each_listener([&](EventListener& listener) { listener.OnEvent(event); });
    }
    if (Clock::now() >= next_tick) {
      // Counted from now, so a long delay costs ticks instead of causing a burst.
      next_tick = Clock::now() + kTickInterval;
      for_each_listener([](EventListener& listener) { listener.OnTick(); });
    }
  }
}

void SDLWindowedAppContext::WakeUIThread() {
  SDL_Event wake = {};
  wake.type = SDL_EVENT_USER;
  SDL_PushEvent(&wake);
}

}  // namespace qor::ui
