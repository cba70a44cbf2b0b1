// Applying a patch to a 1 GiB game file, against hashing the base and the result with openssl and
// copying the base with cp, which is the least that the job reads and writes; and the memory it
// takes meanwhile.

#include <fmt/core.h>

#include <cstdlib>
#include <random>

#include "benchmarks/harness.h"
#include "common/byte_order.h"
#include "launcher/mods/patch.h"
#include "platform/files.h"
#include "platform/sha256.h"
#include "tests/support/files.h"

namespace {

constexpr size_t kMebibyte = 1 << 20;
constexpr size_t kBaseMebibytes = 1024;
constexpr size_t kBlock = 64 * 1024;

std::string Bytes(uint64_t value) {
  std::string bytes(8, '\0');
  common::StoreLittle(bytes.data(), value);
  return bytes;
}

std::string DigestBytes(const platform::Sha256::Digest& digest) {
  return std::string(digest.begin(), digest.end());
}

// A game file of random bytes, and a patch that moves its blocks about and changes one in eight,
// as a mod that edits an archive does. Returns the patch's bytes.
std::string WriteBaseAndPatch(const platform::Path& base_path) {
  std::mt19937_64 random(7);
  auto base = platform::File::Open(base_path, platform::File::Mode::kCreate);
  benchmarks::Require(static_cast<bool>(base), "creating the base");
  auto base_hash = platform::Sha256::Start();
  std::vector<uint8_t> chunk(kMebibyte);
  for (size_t i = 0; i < kBaseMebibytes; ++i) {
    for (size_t j = 0; j < chunk.size(); j += 8) common::StoreLittle(&chunk[j], random());
    benchmarks::Require(!base->Write(chunk) && base_hash->Add(chunk), "writing the base");
  }
  benchmarks::Require(!base->Close(), "closing the base");

  const uint64_t blocks = kBaseMebibytes * kMebibyte / kBlock;
  std::string operations;
  auto result_hash = platform::Sha256::Start();
  auto reader = platform::File::Open(base_path);
  std::vector<uint8_t> block(kBlock);
  const std::string changed(kBlock, 'm');
  for (uint64_t i = 0; i < blocks; ++i) {
    if (i % 8 == 3) {
      operations += '\1' + Bytes(kBlock) + changed;
      benchmarks::Require(
          result_hash->Add({reinterpret_cast<const uint8_t*>(changed.data()), changed.size()}),
          "hashing");
      continue;
    }
    const uint64_t from = (i * 5 + 1) % blocks;
    operations += '\0' + Bytes(from * kBlock) + Bytes(kBlock);
    benchmarks::Require(
        reader->ReadAt(from * kBlock, block).value_or(0) == kBlock && result_hash->Add(block),
        "reading the base");
  }
  return "QZPFDLT1" + Bytes(kBaseMebibytes * kMebibyte) + DigestBytes(*base_hash->Finish()) +
         Bytes(blocks * kBlock) + DigestBytes(*result_hash->Finish()) + operations;
}

double StatusBytes(std::string_view key) {
  const std::string status = test::ReadFile("/proc/self/status");
  return std::atof(&status[status.find(key) + key.size()]) * 1024;
}

// From here on the peak counts only what is resident from now.
void ResetPeak() {
  test::WriteFile("/proc/self/clear_refs", "5");
}

}  // namespace

int main() {
  constexpr int kRuns = 3;
  const test::TempFolder temp;
  test::WriteFile(temp / "base.bin.delta", WriteBaseAndPatch(temp / "base.bin"));
  ResetPeak();
  const double before = StatusBytes("VmRSS:");

  const auto apply = [&] {
    const launcher::PatchResult result =
        launcher::ApplyPatch(temp / "base.bin", temp / "base.bin.delta", temp / "result.bin",
                             [](uint64_t) { return true; });
    benchmarks::Require(result.ok, result.error);
  };
  const double ours = benchmarks::BestSeconds(kRuns, apply);
  const double used = StatusBytes("VmHWM:") - before;
  const auto baseline = [&] {
    benchmarks::RunShell(fmt::format(
        "cd '{}' && openssl dgst -sha256 base.bin result.bin > /dev/null && cp base.bin copy.bin",
        platform::Utf8FromPath(temp.path())));
  };
  const double theirs = benchmarks::BestSeconds(kRuns, baseline);
  benchmarks::Report("patch_apply", ours, theirs, 1.25);
  benchmarks::Report("patch_apply memory", used, 64 * kMebibyte, 1.0, benchmarks::Unit::kBytes);
}
