// The UI thread: the thread that constructs the context, owns the windows and runs the message
// loop. Other threads hand work to it through the CallInUIThread functions.
#pragma once

#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "qor/export.h"

union SDL_Event;

namespace qor::ui {

// Sees the message loop's events, on the UI thread.
class QOR_API EventListener {
 public:
  virtual void OnEvent(const SDL_Event& event) = 0;
  // About thirty times a second.
  virtual void OnTick() {}

 protected:
  ~EventListener() = default;
};

class QOR_API WindowedAppContext {
 public:
  virtual ~WindowedAppContext() = default;

  // From any thread.

  bool IsInUIThread() const { return std::this_thread::get_id() == ui_thread_; }
  // At once when called on the UI thread, otherwise deferred.
  void CallInUIThread(std::function<void()> function);
  // Later, from the message loop, in the order of the calls.
  void CallInUIThreadDeferred(std::function<void()> function);
  // QuitFromUIThread, deferred.
  void RequestDeferredQuit();

  // On the UI thread.

  // Runs the functions pending now; with `until_empty`, also those that they post.
  void ExecutePendingFunctionsFromUIThread(bool until_empty);
  // Makes the message loop return.
  void QuitFromUIThread();
  void AddEventListener(EventListener* listener) { listeners_.push_back(listener); }
  void RemoveEventListener(EventListener* listener) { std::erase(listeners_, listener); }

 protected:
  // Makes a sleeping message loop look at the pending functions.
  virtual void WakeUIThread() = 0;

  std::vector<EventListener*> listeners_;
  bool quit_ = false;

 private:
  const std::thread::id ui_thread_ = std::this_thread::get_id();
  std::mutex pending_mutex_;
  std::vector<std::function<void()>> pending_;
};

class QOR_API SDLWindowedAppContext final : public WindowedAppContext {
 public:
  ~SDLWindowedAppContext() override;

  // Needs no display: that is opened with the first window.
  [[nodiscard]] bool Initialize();
  // Returns 0 after QuitFromUIThread.
  int RunMainMessageLoop();

 private:
  void WakeUIThread() override;

  bool initialized_ = false;
};

}  // namespace qor::ui
