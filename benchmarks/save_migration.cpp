// Migrating 2,000 save files into a profile, against copying, flushing and comparing them with the
// system's tools.

#include <fmt/core.h>

#include "benchmarks/harness.h"
#include "platform/process.h"
#include "src/profile_store/migration.h"
#include "tests/support/files.h"

int main() {
  using namespace profile_store;
  constexpr int kFiles = 2000;
  constexpr int kRuns = 5;

  const test::TempFolder temp;
  const platform::Path user_data = temp / "userdata";
  for (int i = 0; i < kFiles; ++i) {
    // Spreads the files over 20 folders, with sizes from 1 to 64 KiB. File 41 becomes 1/41.sav and
    // holds 42 KiB of the byte 41.
    test::WriteFile(user_data / fmt::format("B13EBABEBABEBABE/48560001/{}/{}.sav", i % 20, i),
                    std::string(1024 * (1 + i % 64), static_cast<char>(i)));
  }
  // Set before the store is read, so that the store lies inside the temporary folder, where
  // `clean` deletes from it.
  platform::SetEnvironment("TREVIK_RECOMPS_DIR", platform::Utf8FromPath(temp / "store"));
  ProfileStore store = ReadProfileStore();
  const StoredProfile* profile = store.CreateProfile("Ann", kDefaultAvatar, 0, "");
  benchmarks::Require(profile, "creating a profile");

  const auto in_temp = [&](std::string_view command) {
    benchmarks::RunShell(
        fmt::format("cd '{}' && {}", platform::Utf8FromPath(temp.path()), command));
  };
  // Removes the results of both contenders but leaves userdata, their common source. The sync
  // keeps the deletions from being flushed during a later run.
  const auto clean = [&] { in_temp("rm -rf copy store/profiles/*/B13EBABEBABEBABE && sync"); };
  const auto migrate = [&] {
    // Finding the files is part of the measured work. The installation is kept because the next
    // run migrates it again.
    const MigrationResult result =
        MigrateInstallation(user_data, FindInstallationFiles(user_data), *profile,
                            MigrationKeep::kKeepInstallation, store, "");
    benchmarks::Require(result.ok && result.files == kFiles, "the migration");
  };
  // The && stops at the first step that fails, and diff fails if the copy differs.
  const auto with_tools = [&] { in_temp("cp -r userdata copy && sync && diff -r userdata copy"); };

  const double ours = benchmarks::BestSeconds(kRuns, migrate, clean);
  benchmarks::Report("save_migration", ours, benchmarks::BestSeconds(kRuns, with_tools, clean),
                     1.5);
}
