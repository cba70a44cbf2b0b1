/*
 * Takes an application from the command line to its exit code on the calling thread. Flags come
 * from the command line, then from the environment, both before logging starts; what Init gives
 * back becomes the positional values, which are set before the application's Initialize.
 */
#include "qorlith-sdk/src/ui/windowed_app.h"

#include <algorithm>

#include "platform/com_apartment.h"
#include "platform/process.h"
#include "qor/logging_setup.h"
#include "qorlith-sdk/src/base/flags.h"

namespace qor::ui {
namespace {

std::vector<std::string> ApplyCommandLine() {
  std::vector<std::string> arguments = platform::CommandLineArguments();
  std::vector<char*> pointers;
  // The pointers lead into the strings of `arguments`, which must stay alive and unchanged until
  // Init returns.
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  return cvar::Init(static_cast<int>(pointers.size()), pointers.data());
}

}  // namespace

void WindowedApp::RequestDeferredQuit() const {
  // The lambda holds the context, not `this`, so a quit that runs late does not need the
  // application.
  context_.CallInUIThreadDeferred([&context = context_] { context.QuitFromUIThread(); });
}

void WindowedApp::SetPositionalArguments(const std::vector<std::string>& arguments) {
  positional_values_.clear();
  // Two options and three arguments make two pairs; an option without an argument gets no entry.
  for (size_t i = 0; i < std::min(arguments.size(), positional_options_.size()); ++i) {
    positional_values_[positional_options_[i]] = arguments[i];
  }
}

int RunWindowedApp(WindowedApp::Factory factory) {
  const std::vector<std::string> positional = ApplyCommandLine();
  cvar::ApplyEnvironment();
  InitLoggingEarly();

  // The context comes first and goes first; a failure to enter COM leaves nothing to leave.
  auto context = std::make_unique<SDLWindowedAppContext>();
  if (!context->Initialize()) return kExitFailure;
  const platform::ComApartment com;
  if (!com) return kExitFailure;

  std::unique_ptr<WindowedApp> app = factory(*context);
  app->SetPositionalArguments(positional);
  int exit_code = app->Initialize() ? context->RunMainMessageLoop() : kExitFailure;
  // Pending functions run before Shutdown, so one that refers to the application still finds it.
  context->ExecutePendingFunctionsFromUIThread(false);
  app->Shutdown();
  if (app->failed()) exit_code = kExitFailure;
  // The application holds a reference to the context and so has to go first.
  app.reset();
  context.reset();
  return exit_code;
}

}  // namespace qor::ui
