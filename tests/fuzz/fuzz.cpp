// The libFuzzer program. HALVORN_FUZZ_TARGET names the target (targets.h); with HALVORN_FUZZ_SEEDS
// set to a folder, the target's seeds are first written there, for the run to start from.
// scripts/fuzz sets both.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/fuzz/targets.h"
#include "tests/support/files.h"

namespace {

const fuzz::Target* target = nullptr;

void WriteSeeds(const platform::Path& folder) {
  int number = 0;
  for (const fuzz::Bytes& seed : target->seeds()) {
    test::WriteFile(folder / ("seed_" + std::to_string(number++)), seed);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* name = std::getenv("HALVORN_FUZZ_TARGET");
  target = name ? fuzz::FindTarget(name) : nullptr;
  if (!target) {
    std::fprintf(stderr, "Set HALVORN_FUZZ_TARGET to one of:");
    for (const fuzz::Target* each : fuzz::Targets()) {
      std::fprintf(stderr, " %.*s", static_cast<int>(each->name.size()), each->name.data());
    }
    std::fprintf(stderr, "\n");
    std::exit(2);
  }
  if (const char* seeds = std::getenv("HALVORN_FUZZ_SEEDS")) {
    WriteSeeds(platform::PathFromUtf8(seeds));
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  target->run({data, size});
  return 0;
}
