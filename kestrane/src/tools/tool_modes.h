// The game program's two tool modes, which do a piece of renderer work in place of the game:
// preparing every known pipeline for this GPU and driver, and making the pipeline list that ships
// beside the program. kestrane.h is the way in; these are their parts. They run on the thread that
// starts the program, before any window or guest thread exists.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "kestrane/src/capture/profile.h"
#include "platform/paths.h"

namespace kestrane {

// 0 on success, 1 on failure, which is logged and, for Prepare, written to the progress file.
int Prepare(const Profile& profile, const platform::Path& game_data,
            const platform::Path& cache_root);
int MakeList(const Profile& profile, const platform::Path& game_data);

struct ThreadSplit {
  uint32_t shader_workers = 0;
  uint32_t compile_threads = 0;  // The device's, for pipelines.
};
ThreadSplit SplitThreads(uint32_t hardware_threads);

// The non-empty pieces between the "|" of the inputs option.
std::vector<platform::Path> SplitInputs(std::string_view option);

}  // namespace kestrane
