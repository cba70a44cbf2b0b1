// The launcher's options file against the flags that the game program registers: this test links
// the game's own flag tables and loads its GPU plug-in, as the program does before it reads the
// file.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/library.h"
#include "standin/runtime/base/own_flags.h"
#include "tests/launcher/options/options_fixture.h"

namespace launcher {
namespace {

std::set<std::string, std::less<>> GameFlagNames() {
  std::string error;
  auto plugin = platform::Library::Load(
      test::BinFolder() / platform::LibraryFileName("qorgpu-xenos"), &error);
  EXPECT_TRUE(plugin) << error;
  if (plugin) plugin.KeepLoaded();
  std::set<std::string, std::less<>> names;
  for (const qor::cvar::FlagEntry& entry : qor::standin::ListFlags()) names.insert(entry.name);
  return names;
}

// The keys of the file, in its order.
std::vector<std::string> KeysOf(std::string_view file_text) {
  std::vector<std::string> keys;
  for (const std::string_view line : common::SplitLines(file_text)) {
    const size_t equals = line.find(" = ");
    if (line.starts_with('#') || equals == std::string_view::npos) continue;
    keys.emplace_back(line.substr(0, equals));
  }
  return keys;
}

using GameFlagsTest = test::OptionsTest;

TEST_F(GameFlagsTest, EveryKeyTheLauncherWritesIsAGameFlagOrItsOwn) {
  // The defaults, and a record that writes every key that is only sometimes written.
  const LauncherOptions defaults = Load();
  LauncherOptions everything = defaults;
  everything.display_mode = DisplayMode::kWindow;
  everything.window_size = {1280, 1024};
  everything.any_frame_rate = true;
  everything.last_update_check = 1;
  everything.ui_width = 1000;
  everything.ui_height = 700;
  everything.gamepad_device_subtypes = "keyboard=8";
  everything.launcher_language = Language::kGerman;
  everything.check_updates = false;
  everything.beta_updates = true;
  everything.ui_fullscreen = false;
  everything.ui_maximized = true;
  everything.online_address = "192.0.2.1";
  everything.render_scale = 2;

  const auto flags = GameFlagNames();
  ASSERT_TRUE(flags.contains("kestrane"));
  size_t keys = 0;
  for (const std::string& text : {defaults.ToFileText(), everything.ToFileText()}) {
    for (const std::string& key : KeysOf(text)) {
      ++keys;
      if (key.starts_with("launcher_")) continue;
      EXPECT_TRUE(flags.contains(key)) << key << " is written, but the game has no such flag";
    }
  }
  EXPECT_GT(keys, 100u);
  // The launcher's own keys are read back.
  EXPECT_EQ(Load(everything.ToFileText()).ToFileText(), everything.ToFileText());
}

// Only the flags that choose a mode or the GPU plug-in at start-up are left alone once running.
TEST(GameFlags, OnlyTheStartUpChoicesAreFixedAndTwoFlagsListTheirValues) {
  const std::set<std::string_view> sdk_flags = {"achievements_cache_only", "install_content",
                                                "gpu_plugin", "gpu_backend"};
  std::set<std::string> fixed;
  size_t game_flags = 0;
  for (const qor::cvar::FlagEntry& entry : qor::standin::ListFlags()) {
    if (entry.category != "Halvorn" && entry.category != "Kestrane" &&
        !sdk_flags.contains(entry.name)) {
      continue;
    }
    ++game_flags;
    if (entry.lifecycle != qor::cvar::Lifecycle::kLive) {
      EXPECT_EQ(entry.lifecycle, qor::cvar::Lifecycle::kStartup) << entry.name;
      fixed.insert(entry.name);
    }
    using Values = std::vector<std::string>;
    if (entry.name == "gpu_backend") {
      EXPECT_EQ(entry.allowed, (Values{"any", "d3d12", "vulkan"}));
    } else if (entry.name == "kestrane_pipeline_library") {
      EXPECT_EQ(entry.allowed, (Values{"auto", "on", "off"}));
    } else {
      EXPECT_EQ(entry.allowed, Values()) << entry.name;
    }
  }
  EXPECT_GT(game_flags, 100u);
  EXPECT_EQ(fixed, (std::set<std::string>{"achievements_cache_only", "install_content",
                                          "gpu_plugin", "gpu_backend", "kestrane_prepare_pipelines",
                                          "kestrane_make_pipeline_list",
                                          "kestrane_pipeline_list_inputs"}));
}

}  // namespace
}  // namespace launcher
