// The launcher's entry: it starts everything in order, runs the main loop, and closes.

#include <SDL3/SDL_hints.h>
#include <SDL3/SDL_init.h>
#include <SDL3/SDL_main.h>
#include <fmt/core.h>

#include <optional>
#include <string>
#include <vector>

#include "common/identity.h"
#include "launcher/app/command_line.h"
#include "launcher/app/main_loop.h"
#include "launcher/base/log.h"
#include "launcher/base/version.h"
#include "launcher/base/watchdog.h"
#include "launcher/controls/controllers.h"
#include "launcher/pages/features.h"
#include "launcher/ui/context.h"
#include "launcher/ui/kit.h"
#include "platform/desktop.h"
#include "platform/process.h"
#include "platform/window_errors.h"

namespace launcher {
namespace {

constexpr int kStartFailed = 1;

// What the nested run functions hand back to RunLauncher. The new process travels in it so that it
// can be waited for after the window, SDL and the watchdog are done.
struct Outcome {
  int exit_code = 0;
  std::optional<platform::ChildProcess> new_launcher = {};  // After an update.
};

// Returns the failed outcome, so a caller can show the message and leave in one statement.
Outcome FailWith(const std::string& message) {
  ShowErrorBox(message);
  return {kStartFailed};
}

void LogIntroduction(const platform::Path& folder, const std::string& arguments) {
  LogLine("{} {}, {} {}, {}", common::kLauncherProgram, kLauncherFileVersion,
          platform::ProgramFileName(common::kGameProgram), common::kVersion,
          platform::SystemVersion());
  LogLine("folder: {}", platform::Utf8FromPath(folder));
  if (!arguments.empty()) LogLine("arguments:{}", arguments);
}

bool LoadLauncherFonts() {
  std::vector<std::string_view> names;
  for (const Language language : kLanguages) names.push_back(LanguageName(language));
  return LoadFonts(names);
}

// Starts the program of the launcher's name in the game's folder. A failure is shown with its
// error code and gives no process, so this launcher then ends with its own exit code.
std::optional<platform::ChildProcess> StartNewLauncher(const App& app) {
  auto process = platform::ChildProcess::Start(
      {.program = app.game_folder / platform::ProgramFileName(common::kLauncherProgram),
       .working_folder = app.game_folder,
       .typed_arguments = ArgumentsAfterUpdate(platform::TypedCommandLine())});
  if (process) return *std::move(process);
  ShowErrorBox(fmt::format("CreateProcess: {}", process.error().value()));
  return std::nullopt;
}

Outcome Close(App& app, const MainWindow& window) {
  const bool restart = app.request == AppRequest::kRestart;
  WriteLogLine(restart ? "closing for the new version" : "closing");
  WatchdogMarkClosing();
  // The window's state must be in the options before Save, and Save comes before StartNewLauncher,
  // because the new process loads the options as it starts.
  window.StoreState(app.options);
  WriteLogLine(app.options.Save() ? "options saved" : "the options could not be saved");

  Outcome outcome;
  if (restart) outcome.new_launcher = StartNewLauncher(app);
  app.WaitForTasks();
  return outcome;
}

Outcome RunInWindow(MainWindow& window, LauncherOptions options,
                    std::vector<std::string> arguments) {
  // The locals here are destroyed in reverse order: the App first, then the texture scope, the
  // renderer and last the UI context. Close runs before any of that, while the App and the
  // renderer still exist.
  const UiContext context;
  const auto renderer = platform::UiRenderer::Create(window.get(), WriteLogLine);
  if (!renderer) {
    // No App exists yet, so the texts for this message are built directly from the chosen
    // language.
    const Texts texts(ResolveLanguage(options.launcher_language));
    return FailWith(texts.Format(Text::kNeedsDirect3DFormat, common::kLauncherProgram));
  }
  if (!LoadLauncherFonts()) {
    return FailWith(
        fmt::format("{}: the fonts are missing from the executable.", common::kLauncherProgram));
  }

  const TextureSourceScope textures(*renderer);
  // The options and arguments are moved into the App; from here on, use app.options.
  App app(std::move(options), std::move(arguments), window.get());
  AddFeatures(app);
  MainLoop(app, window, *renderer).Run();
  return Close(app, window);
}

Outcome RunWithSdl(LauncherOptions options, std::vector<std::string> arguments) {
  // Leaves SDL_EVENT_QUIT to mean a termination signal or the end of the user's session.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  if (!SDL_Init(SDL_INIT_VIDEO)) return FailWith(SDL_GetError());
  platform::KeepRunningOnWindowSystemErrors();
  // The window reads the options before they are moved into RunInWindow below, so this order must
  // stay.
  MainWindow window(options);
  if (!window) return FailWith(SDL_GetError());

  StartWatchdog(platform::NativeWindowOf(window.get()));
  StartControllers();
  // When this returns, the App and the renderer are gone, and only then are the controllers
  // closed. The failures above return before StartControllers, so they have none to close.
  Outcome outcome = RunInWindow(window, std::move(options), std::move(arguments));
  LogLine("closing: ImGui and Direct3D done");
  CloseControllers();
  return outcome;
}

int RunLauncher() {
  // Comes before any window is created, since Windows wants the DPI awareness settled by then.
  platform::EnablePerMonitorDpi();
  const platform::Path folder = platform::ExecutableFolder();
  std::vector<std::string> arguments = platform::CommandLineArguments();
  // Drops the program's own name. The test matters because erasing from an empty vector is
  // undefined.
  if (!arguments.empty()) arguments.erase(arguments.begin());
  OpenLog(folder);
  LogIntroduction(folder, FilterLauncherArguments(platform::TypedCommandLine(), {}));

  // The window is a local of RunWithSdl, so it is destroyed before SDL_Quit below.
  Outcome outcome = RunWithSdl(LauncherOptions::Load(folder), std::move(arguments));
  SDL_Quit();
  LogLine("closed");
  StopWatchdog();  // The wait below lasts as long as the player likes.

  // Whoever started us, such as Steam, takes our end for the launcher's.
  return outcome.new_launcher ? static_cast<int>(outcome.new_launcher->Wait()) : outcome.exit_code;
}

}  // namespace
}  // namespace launcher

int main(int, char**) {
  return launcher::RunLauncher();
}
