/*
 * Checks the rows of the settings pages without drawing them. A test loads options from the text
 * of a settings file, picks the function that adds one category's rows, changes rows as a player
 * would, and compares either the text shown or the lines meant for the file. The options are the
 * state that carries from one step to the next, so a row that depends on another shows its new
 * value at the next look.
 */
#include "launcher/pages/settings/category_rows.h"

#include <gmock/gmock.h>

#include "tests/launcher/options/options_fixture.h"

namespace launcher {
namespace {

using testing::ElementsAre;

// Builds the rows anew for every look and every change, as the page does in every frame.
class CategoryRowsTest : public test::OptionsTest {
 protected:
  // May be called again within a test to turn to another category. The options are then loaded
  // anew, and earlier changes are dropped.
  void Open(void (*add_rows)(RowBuilder&), std::string_view file_text = "") {
    add_rows_ = add_rows;
    options_ = Load(file_text);
  }

  // The rows outlive the builder that made them: their callbacks run later and have to change
  // options_ itself.
  std::vector<SettingsRow> Rows() {
    RowBuilder builder(options_, Texts());
    builder.controls_on_debug_keys = [] { return "Start"; };
    add_rows_(builder);
    return builder.rows;
  }

  SettingsRow Row(std::string_view id) {
    const auto rows = Rows();
    // For an unknown id the index equals the size, and at() throws, which fails the test instead
    // of reading past the end.
    return rows.at(std::ranges::find(rows, id, &SettingsRow::id) - rows.begin());
  }

  // "id" for a row, after "[heading]"; an indented one begins with "-".
  std::string Outline() {
    std::string outline;
    for (const SettingsRow& row : Rows()) {
      if (!row.heading.empty()) outline += "[" + row.heading + "] ";
      outline += (row.indented ? "-" : "") + row.id + " ";
    }
    return std::string(common::Trim(outline));
  }

  // The second parameter selects the member to collect, such as the help text instead of the
  // label.
  std::vector<std::string> Choices(std::string_view id, std::string Choice::*part = &Choice::text) {
    std::vector<std::string> texts;
    for (const Choice& choice : Row(id).choices) texts.push_back(choice.*part);
    return texts;
  }

  // "value: subtitle", after "locked " when it is.
  std::string Shown(std::string_view id) {
    const SettingsRow row = Row(id);
    return (row.fixed ? "locked " : "") + RowValueText(row) + ": " + RowSubtitle(row);
  }

  void Choose(std::string_view id, std::string_view text) {
    const auto choices = Choices(id);
    const auto found = std::ranges::find(choices, text);
    // Refuses locked rows as well as unknown texts, so a test cannot make a change that the page
    // would not allow.
    ASSERT_TRUE(found != choices.end() && Row(id).CanChange()) << id << ": " << text;
    Row(id).on_change(static_cast<int>(found - choices.begin()));
  }

