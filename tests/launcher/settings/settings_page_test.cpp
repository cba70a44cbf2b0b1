/*
 * Drives the settings page inside a whole headless launcher with keys and mouse, then checks the
 * options, the footer hints, the focus and the number of saves. The fixture adds the page and a
 * counting feature to one app, so both see the same options. A test opens a page with Open, which
 * settles the frames and zeroes the count, and then sends input. The count therefore covers what
 * happened after the last Open.
 */
#include "launcher/pages/settings/settings_page.h"

#include <gtest/gtest.h>

#include "launcher/pages/updates/updates_feature.h"
#include "tests/support/launcher/headless_launcher.h"

namespace launcher {
namespace {

// Takes the options file away after every frame that wrote it.
class SaveCounter : public Feature {
 public:
  using Feature::Feature;

  // The file's presence is the sign of a save, so two writes within one frame count as one.
  void DrawOverlay() override {
    if (!platform::Exists(app_.options.path)) return;
    ++saves;
    // Without the removal the same file would be counted again in the next frame. Remove returns
    // something false on success.
    EXPECT_FALSE(platform::Remove(app_.options.path));
  }

  int saves = 0;
};

class SettingsPageTest : public testing::Test {
 protected:
  void Open(PageId page) {
    app_.SetPage(page, true);
    launcher_.Settle();
    // Zeroed after settling, so that a write made while the page opens is not counted.
    counter_.saves = 0;
  }

  void Press(std::initializer_list<SDL_Keycode> keys) {
    for (const SDL_Keycode key : keys) launcher_.Press(key);
  }

  // The label of the selected row, as its information sheet gives it.
  std::string SelectedRow() {
    // R opens the information sheet of the selected row, and Escape closes it again. The title is
    // copied before the Escape, and the page is left as it was for the next keys.
    Press({SDLK_R});
    const std::string label = app_.dialogs.info().value().title;
    Press({SDLK_ESCAPE});
    return label;
  }

  void HoldMouseAt(ImVec2 position, int frames) {
    ImGui::GetIO().AddMousePosEvent(position.x, position.y);
    launcher_.Frames(frames);
  }

