// Takes the game program's place in tests of the launcher's pipeline preparation. Started with
// --kestrane_prepare_pipelines=FILE, it writes the progress lines of HALVORN_TEST_PROGRESS (one
// every 200 ms, separated by "|") to FILE, then beats in `heartbeat` for HALVORN_TEST_LINGER
// seconds (by default until it is ended). In place of a line, "hold" waits until there is a file
// `go` in its working folder, as a test makes once it has seen what the line before it shows.
// Started otherwise, as the game, it adds a line to `games_started` in its working folder and
// ends. The achievements' errand does nothing.
#include <chrono>
#include <string>
#include <string_view>
#include <thread>

#include "common/replace_file.h"
#include "common/strings.h"
#include "platform/files.h"
#include "platform/process.h"

namespace {

constexpr std::string_view kOption = "--kestrane_prepare_pipelines=";
constexpr auto kLineInterval = std::chrono::milliseconds(200);

std::string Environment(const char* name, const char* fallback) {
  return platform::GetEnvironment(name).value_or(fallback);
}

void Prepare(const platform::Path& progress) {
  const std::string lines = Environment("HALVORN_TEST_PROGRESS", "");
  for (const std::string_view line : common::Split(lines, '|')) {
    if (line == "hold") {
      while (!platform::Exists("go")) std::this_thread::sleep_for(kLineInterval);
      continue;
    }
    // As the game writes it.
    if (!line.empty()) (void)common::ReplaceFile(progress, std::string(line) + "\n");
    std::this_thread::sleep_for(kLineInterval);
  }
  const int linger =
      common::ParseInteger<int>(Environment("HALVORN_TEST_LINGER", "3600")).value_or(0);
  const auto beats = std::chrono::seconds(linger) / kLineInterval;
  for (int beat = 0; beat < beats; ++beat) {
    (void)common::ReplaceFile("heartbeat", std::to_string(beat));
    std::this_thread::sleep_for(kLineInterval);
  }
}

}  // namespace

int main() {
  const std::vector<std::string> arguments = platform::CommandLineArguments();
  // The launcher's other errands, which are not the game starting.
  if (arguments.back().starts_with("--achievements_cache_only")) return 0;
  for (const std::string& argument : arguments) {
    if (argument.starts_with(kOption)) {
      Prepare(platform::PathFromUtf8(argument.substr(kOption.size())));
      return 0;
    }
  }
  std::string started = platform::ReadFileText("games_started").value_or("");
  return common::ReplaceFile("games_started", started + "started\n") ? 1 : 0;
}
