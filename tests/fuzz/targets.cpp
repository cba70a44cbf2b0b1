/*
 * Holds the table of fuzz targets and the helpers that they share. Lookups walk the table in
 * order, and a target reports a broken promise through Expect, which prints and then traps.
 * Targets whose readers need a path pass their bytes through one scratch folder, where a file
 * written under the same name again takes the place of the last.
 */
#include "tests/fuzz/targets.h"

#include <array>
#include <cstdio>
#include <memory>

#include "platform/files.h"
#include "tests/support/files.h"

namespace fuzz {
namespace {

constexpr std::array kTargets = {
    &kDiscTarget,
    &kExecutableTarget,
    &kPackageTarget,
    &kZipTarget,
    &kPatchTarget,
    &kManifestTarget,
    &kGameArchiveTarget,
    &kGameArchiveCompanionTarget,
    &kTextureDictionaryTarget,
    &kOptionsTarget,
    &kPipelineStorageTarget,
    &kPipelineListTarget,
    &kShaderArchiveTarget,
    &kMicrocodeTarget,
    &kPm4Target,
    &kReplacementImageTarget,
    &kReleaseListingTarget,
    &kProfileStoreTarget,
    &kRelayDatagramTarget,
    &kRelayHelloTarget,
};

}  // namespace

std::span<const Target* const> Targets() {
  return kTargets;
}

const Target* FindTarget(std::string_view name) {
  for (const Target* target : kTargets) {
    if (target->name == name) return target;
  }
  return nullptr;
}

void Expect(bool holds, std::string_view what) {
  if (holds) return;
  // A string_view need not end in a zero byte, so its length is passed along.
  std::fprintf(stderr, "fuzz: does not hold: %.*s\n", static_cast<int>(what.size()), what.data());
  __builtin_trap();
}

const platform::Path& ScratchFolder() {
  static const auto folder = std::make_unique<test::TempFolder>();
  return folder->path();
}

platform::Path ScratchFile(std::string_view name, std::span<const uint8_t> bytes) {
  platform::Path path = ScratchFolder() / platform::PathFromUtf8(name);
  test::WriteFile(path, bytes);
  return path;
}

Bytes ReadWholeFile(const platform::Path& path) {
  return BytesOf(test::ReadFile(path));
}

}  // namespace fuzz
