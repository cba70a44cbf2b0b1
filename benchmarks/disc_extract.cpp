// Checking and extracting a 2 GiB disc image, against copying the same files and flushing each.

#include <fmt/core.h>

#include <cstdlib>
#include <random>

#include "benchmarks/harness.h"
#include "common/identity.h"
#include "launcher/disc/iso_check.h"
#include "launcher/disc/iso_extraction.h"
#include "standin/authoring/disc/disc_writer.h"
#include "tests/support/files.h"

namespace {

constexpr size_t kMebibyte = 1 << 20;

// As on a game's disc: a few archives and videos, songs, and many small files.
constexpr struct {
  // Each group has `count` files of `mebibytes` MiB: 4 * 256 + 48 * 16 + 256 * 1 = 2,048 MiB in
  // all.
  const char* folder;
  int count;
  size_t mebibytes;
} kFileGroups[] = {{"archives", 4, 256}, {"songs", 48, 16}, {"scripts", 256, 1}};

// Writes the files to `source` first and builds the image from them, so that the same folder
// serves as the copy's input and as the reference for diff.
void WriteDisc(const platform::Path& source, const platform::Path& image) {
  std::vector<uint8_t> noise(kMebibyte);
  // The default seed is fixed, so every run of the benchmark writes the same bytes.
  std::mt19937 random;
  for (uint8_t& byte : noise) byte = random();

  authoring::DiscWriter disc;
  test::WriteFile(source / "default.xex", authoring::MinimalExecutable(common::kTitleId));
  disc.AddCopyOf("default.xex", source / "default.xex");
  for (const auto& group : kFileGroups) {
    for (int i = 0; i < group.count; ++i) {
      const std::string path = fmt::format("{}/{}.bin", group.folder, i);
      // The file begins with its own path, so no two are alike although they share the noise that
      // is appended after it.
      test::WriteFile(source / path, path);
      auto file = platform::File::Open(source / path, platform::File::Mode::kAppend);
      for (size_t piece = 0; piece < group.mebibytes; ++piece) {
        benchmarks::Require(file && !file->Write(noise), "writing a source file");
      }
      disc.AddCopyOf(path, source / path);
    }
  }
  benchmarks::Require(!disc.WriteImage(image), "writing the image");
}

// VmHWM is the most memory this process has had resident since it started, given in kB, hence the
// 1024. atof skips the blanks before the number and stops at the unit. Shell commands are
// processes of their own and do not count.
double PeakResidentBytes() {
  constexpr std::string_view kKey = "VmHWM:";
  const std::string status = test::ReadFile("/proc/self/status");
  return std::atof(&status[status.find(kKey) + kKey.size()]) * 1024;
}

}  // namespace

int main() {
  constexpr int kRuns = 2;
  const test::TempFolder temp;
  WriteDisc(temp / "source", temp / "game.iso");

  const auto in_temp = [&](std::string_view command) {
    benchmarks::RunShell(
        fmt::format("cd '{}' && {}", platform::Utf8FromPath(temp.path()), command));
  };
  // The sync writes out what is still pending, so that it does not slow a later timed run.
  const auto clean = [&] { in_temp("rm -rf assets && sync"); };
  const auto extract = [&] {
    const launcher::IsoCheck check = launcher::CheckIso(temp / "game.iso");
    launcher::ExtractIsoWorker(check.image_path, check.listing, temp / "assets", {},
                               [](const auto&) {});
  };
  const auto copy = [&] { in_temp("cp -r source assets && find assets -exec sync {} +"); };

  const double ours = benchmarks::BestSeconds(kRuns, extract, clean);
  // Has to come before the copy is measured, while `assets` still holds what the extraction wrote.
  in_temp("diff -r source assets");
  benchmarks::Report("disc_extract", ours, benchmarks::BestSeconds(kRuns, copy, clean), 1.25);
  benchmarks::Report("disc_extract memory", PeakResidentBytes(), 64 * kMebibyte, 1.0,
                     benchmarks::Unit::kBytes);
}
