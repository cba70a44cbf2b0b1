// The readers of outside bytes, each as a fuzz target: a function that hands one input to the
// reader, and the seed inputs that a run starts from. The libFuzzer program (fuzz.cpp) and the
// seeds test (seeds_test.cpp) share this table.
//
// A target checks what the reader promises of its output, beyond not crashing, and traps when
// that fails, so that the fuzzer keeps the input.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/paths.h"

namespace fuzz {

using Bytes = std::vector<uint8_t>;

struct Target {
  std::string_view name;
  void (*run)(std::span<const uint8_t> input);
  std::vector<Bytes> (*seeds)();
};

std::span<const Target* const> Targets();
// Null when no target has that name.
const Target* FindTarget(std::string_view name);

// Traps when `holds` is false, after printing what should have held.
void Expect(bool holds, std::string_view what);

// A folder of this process's own, for the readers that take a path; removed at exit.
const platform::Path& ScratchFolder();
// Writes the bytes to the file of that name in the scratch folder, and returns its path.
platform::Path ScratchFile(std::string_view name, std::span<const uint8_t> bytes);
Bytes ReadWholeFile(const platform::Path& path);

template <typename Text>
Bytes BytesOf(const Text& text) {
  return Bytes(text.begin(), text.end());
}

// The targets of each area; each list is in targets.cpp's table.
extern const Target kDiscTarget, kExecutableTarget, kPackageTarget, kZipTarget, kPatchTarget,
    kManifestTarget, kGameArchiveTarget, kGameArchiveCompanionTarget, kTextureDictionaryTarget,
    kOptionsTarget, kReleaseListingTarget;
extern const Target kProfileStoreTarget;
extern const Target kPipelineStorageTarget, kPipelineListTarget, kShaderArchiveTarget,
    kMicrocodeTarget, kPm4Target, kReplacementImageTarget;
extern const Target kRelayDatagramTarget, kRelayHelloTarget;

}  // namespace fuzz
