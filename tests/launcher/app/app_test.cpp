/*
 * Runs the launcher without a window, feeds it keys, clicks and virtual gamepads, and checks where
 * focus, page, dialogs and requests end up. Small features defined here attach pages with items of
 * known ids, so that a test can name the item it expects to be focused. Input and state changes
 * take effect as frames are run, which is why frames are run between an action and its check. The
 * tests at the end need no frames for the most part: they compare how command lines are read,
 * filtered and rebuilt for the game and for an updated launcher.
 */
#include "launcher/app/app.h"

#include <gtest/gtest.h>

#include <future>

#include "launcher/app/command_line.h"
#include "launcher/ui/kit.h"
#include "platform/command_line.h"
#include "tests/support/launcher/headless_launcher.h"

namespace launcher {
namespace {

// A page of three rows with two columns each, a capture and a task.
class ListFeature : public Feature {
 public:
  // The tens digit of an id is the row and the units digit the column, so 22 is the second row's
  // alternative. One test divides by ten to get the row.
  static constexpr ListRow kRows[] = {{11, 12}, {21, 22}, {31, 32}};

  // Two pages share one drawing, so a test can change between them and still find the same ids.
  explicit ListFeature(App& app) : Feature(app) {
    for (const PageId page : {PageId::kPlay, PageId::kDlc}) {
      app.AttachPage(page, {.draw = [this](const ImRect&) { Draw(); }});
    }
  }

  // Lets a test claim the input for the feature as a whole, which is separate from an item
  // captured with SetCapturedItem.
  bool CapturesInput() const override { return capturing; }

  bool capturing = false;
  int value = 0;
  Task<int> task{app_.tasks, TaskSlot::kDlcLibrary};

 private:
  // Captured left and right presses are added to value. Each row has its second item 110 to the
  // right of the first, which is 100 wide, and rows are 50 apart. The list is handed to the focus
  // at the end, which makes up and down follow kRows rather than ImGui's own choice.
  void Draw() {
    value += CapturedLeftRight(ImGui::GetFocusID());
    ImRect rect(20, 100, 120, 140);
    for (const ListRow& row : kRows) {
      ItemBehaviorId(row.main, rect);
      ItemBehaviorId(row.alternative, {rect.Min + ImVec2(110, 0), rect.Max + ImVec2(110, 0)});
      rect.TranslateY(50);
    }
    app_.focus.NavigateList(kRows);
  }
};

// A page with a column of three items, which leaves the moves to ImGui.
class ColumnFeature : public Feature {
 public:
  static constexpr ImGuiID kItems[] = {41, 42, 43};

  explicit ColumnFeature(App& app) : Feature(app) {
    app.AttachPage(PageId::kAchievements, {.draw = [this](const ImRect&) { Draw(); }});
  }

 private:
  void Draw() {
    ImRect rect(300, 100, 400, 140);
    for (const ImGuiID item : kItems) {
      ItemBehaviorId(item, rect);
      rect.TranslateY(50);
    }
  }
};

// The members are made in order: the launcher, the reference to its app, then the feature. The
// constructor's body settles the launcher after that, so tests begin with the list drawn and item
// 11 focused.
class AppTest : public testing::Test {
 protected:
  AppTest() { launcher_.Settle(); }

