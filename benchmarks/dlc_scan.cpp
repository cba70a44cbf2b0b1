// Reading a DLC folder of 5,000 packages, against find and head reading as many bytes of each.

#include <fmt/core.h>

#include "benchmarks/harness.h"
#include "launcher/dlc/choices.h"
#include "launcher/dlc/library.h"
#include "standin/authoring/package/package_writer.h"
#include "tests/support/files.h"

int main() {
  constexpr size_t kPackages = 5000, kPackagesInAFolder = 100;
  // Comes to 10,001, the number of bytes that head reads of each package.
  constexpr size_t kHeaderAndFileTable = 5905 + 4096;
  constexpr int kRuns = 5;
  constexpr double kLimit = 2;

  const test::TempFolder game, dlc;
  for (size_t i = 0; i < kPackages; ++i) {
    // Integer division spreads the packages over 50 folders: number 250 becomes 2/250.
    test::WriteFile(dlc / fmt::format("{}/{}", i / kPackagesInAFolder, i),
                    authoring::WritePackage({.display_name = fmt::format("Song {}", i),
                                             .files = {{"adl1.pak.xen", "song"}}}));
  }
  // Has to come before the scan, which is given only the game's folder and finds the packages
  // through what is saved here.
  benchmarks::Require(!launcher::SaveDlcLibraryFolder(game.path(), dlc.path()),
                      "the folder is saved");

  const double ours = benchmarks::BestSeconds(kRuns, [&] {
    const auto library = launcher::ReadDlcLibrary(game.path());
    // Checked in every run, so a scan that misses packages cannot pass for a fast one.
    benchmarks::Require(library && library->packages.size() == kPackages, "every package is found");
  });
  const double baseline = benchmarks::BestSeconds(kRuns, [&] {
    // The doubled braces leave {} for find, and the + hands many files to one head, so that
    // starting processes does not dominate the time.
    benchmarks::RunShell(fmt::format("find '{}' -type f -exec head -q -c {} {{}} + >/dev/null",
                                     dlc.path().string(), kHeaderAndFileTable));
  });
  benchmarks::Report("dlc_scan", ours, baseline, kLimit);
}
