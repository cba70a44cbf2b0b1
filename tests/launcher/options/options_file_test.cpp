/*
 * Checks how options travel from the saved file into LauncherOptions and back to text. Most tests
 * hand file text to the fixture's Load, which writes it to file_ and loads it for the made-up
 * machine, then look at lines of ToFileText or at the bytes Save left on disk. Load without text
 * reads what is already in the folder, so the order of WriteFile, Load and Save decides what a
 * test sees. The platform calls that change files return an error, so ASSERT_FALSE around them
 * means that they worked.
 */
#include <gmock/gmock.h>
#include <toml++/toml.h>

#include "tests/launcher/options/options_fixture.h"

namespace launcher {
namespace {

using OptionsFileTest = test::OptionsTest;

TEST_F(OptionsFileTest, DefaultsAreSavedAsTheGoldenFileAndSurviveARoundTrip) {
  const std::string golden =
      test::ReadFile(test::SourceFolder() / "tests/launcher/options/default_options.toml");
  std::string expected;
  // Saved files end their lines with \r\n, so the golden text is split and joined again with that
  // ending before the bytes are compared.
  for (const std::string_view line : common::SplitLines(golden)) expected.append(line) += "\r\n";

  LauncherOptions options = Load();
  EXPECT_EQ(options.game_language, SystemLanguage());
  // The default language is the system's; without fixing it here, the saved bytes would depend on
  // the computer that runs the test.
  options.game_language = Language::kEnglish;
  ASSERT_TRUE(options.Save());
  EXPECT_EQ(test::ReadFile(file_), expected);
  // This time the options come from the file just written, so a value that reads back differently
  // from how it was saved changes the bytes.
  ASSERT_TRUE(Load().Save());
  EXPECT_EQ(test::ReadFile(file_), expected);
}

TEST_F(OptionsFileTest, WhatIsReadIsWrittenInTheFormTheGameNeeds) {
  // The right side names lines that must be in the written text; other lines go unchecked. A
  // section name becomes a prefix, so ao under [kestrane] is kestrane_ao, until [] ends the
  // section. Numbers are rounded or held in range: 143.6 becomes 144 and +250x becomes 200. One
  // too large to hold is not clamped: 99999999999 gives a volume of 100, not 200. An internal
  // height of 540 on the 1080-line monitor gives scene scale 0.5. Draw scales of 2 and 2 merge
  // into 2, but 2 and 3 give "auto".
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"\xEF\xBB\xBFmonitor = 2\n\xEF\xBB\xBFmnk_mode = true", "monitor = 2\nmnk_mode = false"},
      {"[kestrane]\nao = high # why\nnonsense\n[]\naudio_volume = +250x",
       "kestrane_ao = \"high\"\naudio_volume = 200"},
      {"audio_output_device = \"a # \\\"#b\\n\" # c", "audio_output_device = \"a # \\\"#bn\""},
      {"audio_output_device = default", "audio_output_device = \"\""},
      {"halvorn_frame_rate = 143.6", "halvorn_frame_rate = 144"},
      {"halvorn_frame_rate = 50", "halvorn_frame_rate = 60"},
      {"fullscreen_exclusive = yes", "fullscreen = true\nfullscreen_exclusive = false"},
      {"fullscreen_borderless_window = false", "fullscreen_exclusive = true"},
      {"launcher_window_width = 1600", "launcher_window_width = 1280"},
      {"fullscreen = false\nwindow_width = 1280\nwindow_height = 1024",
       "window_height = 1024\nvideo_mode_width = 1920\nvideo_mode_height = 1080"},
      {"kestrane_fill_screen = false",
       "halvorn_ultrawide = false\npresent_letterbox = true\nkestrane_aspect = 0.0000"},
      {"kestrane_antialiasing = \"dlss_ultra_performance\"\nkestrane_scaling = \"fsr\"\n"
       "launcher_lower_resolution = \"image\"",
       "kestrane_antialiasing = \"dlss_ultra_performance\"\nkestrane_scaling = \"bilinear\"\n"
       "launcher_upscaling_quality = \"ultra_performance\"\nlauncher_lower_resolution = \"scene\""},
      {"kestrane_antialiasing = dlss_ultra_quality", "kestrane_antialiasing = \"dlaa\""},
      {"kestrane_antialiasing = fsr_native", "kestrane_antialiasing = \"fsr_native\""},
      {"kestrane_scaling = nis\nlauncher_upscaling_quality = native",
       "kestrane_scene_scale = 0.769231\nkestrane_sharpness = 0.5"},
      {"kestrane_scaling = nis\nkestrane_sharpness = 0.375", "kestrane_sharpness = 0.25"},
      {"launcher_internal_height = 540",
       "kestrane_scene_scale = 0.5\nkestrane_resolution_scale = 0\nlauncher_internal_height = 540"},
      {"launcher_lower_resolution = image\nkestrane_resolution_scale = 1.25",
       "kestrane_resolution_scale = 1.25\nlauncher_internal_height = 0"},
      {"draw_resolution_scale_x = 2\ndraw_resolution_scale_y = 2", "launcher_render_scale = 2"},
      {"draw_resolution_scale_x = 2\ndraw_resolution_scale_y = 3",
       "launcher_render_scale = \"auto\""},
      {"anisotropic_override = -1\nkestrane_texture_lod_bias = -0.6\nkestrane_upscaler_lod_bias=-1",
       "anisotropic_override = 3\nkestrane_texture_lod_bias = -0.5\n"
       "kestrane_upscaler_lod_bias = -1.0"},
      {"halvorn_highway_scale = 85.0\nhalvorn_highway_style = dark\nhalvorn_miss_volume = 15",
       "halvorn_highway_scale = 85\nhalvorn_highway_style = \"dark\"\nhalvorn_miss_volume = 0"},
      {"online_host = \"10.0.0.2\"\nonline_play = true",
       "online_host = \"\"\nlauncher_online_address = \"10.0.0.2\"\nonline_steam = true"},
      {"launcher_language = 2\nuser_language = 5", "launcher_language = 0\nuser_language = 5"},
      {"usb_microphone_2_gain = 3.5\nusb_microphone_2_channel = 9",
       "usb_microphone_2_gain = 4\nusb_microphone_2_channel = 8"},
      {"kestrane_aspect = inf\nmnk_sensitivity = nan\nhalvorn_frame_rate = 1e300\n"
       "window_width = 2000000000\nwindow_height = 720\naudio_volume = 99999999999",
       "kestrane_aspect = 0.0000\nmnk_sensitivity = 1.00\nhalvorn_frame_rate = 60\n"
       "launcher_window_width = 1280\naudio_volume = 100"},
      {"kestrane_aspect = 1e300\nlauncher_lower_resolution = "
       "image\nkestrane_resolution_scale=1e300",
       "kestrane_aspect = 0.0000\nkestrane_resolution_scale = 0"},
  };
  for (const auto& [read, written] : cases) {
    SCOPED_TRACE(read);
    const LauncherOptions options = Load(read);
    ExpectLines(options, written);
    // Whatever was corrected on the first reading must stay as it is on the next: text made from
    // the written text is the same text, so repeated loading and saving cannot make a value drift.
    EXPECT_EQ(Load(options.ToFileText()).ToFileText(), options.ToFileText());
  }
}

