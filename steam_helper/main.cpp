// qorsteam carries the game's online play to and from Steam. The game's runtime starts it.

#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/process.h"
#include "platform/threads.h"
#include "steam_helper/helper.h"

namespace {

using namespace qor::system::online::steam_helper;

constexpr int kExitUsage = 1;

// 0 stands for a value that is missing or is no number.
struct Arguments {
  uint64_t port = 0;
  uint64_t token = 0;
  uint32_t parent = 0;
};

Arguments Parse(const std::vector<std::string>& words) {
  Arguments arguments;
  for (size_t i = 1; i + 1 < words.size(); i += 2) {
    const char* value = words[i + 1].c_str();
    if (words[i] == "--port") arguments.port = std::strtoull(value, nullptr, 10);
    if (words[i] == "--token") arguments.token = std::strtoull(value, nullptr, 16);
    if (words[i] == "--parent") arguments.parent = std::strtoul(value, nullptr, 10);
  }
  return arguments;
}

}  // namespace

int main() {
  const Arguments arguments = Parse(platform::CommandLineArguments());
  if (!arguments.port || arguments.port > std::numeric_limits<uint16_t>::max() ||
      !arguments.token) {
    std::fputs("usage: qorsteam --port <port> --token <hex> [--parent <pid>]\n", stderr);
    return kExitUsage;
  }

  const platform::FineTimerResolution fine_timers;
  RelayOptions options = {static_cast<uint16_t>(arguments.port), arguments.token};
  if (arguments.parent) {
    // A parent that we may not watch leaves QUIT as the only way out.
    const auto watch = platform::WatchProcess(arguments.parent);
    if (platform::IsMissing(watch.error())) return 0;
    if (watch) options.parent_alive = *watch;
  }

  const std::unique_ptr<Backend> backend = MakeSteamBackend(platform::ExecutableFolder());
  return Helper(*backend, std::move(options)).Run();
}
