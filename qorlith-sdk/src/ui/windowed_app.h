// The base of an application with a window, and the steps that take one from the command line to
// the exit code.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "qor/ui/windowed_app_context.h"

namespace qor::ui {

inline constexpr int kExitFailure = 1;

class WindowedApp {
 public:
  using Factory = std::unique_ptr<WindowedApp> (*)(WindowedAppContext&);

  virtual ~WindowedApp() = default;

  // Each is called once, on the UI thread; Shutdown also after a failed Initialize.
  [[nodiscard]] virtual bool Initialize() = 0;
  virtual void Shutdown() {}

  WindowedAppContext& app_context() const { return context_; }
  const std::string& name() const { return name_; }

  // Pairs the arguments with the positional options, in order; those left over are ignored.
  void SetPositionalArguments(const std::vector<std::string>& arguments);

  // The process ends with kExitFailure, whatever the message loop returns. From the UI thread.
  void MarkFailed() { failed_ = true; }
  bool failed() const { return failed_; }

 protected:
  // `detail` is kept for the application; nothing reads it here.
  WindowedApp(WindowedAppContext& context, std::string_view name, std::string_view detail = {},
              std::vector<std::string> positional_options = {})
      : context_(context),
        name_(name),
        detail_(detail),
        positional_options_(std::move(positional_options)) {}

  const std::map<std::string, std::string>& positional_values() const { return positional_values_; }
  // QuitFromUIThread on the context, deferred. Ours, so that it never depends on whether the
  // runtime defines the context's own.
  void RequestDeferredQuit() const;

 private:
  WindowedAppContext& context_;
  std::string name_;
  std::string detail_;
  std::vector<std::string> positional_options_;
  std::map<std::string, std::string> positional_values_;
  // The message loop has no exit code to give for a failed job or launch.
  bool failed_ = false;
};

// The whole life of the process, on the thread that becomes the UI thread. Gives the exit code.
int RunWindowedApp(WindowedApp::Factory factory);

}  // namespace qor::ui
