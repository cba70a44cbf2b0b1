// The CPU time to build one frame of the launcher's busiest page, against a frame of 200 of ImGui's
// own buttons.

#include <fmt/core.h>

#include <cstdio>
#include <functional>
#include <vector>

#include "benchmarks/harness.h"
#include "common/identity.h"
#include "launcher/dlc/choices.h"
#include "launcher/mods/mod_packs.h"
#include "launcher/pages/features.h"
#include "launcher/pages/highway/highway_feature.h"
#include "launcher/pages/profiles/profiles.h"
#include "launcher/ui/kit.h"
#include "platform/process.h"
#include "standin/authoring/highway/highway_archives.h"
#include "standin/authoring/package/package_writer.h"
#include "tests/support/launcher/headless_launcher.h"

namespace {

using launcher::PageId;

constexpr int kStockButtons = 200;
constexpr int kButtonsPerRow = 10;  // So that all of them are visible, and drawn.
constexpr double kLimit = 5;

// Every page is measured as a new installation shows it. A page that gets busier with content has a
// row here, which puts that content into the installation's folder before the features start.
struct Scene {
  const char* name;
  PageId page;
  // May be empty, as for a page shown as installed; SecondsPerFrame tests both functions before it
  // calls them.
  std::function<void(launcher::App&)> prepare = {};
  std::function<void(test::HeadlessLauncher&)> act = {};  // Once the page shows.
  size_t gamepads = 0;
};

void OpenLongExplanation(launcher::App& app) {
  // The text is one of the launcher's own, so its glyphs and wrapping are realistic. It appears
  // once in the title, twice in the body and twice in each of the 8 bullets, 19 times in all.
  const std::string line = app.texts[launcher::Text::kQuitLauncherBody];
  app.dialogs.ShowInfo(
      {.title = line, .body = line + line, .bullets = std::vector<std::string>(8, line + line)});
}

void FillDlcFolder(launcher::App& app) {
  constexpr int kPackages = 5000;
  for (int i = 0; i < kPackages; ++i) {
    // The files are named 0 to 4999, and each package carries a display name of its own, so no two
    // entries are alike.
    test::WriteFile(app.game_folder / "dlc" / std::to_string(i),
                    authoring::WritePackage({.display_name = fmt::format("Song {}", i)}));
  }
  // The call gives back something that tests as true when it fails, hence the negation. The folder
  // must be saved here, before AddFeatures runs.
  benchmarks::Require(!launcher::SaveDlcLibraryFolder(app.game_folder, app.game_folder / "dlc"),
                      "the DLC folder is saved");
}

void OpenFirstDlcGroup(test::HeadlessLauncher& launcher) {
  // A fixed point in the window, which has to follow the header if the page's layout changes.
  constexpr ImVec2 kItsHeader = {700, 305};
  launcher.Click(kItsHeader);
}

// Twenty packs that are on, each of 5,000 files, and every tenth file shared with the next pack.
void FillModsFolder(launcher::App& app) {
  constexpr int kPacks = 20;
  constexpr int kFiles = 5000;
  const platform::Path mods = launcher::ModsFolder(app.game_folder);
  // Collects one folder name per line while the packs are written, "pack00" to "pack19", and is
  // saved last, when every pack it names exists.
  std::string enabled = "# on\n";
  for (int pack = 0; pack < kPacks; ++pack) {
    const std::string folder = fmt::format("pack{:02}", pack);
    test::WriteFile(mods / folder / "mod.toml",
                    fmt::format("format = 1\nid = {}\ntitle_id = {}\nversion = 1.{}\n", folder,
                                common::kTitleIdText, pack));
    // Over all packs this makes 100,000 files of one byte each: the load lies in their number and
    // not in their size.
    for (int file = 0; file < kFiles; ++file) {
      const int owner = file % 10 == 0 ? pack + 1 : pack;
      test::WriteFile(mods / folder / "files" / fmt::format("songs/{}/{}.bin", owner, file), "x");
    }
    enabled += folder + "\n";
  }
  test::WriteFile(mods / launcher::kEnabledListName, enabled);
}

// Every achievement is unlocked by the profile that SecondsPerFrame makes.
void FillProfileStore(launcher::App&) {
  // Twenty games with 50 achievements each make 1,000 achievements, in three files per game. The
  // texts are built once and written for each game, since only the title in the path has to
  // differ.
  constexpr int kGames = 20;
  constexpr int kAchievements = 50;
  std::string description, unlocks;
  for (int id = 1; id <= kAchievements; ++id) {
    // The argument is numbered because the id appears three times in one entry.
    description += fmt::format(
        "[[achievements]]\nid = {0}\ngamerscore = 20\nlabel.en = 'Feat {0}'\n"
        "description.en = 'Play song {0} without missing a note.'\n",
        id);
    // Adding the id gives every achievement of a game a different time.
    unlocks += fmt::format("unlocked.{0}.filetime = {1}\n", id, 133541136000000000 + id);
  }
  const platform::Path root = profile_store::ProfileStoreRoot();
  for (int game = 1; game <= kGames; ++game) {
    // Eight hexadecimal digits, so game 10 becomes "0000000A" and game 20 becomes "00000014". The
    // same text names the folder and both achievement files, which ties a game's description to
    // its unlocks.
    const std::string title = fmt::format("{:08X}", game);
    test::WriteFile(root / "games" / title / "game.toml", "name = 'Another game'\n");
    test::WriteFile(root / "games" / title / "achievements" / (title + ".info.toml"), description);
    // The folder `player` must match the `current` profile in the store that SecondsPerFrame
    // writes, or the unlocks would belong to nobody.
    test::WriteFile(root / "profiles/player/achievements" / (title + ".toml"), unlocks);
  }
}

void ShowGamesSection(test::HeadlessLauncher& launcher) {
  launcher.Press(SDLK_E);
}

void ShowSecondGame(test::HeadlessLauncher& launcher) {
  // Needs the Profiles feature, so this has to be an `act`, which runs after AddFeatures, and
  // can't be a `prepare`. The game is selected before the page is set, so the page opens on it.
  launcher.app().Find<launcher::Profiles>()->selected_profile_game = 1;
  launcher.app().SetPage(PageId::kProfileGame, true);
}

void InstallHighwayArchives(launcher::App& app) {
  const authoring::HighwayArchiveFiles files = authoring::HighwayArchives();
  const platform::Path data = app.game_folder / "assets/data/compressed";
  test::WriteFile(data / "ZONES/z_in_game.pak.xen", files.zones_pak);
  test::WriteFile(data / "ZONES/z_in_game.pab.xen", files.zones_pab);
  test::WriteFile(data / "PAK/highway_skulllogo.pak.xen", files.highway_pak);
}

void WaitForHighwayTextures(test::HeadlessLauncher& launcher) {
  auto* highway = launcher.app().Find<launcher::HighwayFeature>();
  // The textures arrive over several frames. Without this wait the timed frames could include
  // their making, or show the page without them.
  benchmarks::Require(launcher.FramesUntil([&] { return highway->preview()->uploaded(); }),
                      "the highway's textures are made");
}

// The names read on from the page's name in the line that main prints. Three scenes share one
// profile store's content and differ in what `act` does once the page shows.
const Scene kBusyScenes[] = {
    {"the summary of 20 games", PageId::kProfile, FillProfileStore},
    {"listing 20 games", PageId::kProfile, FillProfileStore, ShowGamesSection},
    {"with a game of 50 achievements open", PageId::kProfile, FillProfileStore, ShowSecondGame},
    {"with 5,000 packages", PageId::kDlc, FillDlcFolder, OpenFirstDlcGroup},
    {"with 20 packs of 5,000 files", PageId::kModsPacks, FillModsFolder},
    {.name = "with four gamepads", .page = PageId::kControls, .gamepads = 4},
    {"under the information dialog", PageId::kSettingsGraphics, OpenLongExplanation},
    {"with the game's highway", PageId::kModsHighway, InstallHighwayArchives,
     WaitForHighwayTextures},
};

// Briefly, since there are many pages.
double TimeFrames(const std::function<void()>& frame) {
  constexpr int kRuns = 20;
  constexpr int kFramesPerRun = 50;
  // One timed run is 50 frames, long enough for the clock, and the quickest of 20 runs counts. If
  // that run takes 10 ms, a frame costs 0.2 ms.
  const auto run = [&] {
    for (int i = 0; i < kFramesPerRun; ++i) frame();
  };
  return benchmarks::BestSeconds(kRuns, run) / kFramesPerRun;
}

// Builds a launcher and a store for this scene alone, so content from one scene never reaches the
// next. The steps depend on their order: the store must be on disk and named in the environment
// before the launcher exists, the content must be there before the features start, and the page
// must show before `act` works on it.
double SecondsPerFrame(const Scene& scene) {
  // Declared before the launcher, so the folder outlives it and is removed after it.
  const test::TempFolder store;
  test::WriteFile(store / "store.toml", "schema = 1\ncurrent = \"player\"\n");
  test::WriteFile(store / "profiles/player/profile.toml", "schema = 1\nname = \"Player\"\n");
  platform::SetEnvironment("TREVIK_RECOMPS_DIR", platform::Utf8FromPath(store.path()));

  test::HeadlessLauncher launcher;
  // Held until the frames are timed, and destroyed before the launcher since they are declared
  // after it.
  const std::vector<test::VirtualGamepad> gamepads(scene.gamepads);
  if (scene.prepare) scene.prepare(launcher.app());
  launcher::AddFeatures(launcher.app());
  launcher.app().SetPage(scene.page, true);
  launcher.Settle();
  if (scene.act) scene.act(launcher);
  // Lets whatever `act` set off come to rest, so that the timed frames are all of the same steady
  // page.
  launcher.Settle();
  return TimeFrames([&] { launcher.Frames(); });
}

double SecondsPerStockFrame() {
  std::vector<std::string> labels;
  // Made ahead, so that formatting is not timed. Each label is different because ImGui derives a
  // button's identity from it.
  for (int i = 0; i < kStockButtons; ++i) labels.push_back(fmt::format("Button {}", i));
  const std::function<void()> draw = [&] {
    for (int i = 0; i < kStockButtons; ++i) {
      // ImGui starts a new line after each item unless told otherwise. Skipping the call for
      // buttons 0, 10, 20 and so on gives 20 rows of 10.
      if (i % kButtonsPerRow != 0) ImGui::SameLine();
      ImGui::Button(labels[i].c_str());
    }
  };
  test::HeadlessLauncher launcher;
  return TimeFrames([&] { launcher.DrawAlone(draw); });
}

}  // namespace

int main() {
  std::vector<Scene> scenes(std::begin(kBusyScenes), std::end(kBusyScenes));
  for (size_t page = 0; page < launcher::kPageCount; ++page) {
    // The cast relies on the page values running from 0 to kPageCount - 1 without gaps. The
    // scene's other members keep their defaults, so nothing is added to the installation.
    scenes.push_back({"as installed", static_cast<PageId>(page)});
  }

  double busiest = 0;
  std::string busiest_name;
  for (const Scene& scene : scenes) {
    // Only a strictly slower scene replaces the busiest, so on a tie the earlier one stays.
    if (const double seconds = SecondsPerFrame(scene); seconds > busiest) {
      busiest = seconds;
      busiest_name = fmt::format("{}, {}", launcher::PageName(scene.page), scene.name);
    }
  }
  // Goes to stderr, which keeps stdout to the rows alone.
  fmt::print(stderr, "the busiest page: {}\n", busiest_name);
  // Only the slowest scene gets a row, and as long as that one is within the limit, so are all the
  // others.
  benchmarks::Report("launcher_frame", busiest, SecondsPerStockFrame(), kLimit);
}
