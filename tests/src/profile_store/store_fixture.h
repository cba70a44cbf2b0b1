#pragma once

#include <gtest/gtest.h>

#include "platform/process.h"
#include "src/profile_store/migration.h"
#include "src/profile_store/profile_store.h"
#include "tests/support/files.h"

namespace profile_store {

using Tree = std::map<std::string, std::string>;

inline constexpr uint32_t kTitle = 0x4856000A;

// An empty store and an empty installation, with a trash that is not the user's.
class StoreFixture : public testing::Test {
 protected:
  StoreFixture() {
    platform::SetEnvironment("TREVIK_RECOMPS_DIR", platform::Utf8FromPath(root_));
    platform::SetEnvironment("XDG_DATA_HOME", platform::Utf8FromPath(temp_ / "data"));
  }

  void AddProfile(const std::string& id, std::string_view text) {
    test::WriteFile(root_ / "profiles" / id / "profile.toml", text);
  }

  // Into the current profile.
  MigrationResult Migrate(MigrationKeep keep = MigrationKeep::kKeepInstallation,
                          std::string_view note = "") {
    const ProfileStore store = ReadProfileStore();
    return MigrateInstallation(user_data_, FindInstallationFiles(user_data_),
                               *store.CurrentProfile(), keep, store, note);
  }

  // Whether the launcher would ask the player which saves to keep in the current profile.
  bool AsksWhichToKeep() {
    const ProfileStore store = ReadProfileStore();
    return ProfileHasInstallationFiles(user_data_, *store.CurrentProfile(),
                                       FindInstallationFiles(user_data_));
  }

  void ExpectStoppedAt(const MigrationResult& result, const platform::Path& culprit) {
    EXPECT_FALSE(result.ok);
    const std::string path = platform::Utf8FromPath(platform::Path(culprit).make_preferred());
    EXPECT_NE(result.message.find(path), std::string::npos) << result.message;
    EXPECT_FALSE(platform::Exists(user_data_ / "profile_migration.toml"));
    EXPECT_FALSE(InstallationProfile(user_data_));
  }

  test::TempFolder temp_;
  const platform::Path root_ = temp_ / "störe";
  const platform::Path user_data_ = temp_ / "userdata";
};

// A store whose one profile is "A", and an installation with one save.
class MigrationTest : public StoreFixture {
 protected:
  MigrationTest() {
    AddProfile("A", "name = \"Ann\"\n");
    test::WriteFile(user_data_ / kSaves / "slot/band.sav", "installed band");
  }

  static constexpr std::string_view kSaves = "B13EBABEBABEBABE/4856000A";
  const platform::Path profile_ = root_ / "profiles" / "A";
};

}  // namespace profile_store