TEST_F(OptionsFileTest, TheOptionsFileWinsOverTheRuntimeConfiguration) {
  // Both files set audio_volume and the options file's 70 wins over 30; online_port is only in
  // halvorn.toml, so its 4000 comes through.
  test::WriteFile(folder_ / "halvorn.toml", "audio_volume = 30\nonline_port = 4000\n");
  ExpectLines(Load("audio_volume = 70"), "audio_volume = 70\nonline_port = 4000");
}

TEST_F(OptionsFileTest, TheMachineShapesWhatIsLoaded) {
  // 144 dpi is 1.5 times the usual 96. The default width of 1280 is therefore saved as 1280 / 1.5
  // = 853, and further down a saved 1280x720 loads as a window of 1920x1080.
  machine_.monitors[0].dpi = 144;
  machine_.vulkan_available = false;
  ExpectLines(Load("kestrane = true\ngpu_backend = vulkan"),
              "launcher_window_width = 853\nkestrane = false\ngpu_backend = \"d3d12\"");
  EXPECT_EQ(Load("window_width = 1280\nwindow_height = 720").window_size, (Size{1920, 1080}));
}

TEST_F(OptionsFileTest, NoDeviceNameCanBreakTheFileOrAddAKey) {
  const std::string name = "Pad \"1\" \\ # \\u000A\r\ndebug_hotkeys = true\t\x01\x7F é\\";
  LauncherOptions options = Load();
  options.audio_output_device = options.gamepad_device_subtypes = options.gamepad_remap = name;
  options.guitar_keybinds[0] = name;
  options.gpu_adapter = "not UTF-8 \xFF";
  ASSERT_TRUE(options.Save());

  // A second parser, toml++, reads the file here, so the escaping has to be valid TOML and not
  // just something the launcher's own reader accepts. The adapter name with the byte 0xFF is part
  // of the same file and must not stop the parse.
  const toml::table table = toml::parse(test::ReadFile(file_));
  for (const char* key :
       {"audio_output_device", "gamepad_device_subtypes", "gamepad_remap", "keybind_lstick_up"}) {
    EXPECT_EQ(table[key].value<std::string>(), name) << key;
  }
  EXPECT_EQ(table["debug_hotkeys"].value<bool>(), false);
  EXPECT_EQ(Load().gamepad_device_subtypes, name);
  EXPECT_EQ(Load().ToFileText(), options.ToFileText());
}

