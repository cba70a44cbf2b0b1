/*
 * Drives the highway page, its picture gallery and its folder menu inside a headless launcher,
 * with real files in the launcher's folder. Tests write game data or pictures, open the page, then
 * run frames or press keys and look at the options and at what the feature reports. The preview
 * and the thumbnails are made in the background, so results are waited for with FramesUntil rather
 * than read straight after opening. State shared between page and test lives in app_.options,
 * which some tests change before the page is shown.
 */
#include "launcher/pages/highway/highway_feature.h"

#include <gtest/gtest.h>

#include "launcher/app/app.h"
#include "launcher/pages/settings/settings_page.h"
#include "platform/images.h"
#include "standin/authoring/highway/highway_archives.h"
#include "tests/support/launcher/headless_launcher.h"

namespace launcher {
namespace {

void WriteGameData(const platform::Path& base) {
  const authoring::HighwayArchiveFiles files = authoring::HighwayArchives();
  const platform::Path data = base / "assets/data/compressed";
  test::WriteFile(data / "ZONES/z_in_game.pak.xen", files.zones_pak);
  test::WriteFile(data / "ZONES/z_in_game.pab.xen", files.zones_pab);
  test::WriteFile(data / "PAK/highway_skulllogo.pak.xen", files.highway_pak);
  test::WriteFile(base / "assets/default.xex", "XEX2");
}

// The bytes are PNG whatever the file name says, so Photo.JPG and a.gif hold readable pictures too
// and a listing that leaves one out does so by its name.
void WritePicture(const platform::Path& file, uint8_t grey) {
  platform::Image image = platform::Image::Blank(8, 16);
  std::fill(image.pixels.begin(), image.pixels.end(), grey);
  test::WriteFile(file, *platform::EncodePng(image));
}

class HighwayPageTest : public testing::Test {
 protected:
  explicit HighwayPageTest(bool installed = true) : launcher_({.game_installed = installed}) {}

  void Open() {
    app_.SetPage(PageId::kModsHighway, true);
    launcher_.Settle();
  }

  // The order of these members matters: app_ refers into launcher_, and the highway feature is
  // built with the settings page, which must already have been added.
  test::HeadlessLauncher launcher_;
  App& app_ = launcher_.app();
  SettingsPage& settings_ = app_.Add<SettingsPage>();
  HighwayFeature& highway_ = app_.Add<HighwayFeature>(settings_);
};

class HighwayPageWithoutGameTest : public HighwayPageTest {
 protected:
  HighwayPageWithoutGameTest() : HighwayPageTest(/*installed=*/false) {}
};

TEST_F(HighwayPageWithoutGameTest, StartsLoadingOnceTheGameDataArrives) {
  app_.install_flow = false;  // The pages show before the game's data is there.
  Open();
  ASSERT_NE(highway_.preview(), nullptr);
  // The preview object exists as soon as the page is open, but it does not start without game
  // data. Writing the data below is enough to start it; the page is not opened again.
  EXPECT_FALSE(highway_.preview()->started());
  EXPECT_FALSE(highway_.preview_shown());
  EXPECT_EQ(highway_.Summary(),
            "Highway scale 100 % · Highway length 100 % · Highway perspective 100 %");

  WriteGameData(launcher_.folder().path());
  ASSERT_TRUE(launcher_.FramesUntil([&] { return highway_.preview()->uploaded(); }));
  EXPECT_TRUE(highway_.preview_shown());
  EXPECT_GE(launcher_.textures().alive.size(), 9u);
}

TEST_F(HighwayPageTest, SaysWhenTheGamesFilesCannotBeRead) {
  // The launcher is told that the game is installed, yet no data was written, so the preview
  // starts and fails.
  Open();
  ASSERT_TRUE(launcher_.FramesUntil([&] { return highway_.preview()->failed(); }));
  launcher_.Frames(2);
  EXPECT_FALSE(highway_.preview_shown());
}

TEST_F(HighwayPageTest, SummaryFollowsTheOptions) {
  // The options hold positions in a list of values, not percentages: position 3 of the length is
  // 170 %.
  app_.options.game_options[game::kHighwayScale] = 12;  // Past the end: the last value.
  app_.options.game_options[game::kHighwayLength] = 3;
  app_.options.game_options[game::kHighwayPerspective] = -1;
  EXPECT_EQ(highway_.Summary(),
            "Highway scale 120 % · Highway length 170 % · Highway perspective 25 %");
}

class HighwayGalleryTest : public HighwayPageTest {
 protected:
  HighwayGalleryTest() {
    WriteGameData(launcher_.folder().path());
    const platform::Path pictures = launcher_.folder() / "pictures";
    WritePicture(pictures / "Photo.JPG", 200);
    WritePicture(pictures / "b.PNG", 100);
    WritePicture(pictures / "a.gif", 100);
    test::WriteFile(pictures / "broken.png", "not a picture");
    // GoogleTest's ASSERT macros return from the function, which a constructor cannot do, so
    // EXPECT is used here. The folder named x.png must not be listed as a picture.
    EXPECT_FALSE(platform::CreateFolders(pictures / "x.png"));
    app_.options.highway_folder = platform::Utf8FromPath(pictures);
    Open();
    highway_.OpenHighwayGallery();
    // The broken file's thumbnail also has to count as done, or this wait would not end in
    // success.
    EXPECT_TRUE(launcher_.FramesUntil([&] {
      return std::ranges::all_of(highway_.scanner()->pictures(),
                                 [](const highway::HighwayPicture& p) { return p.thumbnail_done; });
    }));
  }

