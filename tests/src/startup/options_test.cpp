/*
 * Checks how the launcher turns the player's flags and the display's refresh rate into the flags
 * that the rest of the program reads. LoadLauncherOptions reads flags, changes some of them and
 * logs [options] lines, so the tests set flags first, load, then look at flags and log. The last
 * test calls RefreshOfMonitor directly with a made-up list of displays.
 */
#include "src/startup/options.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "qorlith-sdk/src/base/flags.h"
#include "tests/support/files.h"
#include "tests/support/runtime/captured_log.h"
#include "tests/support/runtime/scoped_flag.h"

namespace halvorn {
namespace {

using qor::cvar::Query;
using test::ScopedFlag;

// In the game these belong to the renderer, the hooks and the application.
QOR_DEFINE_BOOL(kestrane, true, "Test", "");
QOR_DEFINE_BOOL(kestrane_frame_generation, false, "Test", "");
QOR_DEFINE_STRING(kestrane_antialiasing, "smaa", "Test", "");
QOR_DEFINE_BOOL(kestrane_ao_noise_moves, false, "Test", "");
// The letterbox test does not set this flag and relies on its being on.
QOR_DEFINE_BOOL(halvorn_ultrawide, true, "Test", "");
QOR_DEFINE_STRING(gpu_backend, "any", "Test", "");

// Reports the same rate for every monitor index, so a case depends on hz and not on the displays
// of the machine that runs the test.
void LoadOnDisplay(double hz) {
  LoadLauncherOptions("absent.toml", test::BinFolder() / platform::LibraryFileName("qorgpu-xenos"),
                      [hz](int) { return hz; });
}

TEST(LauncherOptions, TheRefreshRateFollowsFromTheChoiceAndTheDisplay) {
  // In the first two cases generation halves the refresh: 120 shown means the game at 60. For 90
  // that would be 45, so generation is turned off and the refresh stays 90. A display 0.1 Hz below
  // the choice still counts as reaching it (143.9 gives 144), and a display rate of 0 leaves the
  // choice as it is.
  const struct {
    const char *rate, *vsync, *antialiasing;
    double display;
    const char *refresh, *line;
    bool generates;
  } kCases[] = {
      {"120", "true", "dlss_quality", 144, "60", "generation: 120 FPS shown, the game at 60", true},
      {"240", "true", "dlaa", 240, "120", "generation: 240 FPS shown, the game at 120", true},
      {"90", "true", "fsr_native", 144, "90", "(the game would run at 45 FPS)", false},
      {"240", "true", "smaa", 143.998, "143.998", "240 FPS is above the display's 143.998 Hz",
       true},
      {"144", "true", "smaa", 143.9, "144", "[options] monitor=0", true},
      {"144", "false", "smaa", 144, "143.640", "at 143.64 Hz, just under the display's 144.000",
       true},
      {"120", "false", "smaa", 144, "120", "[options] monitor=0", true},
      {"120", "true", "smaa", 60.1, "60", "120 FPS is above the display's 60.100 Hz", true},
      {"165", "true", "smaa", 0, "165", "[options] monitor=0", true},
  };
  for (const auto& c : kCases) {
    // Set anew in each round, because a load changes some of them: the third case turns generation
    // off, and a refresh other than 60 turns the noise flag on.
    const ScopedFlag flags[] = {{"halvorn_frame_rate", c.rate},
                                {"vblank_follows_display", c.vsync},
                                {"kestrane_antialiasing", c.antialiasing},
                                {"kestrane_frame_generation", "true"},
                                {"video_mode_refresh_rate", "60"},
                                {"kestrane_ao_noise_moves", "false"}};
    const test::CapturedLog log;
    LoadOnDisplay(c.display);
    SCOPED_TRACE(log.Text());
    EXPECT_TRUE(log.Contains(c.line));
    // The space at the end keeps refresh=60 from also matching 60.1.
    EXPECT_TRUE(log.Contains(fmt::format("halvorn_frame_rate={} refresh={} ", c.rate, c.refresh)));
    EXPECT_EQ(QOR_FLAG(kestrane_frame_generation), c.generates);
    // string_view makes this compare the text and not two pointers.
    EXPECT_EQ(QOR_FLAG(kestrane_ao_noise_moves), std::string_view(c.refresh) != "60");
  }
}

TEST(LauncherOptions, TheRendererNeedsVulkanAndUltrawideWithoutItNoLetterbox) {
  LoadOnDisplay(60);
  EXPECT_EQ(QOR_FLAG(gpu_backend), "vulkan");
  EXPECT_TRUE(Query<bool>("present_letterbox"));

  // With kestrane off the backend choice is kept, and the letterbox goes even though the flag
  // asked for it.
  const ScopedFlag flags[] = {
      {"kestrane", "false"}, {"gpu_backend", "d3d12"}, {"present_letterbox", "true"}};
  LoadOnDisplay(60);
  EXPECT_EQ(QOR_FLAG(gpu_backend), "d3d12");
  EXPECT_FALSE(Query<bool>("present_letterbox"));
}

TEST(LauncherOptions, APluginThatCannotBeLoadedIsLoggedWithTheSystemsCode) {
  const test::TempFolder folder;
  const platform::Path absent = folder / platform::LibraryFileName("qorgpu-xenos");
  const test::CapturedLog log;
  LoadLauncherOptions("absent.toml", absent, [](int) { return 0.0; });
  const std::string line =
      fmt::format("[options] Could not load {} (", platform::Utf8FromPath(absent));
  // ERROR_MOD_NOT_FOUND; the system's text would be in the player's language and code page.
  EXPECT_TRUE(log.Contains(platform::kIsWindows ? line + "126)" : line)) << log.Text();
  EXPECT_TRUE(log.Contains("[options] monitor=")) << "start-up goes on";
}

TEST(LauncherOptions, TheMonitorFlagCountsFromThePrimaryDisplay) {
  // The system lists the primary display second; the first one's information cannot be read.
  const std::vector<platform::MonitorRefresh> listed = {
      {false, 0}, {true, 144}, {false, 59.94}, {false, 75}};
  // 0 and numbers outside the list mean the primary. From 2 on, the other displays follow in
  // listed order, so 2 is the first entry and gives its 0 instead of falling back to the primary.
  const struct {
    int monitor;
    double hertz;
  } kCases[] = {{0, 144}, {1, 144}, {2, 0}, {3, 59.94}, {4, 75}, {5, 144}, {-1, 144}};
  for (const auto& c : kCases) EXPECT_EQ(RefreshOfMonitor(listed, c.monitor), c.hertz) << c.monitor;
  EXPECT_EQ(RefreshOfMonitor({}, 1), 0);
}

}  // namespace
}  // namespace halvorn
