// The profile store's shared files, which the launchers of other games write too: store.toml, a
// profile's profile.toml, its play time and unlock state, and a game's record.

#include <algorithm>
#include <array>
#include <string>

#include "common/byte_order.h"
#include "common/identity.h"
#include "platform/files.h"
#include "platform/process.h"
#include "src/profile_store/achievements.h"
#include "src/profile_store/game_records.h"
#include "src/profile_store/layout.h"
#include "src/profile_store/playtime.h"
#include "src/profile_store/profile_store.h"
#include "tests/fuzz/targets.h"
#include "tests/support/files.h"

namespace fuzz {
namespace {

using profile_store::ProfileStore;
using profile_store::StoredProfile;

constexpr uint32_t kTitle = common::kTitleId;
constexpr std::string_view kProfile = "player";

// The input is these files, in this order, each ended by a NUL byte; a file that the input does not
// reach is missing. A second profile beside them gives the choice of the current one a meaning.
std::array<platform::Path, 5> StoreFiles(const platform::Path& root) {
  const platform::Path profile = root / "profiles" / kProfile;
  const std::string title = profile_store::TitleIdName(kTitle) + ".toml";
  return {root / profile_store::kStoreFile, profile / profile_store::kProfileFile,
          profile / profile_store::kGamesFolder / title,
          profile / profile_store::kAchievementsFolder / title,
          profile_store::GameFolder(root, kTitle) / "game.toml"};
}

// The store's root, which ReadProfileStore takes from the environment.
platform::Path UseStore(std::string_view name) {
  const platform::Path root = ScratchFolder() / platform::PathFromUtf8(name);
  platform::SetEnvironment("TREVIK_RECOMPS_DIR", platform::Utf8FromPath(root));
  return root;
}

void LayOut(const platform::Path& root, std::span<const uint8_t> input) {
  // Afresh, so that no folder that an earlier input made changes what this one reads.
  Expect(!platform::RemoveTree(root), "the last input's store is removed");
  test::WriteFile(root / "profiles" / "second" / profile_store::kProfileFile,
                  "name = \"Second\"\ncreated = 5\n");
  const std::string_view text = common::AsText(input);
  size_t at = 0;
  for (const platform::Path& file : StoreFiles(root)) {
    const size_t end = text.find('\0', at);
    if (end == std::string_view::npos) break;
    test::WriteFile(file, text.substr(at, end - at));
    at = end + 1;
  }
}

bool SameProfile(const StoredProfile& a, const StoredProfile& b) {
  return a.name == b.name && a.motto == b.motto && a.avatar == b.avatar && a.color == b.color &&
         a.created == b.created && a.last_used == b.last_used && a.showcase == b.showcase;
}

void CheckStore(const ProfileStore& store) {
  for (size_t i = 0; i < store.profiles.size(); ++i) {
    const StoredProfile& profile = store.profiles[i];
    Expect(profile.showcase.size() <= profile_store::kMaxShowcaseEntries,
           "a profile shows at most three achievements");
    Expect(i == 0 || store.profiles[i - 1].created <= profile.created,
           "the profiles come earliest created first");
  }
  // Both files lie in a folder that can be read: each is TOML or not, and never unreadable.
  Expect(store.unreadable.empty(), "a store whose files can be read is readable");
  Expect(store.CurrentProfile() || !store.current_unreadable.empty(),
         "with profiles there, one is current");
}

// What the launcher writes back of a profile that it read reads as it was.
void CheckProfileRewrite(const ProfileStore& store) {
  const StoredProfile* profile = store.FindProfile(kProfile);
  if (!profile || !store.IsWritable()) return;
  Expect(profile_store::WriteProfile(store, *profile), "a profile that was read is written");
  const ProfileStore again = profile_store::ReadProfileStore();
  const StoredProfile* reread = again.FindProfile(kProfile);
  Expect(reread && SameProfile(*profile, *reread), "a rewritten profile reads as it was");
}

void CheckUnlockState(const platform::Path& file) {
  const auto state = profile_store::LoadUnlockState(file);
  Expect(profile_store::ReadUnlockState(file) == state.value_or({}),
         "the unlock state shown is the one loaded, or none");
  for (const auto& [id, time] : state.value_or({})) Expect(id != 0, "no achievement has id 0");
}

void CheckGameRecord(const ProfileStore& store) {
  const std::vector<profile_store::GameEntry> games = profile_store::ReadGameEntries(store.root);
  Expect(games.size() <= 1, "only the one record is read");
  if (games.empty() || !store.IsWritable()) return;
  const profile_store::GameEntry& game = games.front();
  Expect(game.title_id == kTitle, "a record is read under its folder's title");
  Expect(profile_store::WriteGameEntry(store, game), "a record that was read is written");
  const std::vector<profile_store::GameEntry> again = profile_store::ReadGameEntries(store.root);
  Expect(again.size() == 1 && again[0].name == game.name && again[0].accent == game.accent &&
             again[0].icon == game.icon && again[0].launcher == game.launcher &&
             again[0].version == game.version && again[0].seen == game.seen,
         "a rewritten record reads as it was");
}

// A session's span added to what the file holds, however large its numbers.
void CheckPlaytime(const platform::Path& profile_folder, const platform::Path& file) {
  constexpr int64_t kStart = 1700000000;
  constexpr int64_t kEnd = kStart + 90;
  const profile_store::Playtime before = profile_store::ReadPlaytime(file);
  platform::Path kept;
  const bool written =
      profile_store::WritePlaytime(profile_folder, kTitle, kStart, kEnd, true, &kept);
  // A file that is no TOML is kept beside it, under a new name each time.
  if (!kept.empty()) (void)platform::Remove(kept);
  if (!written) return;
  const profile_store::Playtime after = profile_store::ReadPlaytime(file);
  Expect(after.seconds >= before.seconds && after.sessions >= before.sessions,
         "a session added takes no play time away");
}

void RunProfileStore(std::span<const uint8_t> input) {
  const platform::Path root = UseStore("store");
  LayOut(root, input);
  const ProfileStore store = profile_store::ReadProfileStore();
  CheckStore(store);
  CheckProfileRewrite(store);
  const std::array files = StoreFiles(root);
  CheckUnlockState(files[3]);
  CheckGameRecord(store);
  if (store.IsWritable()) CheckPlaytime(files[1].parent_path(), files[2]);
}

// As the store's own writers leave them.
std::vector<Bytes> ProfileStoreSeeds() {
  const platform::Path root = UseStore("seed_store");
  ProfileStore store = profile_store::ReadProfileStore();
  StoredProfile* profile = store.CreateProfile("Spieler \"1\"", "photo", 0x3366CC, "1.0.0");
  Expect(profile != nullptr, "the seed profile is made");
  profile->motto = "Tab\there";
  profile->showcase = {"3", "12"};
  // Under the layout that RunProfileStore reads, whatever id the profile got.
  std::array<platform::Path, 5> files = StoreFiles(root);
  const platform::Path player = files[1].parent_path();
  for (size_t i = 1; i < 4; ++i) files[i] = profile->folder / files[i].lexically_relative(player);
  const bool written =
      profile_store::WriteProfile(store, *profile) &&
      profile_store::WritePlaytime(profile->folder, kTitle, 1700000000, 1700090000, true) &&
      profile_store::WriteGameEntry(store, {.title_id = kTitle,
                                            .name = "Corvandel: Ostrevan",
                                            .accent = 0xE04A2F,
                                            .icon = "M0 0h24v24H0z",
                                            .launcher = "C:/Games/Halvorn Launcher.exe",
                                            .version = "3.39.0",
                                            .seen = 1700000000});
  store.current = kProfile;
  Expect(written && store.WriteStoreFile("1.0.0"), "the seed files are written");
  // In the layout of the store's own writer.
  test::WriteFile(files[3],
                  "# Achievement unlock state - managed by Qorlith runtime\n\n[unlocked.1]\n"
                  "filetime = 133000000000000000\n\n[unlocked.7]\nfiletime = 0\n\n");
  std::array<std::string, 5> texts;
  std::ranges::transform(files, texts.begin(), test::ReadFile);
  const auto joined = [&texts] {
    std::string seed;
    for (const std::string& text : texts) seed += text + '\0';
    return BytesOf(seed);
  };
  const Bytes as_written = joined();
  // Counts at their type's limit, which a session must not carry past it. The span's day is one
  // of these two in every time zone.
  texts[2] =
      "seconds = 9223372036854775800\nsessions = 2147483647\n[days]\n"
      "2023-11-14 = 9223372036854775807\n2023-11-15 = 9223372036854775807\n";
  // A table name that starts with a character that no key may, which toml++'s parser asserts it
  // cannot in a Debug build (cmake/third_party/toml.cpp).
  return {as_written, joined(), BytesOf(std::string_view("[*a]\n\0", 6))};
}

}  // namespace

const Target kProfileStoreTarget = {"profile_store", RunProfileStore, ProfileStoreSeeds};

}  // namespace fuzz