  std::vector<std::string> Tiles(GalleryFilter filter) {
    return HighwayTileList(app_.options, *highway_.scanner(), filter);
  }
};

TEST_F(HighwayGalleryTest, ListsPicturesAndPicksOnlyReadableOnes) {
  // The two fixed tiles come first, then the files sorted without regard to case: by bytes,
  // Photo.JPG would stand before b.PNG. broken.png is listed because its name fits; that it cannot
  // be read matters when it is picked.
  EXPECT_EQ(Tiles(GalleryFilter::kAll),
            (std::vector<std::string>{"", "<random>", "b.PNG", "broken.png", "Photo.JPG"}));
  EXPECT_TRUE(Tiles(GalleryFilter::kFavorites).empty());
  EXPECT_TRUE(Tiles(GalleryFilter::kRecent).empty());
  EXPECT_EQ(highway_.gallery().position(), 1);  // The game's own picture.

  for (int i = 0; i < 3; ++i) launcher_.Press(SDLK_RIGHT);
  // Positions run one ahead of the tile list, so 1 + 3 = 4 is the tile at index 3, broken.png.
  EXPECT_EQ(highway_.gallery().position(), 4);
  launcher_.Press(SDLK_RETURN);  // broken.png
  EXPECT_TRUE(highway_.gallery_open());
  EXPECT_TRUE(app_.options.highway_picture.empty());

  launcher_.Press(SDLK_LEFT);
  launcher_.Press(SDLK_F);
  EXPECT_TRUE(app_.options.IsFavoritePicture("b.PNG"));
  // The random tile joins the favorites once there is one; before that the filter gave an empty
  // list.
  EXPECT_EQ(Tiles(GalleryFilter::kFavorites), (std::vector<std::string>{"<random>", "b.PNG"}));
  launcher_.Press(SDLK_RETURN);
  EXPECT_FALSE(highway_.gallery_open());
  EXPECT_EQ(app_.options.highway_picture, "b.PNG");
  EXPECT_EQ(Tiles(GalleryFilter::kRecent), (std::vector<std::string>{"b.PNG"}));

  // None of it belongs to the options file.
  const std::string file = app_.options.ToFileText();
  EXPECT_EQ(file.find("b.PNG"), std::string::npos);
  EXPECT_EQ(file.find("pictures"), std::string::npos);
}

TEST_F(HighwayGalleryTest, YStepsThePicturesDarkening) {
  launcher_.Press(SDLK_RIGHT);
  launcher_.Press(SDLK_RIGHT);  // b.PNG
  std::vector<std::string> steps;
  // Nine presses go once round the eight named steps and back to the empty value the picture
  // started with.
  for (int i = 0; i < 9; ++i) {
    launcher_.Press(SDLK_R);
    steps.push_back(app_.options.HighwayPictureDarkening("b.PNG"));
  }
  EXPECT_EQ(steps,
            (std::vector<std::string>{"off", "auto", "90", "80", "70", "60", "50", "40", ""}));
  // A value that is not one of the steps leads back to the empty one.
  EXPECT_EQ(NextDarkening("75"), "");
  launcher_.Press(SDLK_ESCAPE);
  EXPECT_FALSE(highway_.gallery_open());
  EXPECT_TRUE(app_.options.highway_picture.empty());
  EXPECT_EQ(app_.page(), PageId::kModsHighway);  // Escape closed the gallery, not the page.
}

TEST_F(HighwayPageTest, ChoosingAFolderKeepsRandomButNotANamedPicture) {
  HighwayFolderMenu& menu = highway_.folder_menu();
  app_.options.highway_folder = "one";
  // Random holds for whatever folder is chosen, while a file name means something in its own
  // folder alone, so a change of folder clears the name.
  app_.options.highway_picture = "<random>";
  EXPECT_TRUE(menu.ApplyFolderChoice("two"));
  EXPECT_EQ(app_.options.highway_folder, "two");
  EXPECT_EQ(app_.options.highway_picture, "<random>");
  app_.options.highway_picture = "a.png";
  // The same folder again, or none, leaves the options file as it is.
  test::WriteFile(app_.options.path, "untouched");
  EXPECT_FALSE(menu.ApplyFolderChoice("two"));
  EXPECT_FALSE(menu.ApplyFolderChoice(""));
  EXPECT_EQ(test::ReadFile(app_.options.path), "untouched");
  EXPECT_EQ(app_.options.highway_picture, "a.png");
  EXPECT_TRUE(menu.ApplyFolderChoice("three"));
  EXPECT_TRUE(app_.options.highway_picture.empty());
  EXPECT_NE(test::ReadFile(app_.options.path), "untouched");
}

TEST_F(HighwayPageTest, TheFolderMenuOpensAboveAnAnchorNearTheBottom) {
  Open();
  HighwayFolderMenu& menu = highway_.folder_menu();
  const ImRect low({900, 680}, {1000, 710});
  menu.Open(low);
  launcher_.Press(SDLK_ESCAPE);  // Not on its first frame.
  EXPECT_TRUE(menu.is_open());
  // The menu's rectangle is checked while a frame is being drawn. With the anchor's top at 680 the
  // menu has to end above it; for the later anchor at 100 to 130 it starts below 130.
  launcher_.DrawAlone([&] { EXPECT_LT(menu.MenuRect().Max.y, low.Min.y); });
  launcher_.Press(SDLK_ESCAPE);
  EXPECT_FALSE(menu.is_open());
  menu.Open({{900, 100}, {1000, 130}});
  launcher_.DrawAlone([&] { EXPECT_GT(menu.MenuRect().Min.y, 130); });
}

TEST_F(HighwayPageTest, QuittingWhileBothThreadsWorkJoinsThem) {
  WriteGameData(launcher_.folder().path());
  const platform::Path pictures = launcher_.folder() / "pictures";
  for (const char* name : {"1.png", "2.png", "3.png", "4.png"}) WritePicture(pictures / name, 9);
  app_.options.highway_folder = platform::Utf8FromPath(pictures);
  // The page is set without Open() and its Settle, and a single frame follows, so that the
  // background work is still going when the test ends. What is tested happens after the last
  // EXPECT, while the fixture is destroyed: a crash or a hang there is the failure.
  app_.SetPage(PageId::kModsHighway, true);
  highway_.OpenHighwayGallery();
  launcher_.Frames(1);
  EXPECT_TRUE(highway_.preview()->started());
  EXPECT_EQ(highway_.scanner()->pictures().size(), 4u);
  // The App and its features go now, with the loader and the worker at work.
}

}  // namespace
}  // namespace launcher
