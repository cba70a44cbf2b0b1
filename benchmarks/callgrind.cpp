/*
 * Runs the program a second time under valgrind and reads back the instruction counts which that
 * run leaves in files. CountInChild starts the child and waits for it; in the child Counting is
 * true, so the caller passes its work to Collect and closes each part with Keep or Drop.
 * LeastCounts then reads the parts in the parent, by the names that Keep gave them.
 */
#include "benchmarks/callgrind.h"

#include <valgrind/callgrind.h>

#include <fmt/core.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "benchmarks/harness.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "tests/support/files.h"

namespace benchmarks::callgrind {
namespace {

// Of each name, the least count among the parts of callgrind's output in `folder`.
std::map<std::string, double> LeastCounts(const platform::Path& folder) {
  constexpr std::string_view kName = "desc: Trigger: Client Request: ";
  constexpr std::string_view kTotal = "totals: ";
  std::map<std::string, double> least;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::ifstream file(entry.path());
    std::string line, name;
    while (std::getline(file, line)) {
      // The name stands above its totals in a part, so it is held until they turn up. Totals
      // without a name, as in a dump that no Keep asked for, are passed over.
      if (line.starts_with(kName)) name = line.substr(kName.size());
      if (!line.starts_with(kTotal) || name.empty()) continue;
      const double count = std::stod(line.substr(kTotal.size()));
      // try_emplace leaves an existing entry alone, so counts of 900, 700 and 800 under one name
      // end as 700.
      double& kept = least.try_emplace(name, count).first->second;
      kept = std::min(kept, count);
    }
  }
  return least;
}

}  // namespace

bool Counting() {
  return RUNNING_ON_VALGRIND;
}

void Collect(const std::function<void()>& work) {
  CALLGRIND_START_INSTRUMENTATION;
  CALLGRIND_TOGGLE_COLLECT;
  work();
  CALLGRIND_TOGGLE_COLLECT;
  CALLGRIND_STOP_INSTRUMENTATION;
}

void Keep(const char* name) {
  CALLGRIND_DUMP_STATS_AT(name);
}

void Drop() {
  CALLGRIND_ZERO_STATS;
}

std::map<std::string, double> CountInChild() {
  // Set before the child starts, as it inherits this environment and glibc reads its tunables at
  // startup.
  platform::SetEnvironment("GLIBC_TUNABLES", "glibc.malloc.arena_max=1");
  const test::TempFolder output;
  // A folder apart from the log, since LeastCounts reads every file it finds.
  std::filesystem::create_directory(output / "parts");
  const platform::Path log = output / "valgrind.log";
  const int status = std::system(
      fmt::format("valgrind --tool=callgrind --instr-atstart=no --collect-atstart=no "
                  "--callgrind-out-file='{}' --log-file='{}' '{}'",
                  platform::Utf8FromPath(output / "parts" / "callgrind.out"),
                  platform::Utf8FromPath(log), platform::Utf8FromPath(platform::ExecutablePath()))
          .c_str());
  if (status != 0 && std::filesystem::exists(log)) fmt::print(stderr, "{}", test::ReadFile(log));
  Require(status == 0, "counting under callgrind, which scripts/setup installs");
  return LeastCounts(output / "parts");
}

double LeastCount(const std::map<std::string, double>& least, const char* name) {
  const auto count = least.find(name);
  Require(count != least.end(), fmt::format("a count of {}", name));
  return count->second;
}

}  // namespace benchmarks::callgrind
