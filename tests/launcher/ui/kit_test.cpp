/*
 * Measures and draws the shared interface pieces: scale and colours, text, icons and artwork,
 * focus, and input to items. Pure functions are tested directly. Drawing goes either through Draw,
 * for a picture or a measurement on its own, or through ShowPage, when keys, clicks or focus must
 * reach an item over several frames. Textures are recorded by the launcher, so the tests can count
 * how many were made and which are still alive.
 */
#include "launcher/ui/kit.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/launcher/headless_launcher.h"

namespace launcher {
namespace {

constexpr TextStyle kBody{Font::kRegular, 16};
const ImRect kItemRect(100, 100, 300, 150);

class KitTest : public testing::Test {
 protected:
  void Draw(const std::function<void()>& draw) { launcher_.DrawAlone(draw); }
  // The callback is copied into the page and runs again in later frames, so locals it captured by
  // reference must live until the last frame of the test.
  void ShowPage(const std::function<void()>& draw) {
    launcher_.app().AttachPage(PageId::kPlay, {.draw = [draw](const ImRect&) { draw(); }});
    launcher_.Settle();
  }

  test::HeadlessLauncher launcher_;
};

TEST(Kit, ScaleAndColors) {
  EXPECT_FLOAT_EQ(UiScaleForWindow({2400, 1520}), 2);
  // If 2400 x 1520 gives 2, a width of 1000 gives 0.833, and the result is the next lower multiple
  // of 0.025. The two lines below reach the limits, 0.5 and 4.
  EXPECT_FLOAT_EQ(UiScaleForWindow({1000, 760}), 0.825f);
  EXPECT_FLOAT_EQ(UiScaleForWindow({500, 300}), 0.5f);
  EXPECT_FLOAT_EQ(UiScaleForWindow({6000, 4000}), 4);
  // The colour bytes 58, 220 and 197 times 1.15 round to 67, 253 and 227; the alpha stays.
  EXPECT_EQ(Brighten(0xff3adcc5), 0xff43fde3);
  EXPECT_EQ(WithAlpha(0x80ffffff, 3), 0xffffffff);
  EXPECT_EQ(WithAlpha(0xffffffff, -1), 0x00ffffffu);
  EXPECT_EQ(ToUpperUtf8("Français ä"), "FRANÇAIS Ä");
}

TEST_F(KitTest, TextIsDrawnAtItsFamilysGlyphSize) {
  Draw([] {
    // Source Sans 3's em dash is 0.8 em wide, and ImGui gives its em 1/1.424 of the font size.
    EXPECT_NEAR(TextWidth({Font::kRegular, 100}, "—"), 80 * 1.326 / 1.424, 0.5);
    // Letter spacing is a share of the size and is added after each character, the last included:
    // 2 x 0.1 x 20 = 4. The two bytes of "é" count once.
    EXPECT_FLOAT_EQ(TextWidth({Font::kRegular, 20, 0.1f}, "aé"),
                    TextWidth({Font::kRegular, 20}, "aé") + 4);

    SetUiScale(1.5f);
    // The scaled size is 16 x 1.5 = 24, which gives a line height of 24 x 1.424 and a glyph size
    // of 24 x 1.326 = 31.824.
    EXPECT_FLOAT_EQ(TextLineHeight(kBody), 34.176f);
    EXPECT_NEAR(TextWidth(kBody, "—"), 0.8 * 31.824 / 1.424, 0.05);
    // The scale is not a part of the fixture, so it is put back for whatever is measured next.
    SetUiScale(1);
  });
}

TEST_F(KitTest, WrapsAtWordsAndLineFeedsButNeverInsideACharacter) {
  Draw([] {
    const auto lines = [](std::string_view text, float width) {
      // With a line spacing of 1, the height divided by the font size is the number of lines.
      return WrappedTextHeight(kBody, width, 1, text) / kBody.size;
    };
    EXPECT_EQ(lines("", 100), 0);
    EXPECT_EQ(lines("a\n\nb", 100), 3);
    EXPECT_EQ(lines("one two one two", TextWidth(kBody, "one two o")), 2);
    // No character fits a width of 1, so each gets a line of its own: three characters, not seven
    // bytes.
    EXPECT_EQ(lines("é…é", 1), 3);
  });
}

TEST_F(KitTest, ElidesWholeCharactersAndTrailingBlanks) {
  Draw([] {
    // The width is that of a sample text plus 0.1 against rounding. A room of "Hello …" yet gives
    // "Hello…", because the blank before the ellipsis is dropped.
    const auto fitting = [](std::string_view text, std::string_view room) {
      return ElideText(kBody, text, TextWidth(kBody, room) + 0.1f);
    };
    EXPECT_EQ(fitting("Hello world", "Hello world"), "Hello world");
    EXPECT_EQ(fitting("Hello world", "Hello …"), "Hello…");
    EXPECT_EQ(fitting("éééééééé", "éé…"), "éé…");
    EXPECT_EQ(fitting("Hello", ""), "…");
  });
}

TEST(Kit, FallbackFontsAreThoseOfTheScriptsInUse) {
  const test::TempFolder fonts;
  for (const char* name : {"msgothic.ttc", "malgun.ttf", "segoeui.ttf", "arial.ttf"}) {
    test::WriteFile(fonts / name, "");
  }
  const std::string_view names[] = {"Español", "Русский", "日本語"};
  // The Korean font stays out because no name uses that script, and arial.ttf stays out although
  // it is there. The order of the result counts too.
  EXPECT_EQ(FallbackFontFiles(names, fonts.path()),
            (std::vector{fonts / "msgothic.ttc", fonts / "segoeui.ttf"}));
}

TEST_F(KitTest, EveryIconDrawsAPictureOfItsOwn) {
  std::set<std::vector<uint8_t>> pictures;
  Draw([&] {
    for (int icon = 0; icon <= 44; ++icon) {
      DrawIcon(static_cast<IconId>(icon), {}, 24, color::kText);
      if (icon > 0) pictures.insert(launcher_.textures().last.pixels);
    }
  });
  // The loop draws 45 ids but only 43 textures are made. After a draw without a new texture, last
  // still holds the picture before it, which the set keeps once.
  EXPECT_EQ(launcher_.textures().made, 43);
  EXPECT_EQ(pictures.size(), 43u);
  EXPECT_FALSE(pictures.contains(Image::Blank(24, 24).pixels));
}

TEST_F(KitTest, PicturesAreRasterisedOncePerSizeAndReleasedWithTheScale) {
  const test::RecordedTextures& textures = launcher_.textures();
  const auto draw = [] {
    // Sizes are rounded to whole pixels: 16 and 16.4 share a texture and 16.5 gets its own. With
    // the circle that makes three, and the second Draw adds none.
    for (const float size : {16.f, 16.4f, 16.5f}) DrawIcon(IconId::kHeart, {}, size, color::kText);
    DrawSvgImage("dot", R"(<circle cx="5" cy="5" r="4"/>)", 10, {0, 0, 40, 60});
  };
  Draw(draw);
  Draw(draw);
  EXPECT_EQ(textures.made, 3);
  EXPECT_EQ(textures.last.height, 40);

  FitUiToWindow({2400, 1520});
  EXPECT_TRUE(textures.alive.empty());
}

TEST_F(KitTest, ResizingRebuildsTheArtworkTenTimesASecond) {
  // Each of the 60 frames asks for another width, but only about one in six rebuilds the texture,
  // and the one it replaces is released.
  for (float width = 100; width < 160; ++width) {
    Draw([width] { DrawArtwork({0, 0, width, 50}, {}); });
  }
  EXPECT_NEAR(launcher_.textures().made, 10, 1);
  EXPECT_EQ(launcher_.textures().alive.size(), 1u);
}

TEST_F(KitTest, AFocusRequestWaitsThreeFramesForItsItem) {
  constexpr ImGuiID kItem = 77;
  bool drawn = false;
  ShowPage([&] { ItemBehaviorId(kItem, kItemRect, drawn); });
  RequestFocus(kItem, true);
  // The item cannot take the focus yet, so after four frames the request has lapsed. In the second
  // round it is ready in the third frame, just in time.
  launcher_.Frames(4);
  EXPECT_FALSE(HasFocusRequest());

  RequestFocus(kItem, true);
  launcher_.Frames(2);
  drawn = true;
  launcher_.Frames();
  EXPECT_EQ(ImGui::GetFocusID(), kItem);
}

TEST_F(KitTest, OnlyTheBottomFaceButtonPresses) {
  test::VirtualGamepad pad;
  bool value = false;
  ShowPage([&] { Toggle("##switch", kItemRect.Min, &value); });
  launcher_.Press(pad, SDL_GAMEPAD_BUTTON_NORTH);
  launcher_.Press(pad, SDL_GAMEPAD_BUTTON_WEST);
  EXPECT_FALSE(value);
  launcher_.Press(pad, SDL_GAMEPAD_BUTTON_SOUTH);
  EXPECT_TRUE(value);
}

TEST_F(KitTest, AClickIsNotTakenForAKey) {
  std::vector<bool> without_mouse;
  ShowPage([&] {
    if (ItemBehavior("##item", kItemRect).pressed) without_mouse.push_back(ActivatedWithoutMouse());
  });
  launcher_.Click(kItemRect.GetCenter());
  // The click comes first and must be recorded as false. The item is then focused again so that
  // Return reaches it and is recorded as true.
  RequestFocus(ImGui::GetFocusID(), true);
  launcher_.Frames();
  launcher_.Press(SDLK_RETURN);
  EXPECT_EQ(without_mouse, (std::vector{false, true}));
}

TEST_F(KitTest, ATextFieldCountsCharactersAndKeepsItsLettersFromTheActions) {
  std::string value;
  // 298 characters are 596 bytes. Under the limit of 300 characters two more fit, so "aöbc" is cut
  // after the "ö".
  for (int i = 0; i < 298; ++i) value += "é";
  const std::string before = value;
  bool action = false;
  ShowPage([&] {
    TextField("##field", kItemRect, &value, 300, "");
    action |= ActionPressed(GlyphAction::kX);
  });
  launcher_.Click(kItemRect.GetCenter());
  launcher_.Press(SDLK_END);
  launcher_.Type("aöbc");
  // F would trigger the action outside a text field; while the field is being typed in, it must
  // not.
  launcher_.Press(SDLK_F);
  EXPECT_EQ(value, before + "aö");
  EXPECT_FALSE(action);
}

}  // namespace
}  // namespace launcher