  // Members are built in this order: app_ refers into launcher_, and the page and the counter are
  // added to app_. Moving launcher_ down would use it before it exists.
  test::HeadlessLauncher launcher_;
  App& app_ = launcher_.app();
  SettingsPage& page_ = app_.Add<SettingsPage>();
  SaveCounter& counter_ = app_.Add<SaveCounter>();
};

TEST_F(SettingsPageTest, OnlyAChangeSavesAndItSavesOnce) {
  Open(PageId::kSettingsDisplay);
  Press({SDLK_DOWN, SDLK_DOWN, SDLK_RETURN, SDLK_RIGHT});  // The resolution is locked.
  EXPECT_EQ(SelectedRow(), "Resolution");
  // Right comes before Return here, while the value is not yet held, so it changes nothing. Return
  // then takes hold of the value, which the footer shows, and that alone saves nothing either.
  Press({SDLK_DOWN, SDLK_DOWN, SDLK_RIGHT, SDLK_RETURN});
  EXPECT_EQ(launcher_.Hints(), "Change value, Done");
  EXPECT_EQ(counter_.saves, 0);

  Press({SDLK_LEFT});
  EXPECT_EQ(app_.options.frame_rate, kUnlimitedFrameRate);
  EXPECT_EQ(counter_.saves, 1);

  // The first Return lets go of the frame rate, Down moves to the next row and the second Return
  // flips its switch at once, which makes the second save.
  Press({SDLK_RETURN, SDLK_DOWN, SDLK_RETURN});
  EXPECT_EQ(launcher_.Hints(), "Change, Reset, More info, Back");
  EXPECT_FALSE(app_.options.vsync);
  EXPECT_EQ(counter_.saves, 2);
}

TEST_F(SettingsPageTest, TheUpdatesFooterNamesWhatConfirmDoesThere) {
  app_.Add<UpdatesFeature>();
  Open(PageId::kSettingsUpdates);
  EXPECT_EQ(launcher_.Hints(), "Check for updates, Release notes, Back");
}

TEST_F(SettingsPageTest, EnterChangesTheSelectedRowBeforeTheRingShows) {
  Open(PageId::kModsHighway);
  // No key or mouse move comes before the first Return, so the row must be selected from the
  // moment the page opens.
  Press({SDLK_RETURN, SDLK_RIGHT, SDLK_RETURN});
  EXPECT_EQ(app_.options.game_options[game::kHighwayScale], 5);

  Open(PageId::kSettingsEffects);
  // Two frames on the row at y 187, then twenty on the one at y 258: Return has to act on the row
  // where the mouse came to rest, which is Depth of field.
  HoldMouseAt({600, 187}, 2);
  HoldMouseAt({600, 258}, 20);
  Press({SDLK_RETURN});
  EXPECT_FALSE(app_.options.game_toggles[game::kDepthOfField]);
  EXPECT_EQ(counter_.saves, 1);
}

TEST_F(SettingsPageTest, TheFocusOpensCategoriesAndEachKeepsItsRow) {
  Open(PageId::kModsHighway);
  // Down picks the second row, Left moves to the categories and the last Down opens the next one
  // without a Return.
  Press({SDLK_DOWN, SDLK_LEFT, SDLK_DOWN});
  EXPECT_EQ(app_.page(), PageId::kModsGameplay);
  Press({SDLK_DOWN});
  EXPECT_EQ(app_.page(), PageId::kModsSound) << "Stage has no rows";

  // Two steps up lead back to the highway page, again past the category without rows. Right enters
  // its rows at the second one, kept from the first Down, so Return and Right change the length
  // and not the scale.
  Press({SDLK_UP, SDLK_UP, SDLK_RIGHT, SDLK_RETURN, SDLK_RIGHT});
  EXPECT_EQ(app_.options.game_options[game::kHighwayLength], 1);

  // Back lets go of the value, then of the rows, then of the page.
  Press({SDLK_ESCAPE, SDLK_ESCAPE});
  EXPECT_EQ(ImGui::GetFocusID(), page_.category_item());
  Press({SDLK_ESCAPE});
  EXPECT_EQ(app_.page(), PageId::kPlay);
}

// A slow machine hands over a quick second key in the frame after the first, before the item that
// the first went to is drawn again.
TEST_F(SettingsPageTest, AKeyRightBehindAnotherMovesOnFromWhereThatWent) {
  Open(PageId::kModsHighway);
  launcher_.PressInOneFrame({SDLK_LEFT, SDLK_DOWN});
  EXPECT_EQ(app_.page(), PageId::kModsGameplay);
  // Right enters the rows, Escape returns to the category and Down goes on to the next, all before
  // a new frame is drawn. Each key has to start from where the one before it led.
  launcher_.PressInOneFrame({SDLK_RIGHT, SDLK_ESCAPE, SDLK_DOWN});
  EXPECT_EQ(app_.page(), PageId::kModsSound);
}

TEST_F(SettingsPageTest, QuickPressesLeaveTheSelectedRowWhollyInView) {
  Open(PageId::kModsHighway);
  for (int i = 0; i < 12; ++i) Press({SDLK_DOWN});
  launcher_.Settle();
  const ImGuiWindow* list = ImGui::GetCurrentContext()->NavWindow;
  // The list must be longer than its window, or the scroll checks below would hold without any
  // scrolling.
  EXPECT_GT(list->ScrollMax.y, 0);
  EXPECT_NEAR(list->Scroll.y, list->ScrollMax.y, 1);

  for (int i = 0; i < 9; ++i) Press({SDLK_UP});
  launcher_.Settle();
  EXPECT_EQ(list->Scroll.y, 0);
}

TEST_F(SettingsPageTest, ACategoryWithoutRowsIsOfferedOnceItHasContent) {
  Open(PageId::kModsPacks);
  // A page with neither rows nor content is not opened; the request ends on the highway page
  // instead.
  EXPECT_EQ(app_.page(), PageId::kModsHighway);

  ImRect area;
  page_.AttachContent(PageId::kModsPacks, [&](const ImRect& given) { area = given; });
  Open(PageId::kModsPacks);
  EXPECT_EQ(app_.page(), PageId::kModsPacks);
  EXPECT_TRUE(area.Min == ImVec2(300, 140) && area.Max == ImVec2(1224, 640));

  // Beside rows the content gets the right part, from x 770, and not the full width from x 300 as
  // above.
  page_.AttachContent(PageId::kModsHighway, [&](const ImRect& given) { area = given; });
  Open(PageId::kModsHighway);
  EXPECT_TRUE(area.Min == ImVec2(770, 140) && area.Max == ImVec2(1224, 640));
}

TEST_F(SettingsPageTest, TheMouseSelectsByRestingAndFlipsOnlyOnTheSwitch) {
  const bool& bloom = app_.options.game_toggles[game::kBloom];
  Open(PageId::kSettingsEffects);
  launcher_.Click({600, 187});
  EXPECT_TRUE(bloom);
  // The same row is clicked at x 600, which leaves the value alone, and at x 1180, where the
  // switch is.
  launcher_.Click({1180, 187});
  EXPECT_FALSE(bloom);

  HoldMouseAt({600, 258}, 2);
  HoldMouseAt({600, 187}, 20);
  EXPECT_EQ(SelectedRow(), "Bloom");
  HoldMouseAt({600, 258}, 20);
  EXPECT_EQ(SelectedRow(), "Depth of field");

  Open(PageId::kModsHighway);
  HoldMouseAt({1190, 232}, 2);
  launcher_.Click({1190, 232});
  EXPECT_EQ(app_.options.game_options[game::kHighwayScale], 5);
}

TEST_F(SettingsPageTest, AResetTouchesItsOwnCategoryAndWaitsForDialogs) {
  app_.options.game_toggles[game::kBloom] = app_.options.game_toggles[game::kHitBurst] = false;
  Open(PageId::kSettingsEffects);
  // F is the reset key, but the sheet opened by R is still up when it comes, so nothing may change
  // or be saved.
  Press({SDLK_R, SDLK_F, SDLK_ESCAPE});
  EXPECT_EQ(counter_.saves, 0);

  Press({SDLK_F});
  EXPECT_TRUE(app_.options.game_toggles[game::kBloom]);
  // The hit burst switch belongs to another category and keeps its changed value.
  EXPECT_FALSE(app_.options.game_toggles[game::kHitBurst]);
  EXPECT_EQ(counter_.saves, 1);
}

TEST_F(SettingsPageTest, TheLauncherLanguageChangesAtOnce) {
  app_.options.launcher_language = Language::kEnglish;
  Open(PageId::kSettingsGame);
  // Down and Up end on the row they began with. Return holds the language and Left changes it, and
  // the footer is German while the value is still held.
  Press({SDLK_DOWN, SDLK_UP, SDLK_RETURN, SDLK_LEFT});
  EXPECT_EQ(launcher_.Hints(), "Wert ändern, Fertig");
  EXPECT_EQ(counter_.saves, 1);
}

}  // namespace
}  // namespace launcher