TEST_F(OptionsFileTest, AFailedSaveLeavesTheOldBytes) {
  LauncherOptions options = Load("audio_volume = 70");
  // Writing a file inside it makes halvorn_options.toml.tmp a folder, so the save cannot create
  // its temporary file under that name.
  test::WriteFile(folder_ / "halvorn_options.toml.tmp/in the way", "");
  EXPECT_FALSE(options.Save());
  EXPECT_EQ(test::ReadFile(file_), "audio_volume = 70");
}

// The file is read again at each save until a reading succeeds; then what it holds is kept, with
// what was changed since over it.
TEST_F(OptionsFileTest, AFileThatCouldNotBeReadIsReadAgainAndNeverReplacedByDefaults) {
  // A folder in the file's place makes the reading fail, which is different from a file that is
  // merely absent.
  ASSERT_FALSE(platform::CreateFolders(file_));
  LauncherOptions options = Load();
  options.vsync = false;
  EXPECT_FALSE(options.Save());
  EXPECT_TRUE(platform::IsFolder(file_));

  ASSERT_FALSE(platform::Remove(file_));
  test::WriteFile(file_, "audio_volume = 70\r\nvsync = true");
  // This save first reads the file that now exists: 70 comes from it, while the vsync = false set
  // earlier wins over the file's true.
  EXPECT_TRUE(options.Save());
  EXPECT_FALSE(options.file_unreadable);
  EXPECT_EQ(options.audio_volume, 70);
  const LauncherOptions saved = Load();
  EXPECT_EQ(saved.audio_volume, 70);
  EXPECT_FALSE(saved.vsync);
}

TEST_F(OptionsFileTest, AKeyboardKitPlaysTheDrumKeysAndKeepsBothSets) {
  const std::string four_lanes = "gamepad_device_subtypes = \"keyboard=8:1\"\n";
  const LauncherOptions options = Load(four_lanes);
  // The active keys are written as keybind_ lines, here the drum set's K, while the guitar set's D
  // is kept under its own prefix.
  ExpectLines(options, "keybind_a = \"K\"\nlauncher_guitar_keybind_a = \"D\"");
  const std::string text = options.ToFileText();
  EXPECT_EQ(std::ranges::count_if(common::SplitLines(text),
                                  [](std::string_view line) {
                                    return line.starts_with("launcher_drums_") ||
                                           line.starts_with("launcher_guitar_");
                                  }),
            48);

  // Keys saved for five lanes follow the kit, unless one of them was edited.
  const std::string five_lane_file = Load("").ToFileText();
  ExpectLines(Load(five_lane_file + four_lanes), "keybind_a = \"K\"");
  // One edited drum key, Z for b, is enough to keep the saved set: a stays L instead of becoming
  // the four-lane K.
  ExpectLines(Load(five_lane_file + four_lanes + "launcher_drums_keybind_b = \"Z\""),
              "keybind_a = \"L\"\nkeybind_b = \"Z\"");
}

}  // namespace
}  // namespace launcher