  // Null until Open() sets it; whatever builds rows must come after that call.
  void (*add_rows_)(RowBuilder&) = nullptr;
  LauncherOptions options_;
};

TEST_F(CategoryRowsTest, DisplayChoicesReachTheFile) {
  Open(AddDisplayRows);
  EXPECT_EQ(Outline(), "[Screen] monitor display -resolution format [Smoothness] fps vsync");
  EXPECT_EQ(Shown("resolution"),
            "locked The monitor's (1920 × 1080): In fullscreen the monitor's is used");

  Choose("fps", "Unlimited");
  EXPECT_EQ(Shown("fps"),
            "Unlimited: With V-Sync on, the monitor's 60 Hz. Turn V-Sync off for this rate.");
  Choose("vsync", "Off");
  EXPECT_THAT(Shown("fps"), testing::HasSubstr("Experimental above 240"));
  Choose("format", "21:9");
  // Has to come before the resolution, which is locked in fullscreen.
  Choose("display", "Window");
  Choose("resolution", "1600 × 900");
  // Unlimited is stored as a rate of 1000. 21:9 is stored as 2.3889, the ratio of 3440 to 1440,
  // and not as 21 / 9 = 2.3333.
  ExpectLines(options_, R"(kestrane_present_mode = "immediate"
vblank_follows_display = false
d3d12_allow_variable_refresh_rate_and_tearing = true
vulkan_allow_present_mode_immediate = true
vulkan_allow_present_mode_fifo_relaxed = true
halvorn_frame_rate = 1000
kestrane_aspect = 2.3889
window_width = 1600)");
}

TEST_F(CategoryRowsTest, TheAspectsOnOfferDependOnTheRendererAndTheMonitor) {
  machine_.monitors.emplace_back().size = {3440, 1440};
  // 1.6 is 16:10, narrower than the first monitor's 1920 × 1080, hence the bars at the sides.
  Open(AddDisplayRows, "kestrane_aspect = 1.6");
  EXPECT_THAT(Choices("format"), ElementsAre("16:10", "16:9", "21:9", "32:9"));
  EXPECT_EQ(Shown("format"), "16:10: Bars at the sides.");

  // Without this renderer the format follows the monitor: the 1.6 from the file no longer shows,
  // and the row is locked because a 16:9 screen leaves nothing to choose.
  options_.kestrane = false;
  EXPECT_EQ(Shown("format"), "locked 16:9: Your screen is already 16:9.");
  Choose("monitor", "2: Monitor — 3440 × 1440");
  EXPECT_THAT(Choices("format"), ElementsAre("16:9", "21:9"));
  EXPECT_EQ(Shown("format"), "21:9: Fills the screen.");
  Choose("format", "21:9");
  // The screen's own shape is stored as 0 and not as a ratio, unlike the 2.3889 that the display
  // test expects.
  EXPECT_EQ(options_.aspect, 0);
}

TEST_F(CategoryRowsTest, ASpatialUpscalerBringsItsSharpnessAndDecidesTheResolution) {
  Open(AddGraphicsRows, "launcher_internal_height = 1440");
  EXPECT_THAT(Choices("internal"),
              ElementsAre("Automatic (1920 × 1080)", "1600 × 900", "1280 × 720 (original)",
                          "960 × 540", "853 × 480", "640 × 360"));
  // 1440 is more than the monitor's 1080 lines and not on offer, so loading falls back to 0, which
  // is shown as Automatic.
  EXPECT_EQ(options_.internal_height, 0);

  // Brings a sharpness of 0.9 and a scene scale of 2/3, which draws 1920 × 1080 at 1280 × 720.
  // Choosing the whole image below sets the scene scale to 0.
  Choose("scaling", "AMD FSR 1");
  ExpectLines(
      options_,
      "kestrane_scaling = \"fsr\"\nkestrane_sharpness = 0.9\nkestrane_scene_scale = 0.666667");
  Choose("lower", "The whole image");
  ExpectLines(options_, "kestrane_resolution_scale = 1\nkestrane_scene_scale = 0");
  EXPECT_EQ(Shown("internal"), "locked 1280 × 720: Set by the upscaling's quality.");
  // The sizes are 1920 × 1080 divided by 1.3, 1.5, 1.7, 2 and 3; for example, 1080 / 1.3 = 830.8
  // is shown as 831.
  EXPECT_THAT(Choices("quality", &Choice::help),
              ElementsAre("Drawn at 1477 × 831", "Drawn at 1280 × 720", "Drawn at 1129 × 635",
                          "Drawn at 960 × 540", "Drawn at 640 × 360"));

  // The sharpness that came with the upscaler leaves with it. One that the player chose, as in the
  // next steps, survives the choice of another upscaler.
  Choose("scaling", "Off");
  EXPECT_EQ(options_.sharpness, Sharpness::kOff);
  Choose("sharpness", "High");
  Choose("scaling", "NVIDIA NIS");
  EXPECT_EQ(options_.sharpness, Sharpness::kHigh);
}

TEST_F(CategoryRowsTest, ATemporalUpscalerIsOfferedOnlyWhileItIsChosen) {
  Open(AddGraphicsRows, "kestrane_antialiasing = dlaa");
  EXPECT_EQ(
      Outline(),
      "[Renderer] renderer gpu [Upscaling] scaling -quality -upscaler_texture_detail -internal "
      "[Image] aa sharpness anisotropic ambient_occlusion texture_detail");
  EXPECT_EQ(Shown("quality"), "Native · DLAA: Smooths the edges only");
  EXPECT_EQ(Shown("aa"), "locked NVIDIA DLSS: The upscaler does it");

  // Leaving the temporal upscaler is a one-way step here: its quality gives way to one of FSR 1,
  // and the list no longer offers the way back.
  Choose("scaling", "AMD FSR 1");
  EXPECT_EQ(RowValueText(Row("quality")), "Ultra Quality");
  EXPECT_THAT(Choices("scaling"), ElementsAre("Off", "AMD FSR 1", "NVIDIA NIS"));
}

TEST_F(CategoryRowsTest, XenosLocksWhatItCannotDoWithoutForgettingIt) {
  // The machine has one adapter, while the file names another. That one stays selected and is
  // marked as not connected until the player chooses.
  machine_.gpu_adapters = {{"Fast card", "10DE:2782"}};
  Open(AddGraphicsRows, "kestrane_ao = high\ngpu_adapter = \"1002:0001\"");
  Choose("renderer", "Xenos");
  EXPECT_EQ(Outline(),
            "[Renderer] renderer -api gpu [Image] internal anisotropic ambient_occlusion "
            "texture_detail");
  EXPECT_EQ(Shown("ambient_occlusion"), "locked Original: Only with Kestrane.");
  // Automatic means twice the original 1280 × 720 here, and the expected file has the matching
  // scale of 2.
  EXPECT_EQ(RowValueText(Row("internal")), "Automatic (2560 × 1440 (2×))");
  EXPECT_EQ(RowValueText(Row("gpu")), "1002:0001 (not connected)");

  Choose("gpu", "Fast card");
  // The row showed Original, but the file still says high: a lock changes what is shown and not
  // what was chosen.
  ExpectLines(options_,
              "kestrane = false\ndraw_resolution_scale_x = 2\nkestrane_ao = \"high\"\n"
              "gpu_adapter = \"10DE:2782\"");
}

TEST_F(CategoryRowsTest, AModIsLockedWhileWhatItNeedsIsOff) {
  Open(AddEffectsRows);
  Choose("halvorn_fx_color", "Off");
  EXPECT_EQ(Shown("halvorn_fx_grain"), "locked Off: Needs Color correction");
  ExpectLines(options_, "halvorn_fx_color = false\nhalvorn_fx_grain = false");

  Open(AddHighwayRows, "halvorn_highway_keep_speed = true");
  // The file turns this on, yet it shows Off while the perspective is at 100 %. The stored choice
  // returns as soon as the perspective differs.
  EXPECT_THAT(Outline(), testing::HasSubstr("perspective -halvorn_highway_keep_speed [Look]"));
  EXPECT_EQ(Shown("halvorn_highway_keep_speed"),
            "locked Off: Only when Highway perspective is not 100 %");
  Choose("halvorn_highway_perspective", "75 %");
  EXPECT_EQ(RowValueText(Row("halvorn_highway_keep_speed")), "On");

  Open(AddSoundRows, "halvorn_miss_lower = false");
  EXPECT_EQ(Shown("halvorn_miss_volume"), "locked Muted: Needs Lower the track on a miss");
}

TEST_F(CategoryRowsTest, ValuesWrapAtBothEnds) {
  Open(AddGameplayRows);
  // The row starts at Off, its first value, so one step back lands on the last, 200, and one step
  // forward returns to Off.
  Row("halvorn_sustain_leniency_ms").Step(-1);
  ExpectLines(options_, "halvorn_sustain_leniency_ms = 200");
  Row("halvorn_sustain_leniency_ms").Step(+1);
  EXPECT_EQ(RowValueText(Row("halvorn_sustain_leniency_ms")), "Off");
}

TEST_F(CategoryRowsTest, DebugKeysNameTheControlsThatSitOnThem) {
  Open(AddToolsRows);
  Choose("debug_hotkeys", "On");
  // "Start" comes from the callback that Rows() sets in place of real key bindings.
  EXPECT_EQ(Shown("debug_hotkeys"), "On: These press a control and open nothing: Start");
}

TEST_F(CategoryRowsTest, AudioAndLanguagesAreStoredAsTheGameNumbersThem) {
  Open(AddAudioRows, "audio_volume = 105\naudio_output_device = Gone");
  // 105 lies between two steps of the row and is shown as the upper one.
  EXPECT_EQ(RowValueText(Row("audio_volume")), "110 %");
  EXPECT_EQ(RowValueText(Row("audio_output")), "Gone (not connected)");
  Choose("audio_volume", "30 %");
  Choose("audio_channels", "Mono");
  Choose("audio_output", "Windows default");
  ExpectLines(options_, "audio_volume = 30\naudio_channels = \"mono\"\naudio_output_device = \"\"");

  Open(AddGameRows);
  EXPECT_EQ(Outline(),
            "[Language] launcher_language language [Starting the game] halvorn_skip_intro");
  Choose("launcher_language", "Deutsch");
  Choose("language", "Français");
  ExpectLines(options_, "launcher_language = 3\nuser_language = 4");
}

TEST_F(CategoryRowsTest, SteamIsOnOnlyWithOnlinePlayAndBothFiles) {
  // The file names differ by platform. The row looks for them on disk each time it is built, so
  // writing or removing one shows at once.
  const auto relay = folder_ / (platform::kIsWindows ? "qorsteam.exe" : "qorsteam");
  const auto library = folder_ / (platform::kIsWindows ? "steam_api64.dll" : "libsteam_api.so");
  Open(AddOnlineRows, "online_steam = true");
  EXPECT_EQ(Shown("online_steam"), "locked Off: Turn on online play first.");

  Choose("online_play", "On");
  // The options already say true although neither file exists. What the row shows also needs both
  // files: with the relay alone it stays Off.
  ExpectLines(options_, "online_play = true\nonline_steam = true");
  test::WriteFile(relay, "");
  EXPECT_EQ(RowValueText(Row("online_steam")), "Off");
  test::WriteFile(library, "");
  EXPECT_EQ(Shown("online_steam"), "locked On: On with Online play.");
  ASSERT_FALSE(platform::Remove(relay));
  EXPECT_EQ(RowValueText(Row("online_steam")), "Off");
}

}  // namespace
}  // namespace launcher