  test::HeadlessLauncher launcher_;
  App& app_ = launcher_.app();
  ListFeature& list_ = app_.Add<ListFeature>();
};

TEST_F(AppTest, AKeyInThePagesFirstFrameMovesFromItsFirstItem) {
  app_.Add<ColumnFeature>();
  // From 11 the presses lead to 21, 31 and 32.
  for (const SDL_Keycode key : {SDLK_DOWN, SDLK_DOWN, SDLK_RIGHT}) launcher_.Press(key);
  ASSERT_EQ(ImGui::GetFocusID(), 32u);

  app_.SetPage(PageId::kAchievements, true);
  launcher_.Frames();  // The page is drawn, and the player presses at once.
  launcher_.Press(SDLK_DOWN);
  // Item 32 is still the last focus but is not on this page. The move has to start at 41, the
  // first item, and so end at 42.
  EXPECT_EQ(ImGui::GetFocusID(), ColumnFeature::kItems[1]);
}

TEST_F(AppTest, ShoulderButtonsCycleTheTabsAndGlyphsFollowTheLastDevice) {
  EXPECT_EQ(GlyphStyleNow(), GlyphStyle::kKeyboard);
  test::VirtualGamepad xbox;
  test::VirtualGamepad playstation({.vendor = 0x054c, .product = 0x0ce6});
  // Both pads are connected and neither has been pressed; the Xbox glyphs appear from the
  // connection alone.
  launcher_.Frames();
  EXPECT_EQ(GlyphStyleNow(), GlyphStyle::kXbox);

  // Q steps to the left, and from the first tab that wraps round to the last.
  launcher_.Press(SDLK_Q);
  EXPECT_EQ(app_.page(), PageId::kSettingsDisplay);
  EXPECT_EQ(GlyphStyleNow(), GlyphStyle::kKeyboard);

  // The first press wraps forward from the last tab to kPlay, and the others go on from there.
  for (const PageId page : {PageId::kPlay, PageId::kDlc, PageId::kAchievements,
                            PageId::kModsHighway, PageId::kControls}) {
    launcher_.Press(playstation, SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER);
    EXPECT_EQ(app_.page(), page);
  }
  EXPECT_EQ(GlyphStyleNow(), GlyphStyle::kPlayStation);

  // A step right from kSettingsDisplay led to kPlay, so kProfiles is not a stop in the cycle. A
  // step left from it ends where one from kPlay does.
  app_.SetPage(PageId::kProfiles, true);
  launcher_.Press(xbox, SDL_GAMEPAD_BUTTON_LEFT_SHOULDER);
  EXPECT_EQ(app_.page(), PageId::kSettingsDisplay);
  EXPECT_EQ(GlyphStyleNow(), GlyphStyle::kXbox);
}

TEST_F(AppTest, UpAndDownKeepTheirColumnAndPassThroughTheHeader) {
  EXPECT_EQ(ImGui::GetFocusID(), 11u);
  const auto expect_after = [&](SDL_Keycode key, ImGuiID item) {
    launcher_.Press(key);
    EXPECT_EQ(ImGui::GetFocusID(), item);
  };
  expect_after(SDLK_RIGHT, 12);
  // The second 32 is a press at the end of the list, which stays there instead of wrapping.
  for (const ImGuiID item : {22, 32, 32}) expect_after(SDLK_DOWN, item);
  for (const ImGuiID item : {22u, 12u, app_.focus.header_target}) expect_after(SDLK_UP, item);
  launcher_.Press(SDLK_DOWN);
  // Coming back from the header has to reach the first row; either column will do.
  EXPECT_EQ(ImGui::GetFocusID() / 10, 1u);
}

TEST_F(AppTest, BackReleasesACaptureThenLeavesThePageThenAsksToQuit) {
  launcher_.Press(SDLK_E);
  // With item 11 captured, the two right presses are counted in value, and the down press between
  // them neither counts nor moves the focus.
  SetCapturedItem(11);
  for (const SDL_Keycode key : {SDLK_RIGHT, SDLK_DOWN, SDLK_RIGHT}) launcher_.Press(key);
  EXPECT_EQ(list_.value, 2);
  EXPECT_EQ(ImGui::GetFocusID(), 11u);

  // Each press of Escape undoes one layer: the capture, then the page, then it asks to quit, and
  // the fourth closes that question again.
  launcher_.Press(SDLK_ESCAPE);
  EXPECT_FALSE(HasCapturedItem());
  EXPECT_EQ(app_.page(), PageId::kDlc);
  launcher_.Press(SDLK_ESCAPE);
  EXPECT_EQ(app_.page(), PageId::kPlay);
  EXPECT_FALSE(app_.dialogs.confirm());
  launcher_.Press(SDLK_ESCAPE);
  EXPECT_EQ(app_.dialogs.confirm().value().title, "Quit the launcher?");
  EXPECT_EQ(launcher_.Hints(), "Quit, Cancel");
  launcher_.Press(SDLK_ESCAPE);
  EXPECT_FALSE(app_.dialogs.confirm());
}

TEST_F(AppTest, TheButtonThatEndsACaptureDoesNothingElse) {
  test::VirtualGamepad pad;
  list_.capturing = true;
  launcher_.Frames(2);
  // The button goes down while the input is captured and is still held when the capture ends. It
  // has to be let go once before it counts, so the first Press does nothing and the second one
  // starts the game.
  pad.SetButton(SDL_GAMEPAD_BUTTON_START, true);
  list_.capturing = false;
  launcher_.Press(pad, SDL_GAMEPAD_BUTTON_START);
  EXPECT_EQ(app_.request, AppRequest::kNone);
  launcher_.Press(pad, SDL_GAMEPAD_BUTTON_START);
  EXPECT_EQ(app_.request, AppRequest::kPlay);
}

TEST_F(AppTest, AQuestionStartsOnCancelAndKeepsOthersOut) {
  test::VirtualGamepad pad;
  std::string done;
  // The action runs after this lambda has returned, so it keeps its own copy of the name, while
  // done is shared with the test.
  const auto ask = [&](std::string name) {
    app_.dialogs.ShowConfirm({.title = name, .action = [&done, name] { done += name; }});
    launcher_.Frames(3);
  };
  ask("careless");
  // Focus starts on Cancel, so a hasty press closes the question without running its action.
  launcher_.Press(pad, SDL_GAMEPAD_BUTTON_SOUTH);
  EXPECT_FALSE(app_.dialogs.confirm());

  ask("first");
  // While a question is open, another is dropped rather than queued or put in its place.
  ask("second");
  launcher_.Click({640, 740});  // The footer is not outside.
  launcher_.Press(pad, SDL_GAMEPAD_BUTTON_DPAD_UP);
  launcher_.Press(pad, SDL_GAMEPAD_BUTTON_DPAD_RIGHT);
  launcher_.Press(pad, SDL_GAMEPAD_BUTTON_SOUTH);
  // The exact text shows that neither the careless question nor the second one ran its action.
  EXPECT_EQ(done, "first");

  ask("clicked away");
  launcher_.Click({100, 400});
  EXPECT_FALSE(app_.dialogs.confirm());
  EXPECT_EQ(done, "first");
}

TEST_F(AppTest, AQuestionCanStandOnTheInformationDialog) {
  app_.dialogs.ShowInfo({.title = "Notes", .bullets = {"one", "two"}});
  launcher_.Frames(3);
  app_.AskOpenUrl("https://example.invalid/notes/");
  launcher_.Frames(3);
  // The address is shown without its scheme and closing slash.
  EXPECT_TRUE(app_.dialogs.confirm()->text.ends_with("\nexample.invalid/notes"));
  // Escape closes the question alone, and the hints are those of the dialog beneath it. Once that
  // is closed too, the focus is back on the item it was on before.
  launcher_.Press(SDLK_ESCAPE);
  EXPECT_EQ(launcher_.Hints(), "Close");
  launcher_.Press(SDLK_R);
  EXPECT_EQ(launcher_.Hints(), "Select, Back");
  EXPECT_EQ(ImGui::GetFocusID(), 11u);
}

TEST_F(AppTest, ATextSheetStaysOpenUntilItsTextIsAccepted) {
  std::string saved;
  // The returned text is the error to show, and an empty one accepts the input and closes the
  // sheet.
  const auto save = [&](const std::string& text) {
    if (text.size() == 4) saved = text;
    return saved.empty() ? "Four digits." : "";
  };
  app_.dialogs.ShowTextSheet({.title = "Port", .max_length = 4, .on_save = save});
  launcher_.Frames(4);
  launcher_.Type("12");
  launcher_.Press(SDLK_RETURN);
  EXPECT_EQ(app_.dialogs.text_sheet_error(), "Four digits.");

  // Selects the old digits so that typing replaces them. Of the six typed, max_length keeps four,
  // and the change clears the error.
  launcher_.Press(SDLK_A, SDL_KMOD_LCTRL);
  launcher_.Type("307499");
  EXPECT_EQ(app_.dialogs.text_sheet_error(), "");
  launcher_.Press(SDLK_RETURN);
  EXPECT_EQ(saved, "3074");
  EXPECT_FALSE(app_.dialogs.text_sheet());
  // The Return that accepted the text must not also reach the page, where it could start
  // something.
  EXPECT_EQ(app_.request, AppRequest::kNone);
}

// The first task blocks on the gate until the test opens it, which happens after the other two
// calls. If Start waited for the pending task, the test would hang. The running task still
// delivers its 1, the waiting 2 is replaced by 3, and 3 runs afterwards.
TEST_F(AppTest, StartingAPendingTaskAgainDoesNotWaitAndKeepsOnlyTheLatest) {
  std::promise<int> gate;
  std::future<int> opened = gate.get_future();
  std::vector<int> results;
  const auto keep = [&](int result) { results.push_back(result); };
  list_.task.Start([&] { return opened.get(); }, keep);
  list_.task.Start([] { return 2; }, keep);
  list_.task.Start([] { return 3; }, keep);
  // Holds a second reason for being busy until the first result arrives, so that the description
  // has two parts to join.
  app_.busy.While(BusyReason::kNotice, [&] { return results.empty(); });
  launcher_.Frames();
  EXPECT_EQ(app_.busy.DescribeBusy(), "a notice, the DLC");

  gate.set_value(1);
  launcher_.Settle();
  EXPECT_EQ(results, (std::vector{1, 3}));
  EXPECT_FALSE(app_.IsBusy());
}

TEST_F(AppTest, AFinishedUpdateWaitsForTheGame) {
  app_.request = AppRequest::kPlay;
  app_.RequestRestart();
  // A request to play is already pending, and a restart must not take its place.
  EXPECT_EQ(app_.request, AppRequest::kPlay);
  app_.OnGameStarted();
  launcher_.Frames();
  app_.RequestRestart();
  // While the game runs the restart is refused. It is accepted once the game has exited and the
  // restart is asked for again.
  EXPECT_EQ(app_.request, AppRequest::kNone);
  app_.OnGameExited(0);
  app_.RequestRestart();
  EXPECT_EQ(app_.request, AppRequest::kRestart);
}

TEST(FirstRun, FeaturesAreOpenedBeforeTheGameStartsFromItsLastStep) {
  struct Moments : Feature {
    using Feature::Feature;
    void OnPagesOpened() override { order += "opened "; }
    void OnGameStarted() override { order += "started "; }
    std::string order;
  };
  test::HeadlessLauncher launcher({.game_installed = false});
  App& app = launcher.app();
  const Moments& moments = app.Add<Moments>();
  launcher.Frames();

  app.install_flow = false;
  ASSERT_FALSE(app.PostponePlay({}));
  // No frame runs between the end of the installation and the start of the game, so the start
  // itself has to report the opened pages first. The frame after it must not report them a second
  // time.
  app.OnGameStarted();
  launcher.Frames();
  EXPECT_EQ(moments.order, "opened started ");
}

TEST(CommandLine, OnlyWholeArgumentsCount) {
  // The first argument contains two launcher arguments in its middle. An argument counts only from
  // its own beginning, so neither may be found.
  const std::vector<std::string> arguments = {"C:/--launcher_update_url=evil/--launcher_first_run",
                                              "--launcher_updated_from=0.9", "a b"};
  EXPECT_EQ(GetArgumentValue(arguments, kUpdateUrlArgument), "");
  EXPECT_EQ(GetArgumentValue(arguments, kUpdatedFromArgument), "0.9");

  EXPECT_FALSE(test::HeadlessLauncher({.arguments = arguments}).app().install_flow);
  EXPECT_TRUE(test::HeadlessLauncher({.arguments = {"--launcher_first_run"}}).app().install_flow);
  EXPECT_TRUE(test::HeadlessLauncher({.game_installed = false}).app().install_flow);
}

// The game reads its arguments as the launcher's own line holds them, quotes and all.
TEST(CommandLine, TheGameGetsTheLinesOtherTokensAsTheyStand) {
  // The program's name is dropped and each kept token follows a single space. Tokens are compared
  // with their quotes on, so one that opens with a quote does not start with the prefix and is
  // kept. A quote that is never closed reaches to the end of the line.
  const struct {
    std::string_view line, kept;
  } kCases[] = {
      {R"("C:\Halvorn\Halvorn Launcher.exe" --game_data_root "D:\My Games" --launcher_first_run -v)",
       R"( --game_data_root "D:\My Games" -v)"},
      {R"(launcher "--launcher_first_run" "--launcher_x y" x"--launcher_z")",
       R"( "--launcher_first_run" "--launcher_x y" x"--launcher_z")"},
      {"launcher\t-v", " -v"},                 // A name ends at a tab too.
      {"\"C:\\a b\\launcher.exe\"-v", " -v"},  // And a quoted one at its closing quote.
      {"launcher  \t a\t\t b ", " a b"},
      {R"(launcher a" b "c --launcher_d)", R"( a" b "c)"},
      {R"(launcher --launcher_e "quote never closed)", R"( "quote never closed)"},
      {R"("never closed --game)", ""},
      {"launcher", ""},
      {"", ""},
  };
  for (const auto& [line, kept] : kCases) {
    EXPECT_EQ(FilterLauncherArguments(line, {kLauncherArgumentPrefix}), kept) << line;
  }
}

// A quote left open would take the restart's own argument into the player's.
TEST(CommandLine, TheNewLauncherKeepsAllButTheRestartsAndTheFirstRunsArguments) {
  // The version argument is dropped with or without a value and appended anew, while other
  // launcher arguments stay. An open quote is closed first. If a backslash comes before it, that
  // is doubled, because a backslash followed by a quote would read as a quote within the argument.
  // The quote in a\"b is such a one and opens nothing.
  const struct {
    std::string_view line, arguments;
  } kCases[] = {
      {"launcher --launcher_updated_from=0.9 --launcher_updated_from --launcher_first_run \"a b\" "
       "--launcher_update_url=u -v",
       R"( "a b" --launcher_update_url=u -v --launcher_updated_from=1.0.0)"},
      {R"(launcher -v "never closed)", R"( -v "never closed" --launcher_updated_from=1.0.0)"},
      {R"(launcher --game_data_root="C:\My Games\)",
       R"( --game_data_root="C:\My Games\\" --launcher_updated_from=1.0.0)"},
      {R"(launcher a\"b)", R"( a\"b --launcher_updated_from=1.0.0)"},
  };
  for (const auto& [line, arguments] : kCases) {
    const std::string after = ArgumentsAfterUpdate(line);
    EXPECT_EQ(after, arguments) << line;
    // Splitting the result again shows that the new argument stands by itself and was not
    // swallowed by the one before it.
    EXPECT_EQ(platform::SplitArguments(after).back(), "--launcher_updated_from=1.0.0") << line;
  }
}

}  // namespace
}  // namespace launcher
