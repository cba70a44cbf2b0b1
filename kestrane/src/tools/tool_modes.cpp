/*
 * Defines the options that put the program into a tool mode and starts the tool they ask for.
 * IsToolMode tells whether one of the two output options is set; RunToolMode then runs that tool
 * and returns its exit code. SplitThreads and SplitInputs serve the tools themselves.
 */
#include "kestrane/src/tools/tool_modes.h"

#include <algorithm>

#include "common/strings.h"
#include "kestrane/src/kestrane.h"
#include "qorlith-sdk/src/base/flags.h"

QOR_DEFINE_STRING(kestrane_prepare_pipelines, "", "Kestrane",
                  "Compile every known pipeline for this GPU and quit without starting the game, "
                  "writing the progress to this file")
    .lifecycle(qor::cvar::Lifecycle::kStartup);
QOR_DEFINE_STRING(kestrane_make_pipeline_list, "", "Kestrane",
                  "Write a pipeline list to this file from the storage files of "
                  "--kestrane_pipeline_list_inputs, and quit without starting the game")
    .lifecycle(qor::cvar::Lifecycle::kStartup);
QOR_DEFINE_STRING(kestrane_pipeline_list_inputs, "", "Kestrane",
                  "The pipeline storage files that a pipeline list is made from, separated by |")
    .lifecycle(qor::cvar::Lifecycle::kStartup);

namespace kestrane {

bool IsToolMode() {
  return !QOR_FLAG(kestrane_prepare_pipelines).empty() ||
         !QOR_FLAG(kestrane_make_pipeline_list).empty();
}

int RunToolMode(const Profile& profile, const std::filesystem::path& game_data,
                const std::filesystem::path& cache_root) {
  // With both options set, the list is made and nothing is prepared. With neither, this would go
  // on to Prepare, so IsToolMode has to be asked first.
  if (!QOR_FLAG(kestrane_make_pipeline_list).empty()) return MakeList(profile, game_data);
  return Prepare(profile, game_data, cache_root);
}

ThreadSplit SplitThreads(uint32_t hardware_threads) {
  constexpr uint32_t kLeastThreads = 4, kLeastWorkers = 2, kMostWorkers = 4;
  // A count of 0, which the standard library gives when it does not know, is raised to 4 and split
  // 2 and 2. 16 threads give 2 workers and 14 compile threads, 24 give 4 and 20.
  const uint32_t threads = std::max(hardware_threads, kLeastThreads);
  const uint32_t workers = std::clamp(threads / 6, kLeastWorkers, kMostWorkers);
  return {workers, threads - workers};
}

std::vector<platform::Path> SplitInputs(std::string_view option) {
  std::vector<platform::Path> inputs;
  for (const std::string_view piece : common::Split(option, '|')) {
    if (!piece.empty()) inputs.push_back(platform::PathFromUtf8(piece));
  }
  return inputs;
}

}  // namespace kestrane
