// Installing a 200 MiB release from a server on loopback, against curl, sha256sum and unzip doing
// the same download, check and extraction, with the same flushing.

#include <fmt/core.h>

#include <random>
#include <thread>

#include "benchmarks/harness.h"
#include "common/identity.h"
#include "launcher/updates/updater.h"
#include "tests/support/files.h"
#include "tests/support/http_server.h"
#include "tests/support/zip_writer.h"

namespace {

constexpr size_t kMebibyte = 1 << 20;
constexpr int kLibraries = 8;
// Eight libraries of 25 MiB make up the 200 MiB; the two programs add 1 MiB each before
// compression.
constexpr size_t kLibraryMebibytes = 25;

// Programs and libraries as a release has them: little of it compresses.
std::vector<uint8_t> MakeRelease() {
  // The generator keeps its default seed, so each run of the benchmark builds the same bytes.
  std::mt19937 random;
  std::string noise(kLibraryMebibytes * kMebibyte, '\0');
  std::vector<test::ZipFixtureEntry> entries = {{.name = "Release-1.2/"}};
  for (const std::string_view program : {common::kLauncherProgram, common::kGameProgram}) {
    entries.push_back({.name = "Release-1.2/" + platform::ProgramFileName(program),
                       .data = std::string(kMebibyte, 'p')});
  }
  for (int i = 0; i < kLibraries; ++i) {
    // The noise is drawn anew for each library, so the libraries differ from one another. They are
    // stored with zip method 0, uncompressed.
    for (char& byte : noise) byte = static_cast<char>(random());
    entries.push_back(
        {.name = fmt::format("Release-1.2/lib/part{}.so", i), .data = noise, .method = 0});
  }
  return test::MakeZip(entries);
}

}  // namespace

int main() {
  constexpr int kRuns = 3;
  const test::TempFolder temp;
  const std::vector<uint8_t> zip = MakeRelease();
  test::WriteFile(temp / "release.zip", zip);

  test::HttpServer server;
  server.Route("/release.zip", test::TextResponse(std::string(zip.begin(), zip.end())));
  // The size and hash describe the same bytes that the server sends; the baseline checks its
  // download against this hash too.
  launcher::Release release{.tag = "v1.2.0",
                            .asset_name = "release.zip",
                            .asset_url = server.Url("/release.zip"),
                            .asset_size = zip.size(),
                            .sha256 = launcher::FileSha256(temp / "release.zip")};

  const auto in_temp = [&](std::string_view command) {
    benchmarks::RunShell(
        fmt::format("cd '{}' && {}", platform::Utf8FromPath(temp.path()), command));
  };
  // The sync writes the removals out here, so that they do not burden a timed run.
  const auto clean = [&] { in_temp("rm -rf install baseline && mkdir install baseline && sync"); };
  const auto install = [&] {
    launcher::Update update;
    update.Start(release, temp / "install");
    // An update that fails ends the loop too, once it is no longer busy; the state checked below
    // tells the two ends apart.
    while (update.Busy() && update.Status().state != launcher::UpdateState::kInstalled) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    benchmarks::Require(update.Status().state == launcher::UpdateState::kInstalled,
                        update.Status().message);
  };
  const auto baseline = [&] {
    // The && chain stops at the first failing step, and curl's -f makes an HTTP error such a
    // failure. sha256sum -c expects the two spaces between hash and name.
    in_temp(
        fmt::format("cd baseline && curl -sf -o release.zip '{}' && "
                    "echo '{}  release.zip' | sha256sum -c --quiet && "
                    "unzip -q release.zip -d files && sync -f files",
                    server.Url("/release.zip"), release.sha256));
  };

  const double ours = benchmarks::BestSeconds(kRuns, install, clean);
  // This has to come before the baseline is measured, because the cleaning empties install. The
  // archive's top folder is not part of an installation, so the comparison starts one level down.
  in_temp("unzip -q -o release.zip -d check && diff -r check/Release-1.2 install");
  benchmarks::Report("update_install", ours, benchmarks::BestSeconds(kRuns, baseline, clean), 1.25);
}
